// Counts the runs a layer processor starts (each start reports its
// progress), so that a test sees a run however short it was.
#pragma once

#include <functional>
#include <string>

#include "engine/LayerProcessor.h"

namespace editor_host {

class RunCounter
{
public:
    explicit RunCounter(inkwave::LayerProcessor& processor) : m_processor(processor), m_saved(processor.m_statusCallback)
    {
        processor.m_statusCallback = [this](int percent, const std::string& text) {
            if (percent == 0 && m_processor.getState() == inkwave::Started && m_processor.m_iCurrentLayer == 0)
                ++m_runs;
            if (m_saved) m_saved(percent, text);
        };
    }
    ~RunCounter() { m_processor.m_statusCallback = m_saved; }
    int runs() const { return m_runs; }

private:
    inkwave::LayerProcessor& m_processor;
    std::function<void(int, const std::string&)> m_saved;
    int m_runs = 0;
};

}  // namespace editor_host
