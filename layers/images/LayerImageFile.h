/*
 * Declares the picture-file layer, which also reports its file name and whether the picture keeps
 * its proportion.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "layers/images/LayerImage.h"

namespace inkwave {

class LayerImageFile : public LayerImage {
public:
    explicit LayerImageFile(int id);

    int process(std::shared_ptr<Image>& image, int step) override;
    std::string pictureFile() const override;
    bool pictureCropped() const override;
    std::vector<ParameterMap>& getParameterDescriptors() override;

private:
    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
