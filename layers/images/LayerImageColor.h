/*
 * Declares the layer that blends one configured colour over the working image, optionally masked
 * by depth.
 */
#pragma once

#include <memory>
#include <vector>

#include "layers/images/LayerImage.h"

namespace inkwave {

class LayerImageColor : public LayerImage {
public:
    explicit LayerImageColor(int id);

    int process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;

private:
    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
