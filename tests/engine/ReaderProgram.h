// The picture reader started as another program (a script of a test's)
// while this lives, or until restore(): no idle reader of the program before
// serves meanwhile, nor one of this one after.
#pragma once

#include <string>

#include "engine/PictureReader.h"

namespace inkwave {
namespace test {

class ReaderProgram {
public:
    explicit ReaderProgram(const std::string& program)
    {
        stopPictureReaders();
        m_before = setPictureReaderProgram(program);
    }
    ~ReaderProgram() { restore(); }
    void restore()
    {
        if (m_restored) return;
        m_restored = true;
        setPictureReaderProgram(m_before);
        stopPictureReaders();
    }
    ReaderProgram(const ReaderProgram&) = delete;
    ReaderProgram& operator=(const ReaderProgram&) = delete;

private:
    std::string m_before;
    bool m_restored = false;
};

}  // namespace test
}  // namespace inkwave
