/*
 * Adjusts brightness and contrast around each channel's own mean, in two passes over the image.
 * FilterFunctorGetAverage first sums every channel's bytes row by row; the Filter merges the band
 * copies' sums through combine, and meanByte turns the merged sums into byte means.
 * LayerBrightnessContrast::functorFor passes those means to FilterFunctorBrightnessContrast, which
 * builds a 256-entry table per colour channel. A second pass then maps the pixels through the
 * tables in place. The means are read before anything is written, so they always come from the
 * unchanged picture.
 */
#include "layers/effects/LayerBrightnessContrast.h"

#include "engine/Filter.h"
#include "foundation/ParameterDescriptors.h"
#include "layers/effects/EffectSupport.h"

namespace inkwave {

std::vector<ParameterMap> LayerBrightnessContrast::m_parameterDescriptors;

// A negative channel count gives empty sum vectors, so no channel is summed.
FilterFunctorGetAverage::FilterFunctorGetAverage(unsigned char* pixels, int channels)
    : FilterFunctor(pixels, channels, nullptr, 0),
      m_sums(static_cast<size_t>(channels > 0 ? channels : 0), 0),
      m_totals(m_sums.size(), 0),
      m_averages(m_sums.size(), 0.0)
{
}

void FilterFunctorGetAverage::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    // With the right margin at the last column, the Filter calls this functor only at column 0.
    // Each call then sums the whole row.
    m_iMarginRight = width > 0 ? width - 1 : 0;
}

void FilterFunctorGetAverage::operator()(int, int y, int)
{
    const int ch = m_iSrcChannels;
    const unsigned char* p = m_pSrc + static_cast<size_t>(y) * m_iWidth * ch;
    const int n = m_iWidth;
    if (ch == 3) {
        // 48 bytes are 16 whole pixels: per-position sums over blocks of 48
        // vectorise, and position j belongs to channel j % 3. A block adds at
        // most 255 per position, so 32-bit sums hold 16 million blocks.
        uint32_t lanes[48] = {};
        const int blocks = n / 16;
        for (int b = 0; b < blocks; ++b, p += 48)
            for (int j = 0; j < 48; ++j) lanes[j] += p[j];
        for (int j = 0; j < 48; ++j) m_sums[static_cast<size_t>(j % 3)] += lanes[j];
        // Pixels past the last whole 16-pixel block are added one by one. For example, a width of
        // 35 gives 2 blocks of 32 pixels and 3 pixels left over.
        for (int x = blocks * 16; x < n; ++x, p += 3) {
            m_sums[0] += p[0];
            m_sums[1] += p[1];
            m_sums[2] += p[2];
        }
    } else {
        for (int x = 0; x < n; ++x, p += ch)
            for (int c = 0; c < ch; ++c) m_sums[c] += p[c];
    }
}

void FilterFunctorGetAverage::combine(const FilterFunctor& other, int)
{
    // Runs on the prototype once for each band copy. The totals grow by that copy's sums, and the
    // averages are recomputed each time, so they cover the whole image after the last band has
    // been merged.
    const FilterFunctorGetAverage& o = static_cast<const FilterFunctorGetAverage&>(other);
    const double pixels = static_cast<double>(static_cast<int64_t>(m_iWidth) * m_iHeight);
    for (size_t c = 0; c < m_totals.size(); ++c) {
        m_totals[c] += o.m_sums[c];
        m_averages[c] = pixels > 0 ? static_cast<double>(m_totals[c]) / 255.0 / pixels : 0.0;
    }
}

unsigned char FilterFunctorGetAverage::meanByte(int c) const
{
    const uint64_t pixels = static_cast<uint64_t>(m_iWidth > 0 ? m_iWidth : 0) *
                            static_cast<uint64_t>(m_iHeight > 0 ? m_iHeight : 0);
    if (pixels == 0) return 0;
    // Integer division truncates. For example, totals of 1000 over 3 pixels give 333, which is
    // then capped at 255; an image with no pixels gives 0.
    const uint64_t mean = m_totals[static_cast<size_t>(c)] / pixels;
    return static_cast<unsigned char>(mean > 255 ? 255 : mean);
}

FilterFunctorBrightnessContrast::FilterFunctorBrightnessContrast(unsigned char* pixels, int channels,
                                                                 const std::vector<unsigned char>& means,
                                                                 float brightness, float contrast)
    : FilterFunctorChannelTables(pixels, channels, channels < 3 ? channels : 3),
      m_means(means),
      m_fBrightness(brightness),
      m_fContrast(contrast)
{
    // Tables are built only for colour channels that have a mean, up to three.
    for (int c = 0; c < m_iColourChannels && c < static_cast<int>(means.size()); ++c)
        for (int v = 0; v < 256; ++v)
            m_tables[c][v] = apply(static_cast<unsigned char>(v), means[static_cast<size_t>(c)], brightness, contrast);
}

unsigned char FilterFunctorBrightnessContrast::apply(unsigned char v, unsigned char mean, float brightness,
                                                     float contrast)
{
    const float m = static_cast<float>(mean);
    // For example, v = 200, mean = 100, contrast 1.5 and brightness 10 give 100 × 1.5 + 100 + 10 =
    // 260 before limitToByte. A contrast of 1 and brightness 0 give v back.
    return limitToByte(static_cast<float>(static_cast<int>(v) - static_cast<int>(mean)) * contrast + m + brightness);
}

LayerBrightnessContrast::LayerBrightnessContrast(int id) : LayerFilter(id)
{
    m_iType = 2;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerBrightnessContrast::getParameterDescriptors()),
                    false, true);
}

std::vector<ParameterMap>& LayerBrightnessContrast::getParameterDescriptors()
{
    // Built once: the base layer's descriptors, then this layer's two sliders.
    if (!m_parameterDescriptors.empty()) return m_parameterDescriptors;
    m_parameterDescriptors = LayerFilter::getParameterDescriptors();
    m_parameterDescriptors.push_back(sliderDescriptor("Brightness", "brightness", 0.0f, -255.0f, 255.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Contrast", "contrast", 1.0f, 0.0f, 5.0f));
    return m_parameterDescriptors;
}

ProcessResult LayerBrightnessContrast::process(std::shared_ptr<Image>& image, int)
{
    const char* failure = "Unable to apply brightness, contrast filter";
    if (!prepareImage(*this, image)) return failWith(*this, failure);
    const std::unique_ptr<FilterFunctorBrightnessContrast> functor = functorFor(*image);
    if (!functor || !runPass(image->m_iWidth, image->m_iHeight, *functor)) return failWith(*this, failure);
    return ProcessDone;
}

std::unique_ptr<FilterFunctorBrightnessContrast> LayerBrightnessContrast::functorFor(Image& image) const
{
    // A pass of its own that only reads the pixels. It gives a mean for every channel, alpha
    // included, although only the colour tables use them.
    Filter<FilterFunctorGetAverage> average(image.m_iWidth, image.m_iHeight,
                                            FilterFunctorGetAverage(image.m_pData, image.m_iChannels));
    if (!average.doWork()) return nullptr;
    std::vector<unsigned char> means;
    for (int c = 0; c < image.m_iChannels; ++c) means.push_back(average.m_functor.meanByte(c));
    return std::make_unique<FilterFunctorBrightnessContrast>(image.m_pData, image.m_iChannels, means,
                                                             readFloat(m_parameters, "brightness", 0.0f),
                                                             readFloat(m_parameters, "contrast", 0.0f));
}

}  // namespace inkwave
