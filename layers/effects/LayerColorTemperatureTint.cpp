/*
 * Shifts colour balance in one in-place pass over the picture. Red and blue move in opposite
 * directions by the temperature, and green moves by the tint. The constructor bakes each shift
 * into a 256-entry table per channel, so the pass itself only looks bytes up.
 */
#include "layers/effects/LayerColorTemperatureTint.h"

#include "foundation/ParameterDescriptors.h"
#include "layers/effects/EffectSupport.h"

namespace inkwave {

std::vector<ParameterMap> LayerColorTemperatureTint::m_parameterDescriptors;

FilterFunctorColorTemperatureTint::FilterFunctorColorTemperatureTint(unsigned char* pixels, int channels,
                                                                     float temperature, float tint)
    : FilterFunctorChannelTables(pixels, channels, 3), m_fTemperature(temperature), m_fTint(tint)
{
    // For example, a temperature of 30 maps a red 240 to 270 before limitToByte, and a blue 240 to
    // 210. Temperature and tint of 0 make every table the identity.
    for (int v = 0; v < 256; ++v) {
        const float f = static_cast<float>(v);
        m_tables[0][v] = limitToByte(f + temperature);
        m_tables[1][v] = limitToByte(f + tint);
        m_tables[2][v] = limitToByte(f - temperature);
    }
}

LayerColorTemperatureTint::LayerColorTemperatureTint(int id) : LayerFilter(id)
{
    m_iType = 21;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerColorTemperatureTint::getParameterDescriptors()),
                    false, true);
}

std::vector<ParameterMap>& LayerColorTemperatureTint::getParameterDescriptors()
{
    if (!m_parameterDescriptors.empty()) return m_parameterDescriptors;
    m_parameterDescriptors = LayerFilter::getParameterDescriptors();
    m_parameterDescriptors.push_back(sliderDescriptor("Temperature", "temperature", 0.0f, -100.0f, 100.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Tint", "tint", 0.0f, -100.0f, 100.0f));
    return m_parameterDescriptors;
}

ProcessResult LayerColorTemperatureTint::process(std::shared_ptr<Image>& image, int)
{
    // The message's spelling is the catalogue key it is translated under.
    const char* failure = "Unable to apply color tempeture, tint";
    if (!prepareImage(*this, image)) return failWith(*this, failure);
    const float temperature = readFloat(m_parameters, "temperature", 0.0f);
    const float tint = readFloat(m_parameters, "tint", 0.0f);
    // The shift works on three bytes a pixel; narrower images are left alone.
    if (image->m_iChannels < 3) return ProcessDone;
    // Needs at least three bytes per pixel, which the check above guarantees, because all three
    // tables are filled.
    if (!runPass(image->m_iWidth, image->m_iHeight,
                 FilterFunctorColorTemperatureTint(image->m_pData, image->m_iChannels, temperature, tint)))
        return failWith(*this, failure);
    return ProcessDone;
}

}  // namespace inkwave
