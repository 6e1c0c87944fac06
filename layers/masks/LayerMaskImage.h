/*
 * Declares the image mask layer. It also reports its picture file name and keeps its own cached
 * parameter list.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "layers/masks/LayerMask.h"

namespace inkwave {

class LayerMaskImage : public LayerMask {
public:
    explicit LayerMaskImage(int id);

    int process(std::shared_ptr<Image>& image, int step) override;
    std::string pictureFile() const override;
    std::vector<ParameterMap>& getParameterDescriptors() override;

private:
    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
