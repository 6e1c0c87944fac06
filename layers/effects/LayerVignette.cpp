/*
 * Darkens the picture towards its edges by multiplying each colour byte by a factor that depends
 * only on the pixel's distance from the centre. setSize works out the centre and the radius in
 * pixels. It then builds a factor table holding row 0, column 0 and the higher-index half of the
 * rows and columns, filled one table row per call by a helper functor, or takes that table from
 * the layer's cache. The per-row call looks up each pixel's factor through a column map and scales
 * the row. The layer reads r and p, returns at once for r of 0, and hands each pass its long-lived
 * cache, so passes at an unchanged size and setting reuse the table.
 */
#include "layers/effects/LayerVignette.h"

#include <cmath>
#include <utility>

#include "foundation/ParameterDescriptors.h"
#include "layers/effects/EffectSupport.h"
#include "layers/effects/ExactRowKernels.h"

namespace inkwave {

std::vector<ParameterMap> LayerVignette::m_parameterDescriptors;

// Only the first three channels are scaled, since m_iChannels is capped at 3, so a fourth byte
// keeps its value. The centre and radius stay 0 until setSize runs.
FilterFunctorVignette::FilterFunctorVignette(unsigned char* pixels, int channels, float r, float p,
                                             std::shared_ptr<VignetteFactorCache> cache)
    : FilterFunctor(pixels, channels, nullptr, 0),
      m_iChannels(channels < 3 ? channels : 3),
      m_fR(r),
      m_fRadius(0.0f),
      m_fP(p),
      m_fCenterX(0.0f),
      m_fCenterY(0.0f),
      m_cache(std::move(cache))
{
}

namespace {

// Fills one row of the factor table per call.
struct FilterFunctorVignetteTable : FilterFunctor {
    FilterFunctorVignetteTable(const FilterFunctorVignette& vignette, float* table, int imageWidth, int imageHeight)
        : m_vignette(vignette), m_pTable(table), m_iImageWidth(imageWidth), m_iImageHeight(imageHeight) {}
    void setSize(int width, int height) override
    {
        FilterFunctor::setSize(width, height);
        m_iMarginRight = width > 0 ? width - 1 : 0;
    }
    // Table row 0 is image row 0, and table row r > 0 is image row upperRows + r - 1; columns work
    // the same way. For width 5, upperColumns is 3, so table columns 0, 1 and 2 hold image columns
    // 0, 3 and 4.
    void operator()(int, int row, int)
    {
        const int upperRows = (m_iImageHeight + 1) / 2, upperColumns = (m_iImageWidth + 1) / 2;
        const int y = row == 0 ? 0 : upperRows + row - 1;
        float* out = m_pTable + static_cast<size_t>(row) * m_iWidth;
        for (int j = 0; j < m_iWidth; ++j) out[j] = m_vignette.factor(j == 0 ? 0 : upperColumns + j - 1, y);
    }
    const FilterFunctorVignette& m_vignette;
    float* m_pTable;
    int m_iImageWidth;
    int m_iImageHeight;
};

}  // namespace

// An index below the middle is replaced by its mirror size - i when that mirror is still inside
// the picture. For size 5 this gives 0 → 0, 1 → mirror 4 → 2, 2 → mirror 3 → 1, 3 → 1 and 4 → 2.
// Index 0 has no mirror inside the picture, so it keeps slot 0.
int FilterFunctorVignette::tableIndex(int i, int size)
{
    const int mirror = size - i;
    const int canonical = (mirror <= size - 1 && mirror > i) ? mirror : i;
    return canonical == 0 ? 0 : canonical - (size + 1) / 2 + 1;
}

void FilterFunctorVignette::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    m_fCenterX = static_cast<float>(width) * 0.5f;
    m_fCenterY = static_cast<float>(height) * 0.5f;
    m_fRadius = std::sqrt(m_fCenterY * m_fCenterY + m_fCenterX * m_fCenterX) * m_fR;
    m_iMarginRight = width > 0 ? width - 1 : 0;
    if (width <= 0 || height <= 0) return;
    // When a cache is given, its mutex stays held through the whole fill. Another pass sharing the
    // cache therefore waits and then finds the finished table instead of building it a second
    // time.
    std::unique_lock<std::mutex> lock;
    if (m_cache) {
        lock = std::unique_lock<std::mutex>(m_cache->mutex);
        // r and p are matched by exact float equality, so any change of size, r or p rebuilds the
        // table.
        if (m_cache->table && m_cache->width == width && m_cache->height == height && m_cache->r == m_fR &&
            m_cache->p == m_fP) {
            m_iTableWidth = m_cache->tableWidth;
            m_columns = m_cache->columns;
            m_table = m_cache->table;
            return;
        }
    }
    // For width 4, (4 + 1) / 2 is 2, so the table is 3 columns wide: column 0 plus image columns 2
    // and 3.
    m_iTableWidth = width - (width + 1) / 2 + 1;
    const int tableHeight = height - (height + 1) / 2 + 1;
    auto columns = std::make_shared<std::vector<int>>(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) (*columns)[static_cast<size_t>(x)] = tableIndex(x, width);
    m_columns = columns;
    auto table = std::make_shared<std::vector<float>>(static_cast<size_t>(m_iTableWidth) * tableHeight);
    // A nested pass fills the table, one table row per call, before this functor's own rows run.
    runPass(m_iTableWidth, tableHeight, FilterFunctorVignetteTable(*this, table->data(), width, height));
    m_table = table;
    if (m_cache) {
        m_cache->width = width;
        m_cache->height = height;
        m_cache->r = m_fR;
        m_cache->p = m_fP;
        m_cache->tableWidth = m_iTableWidth;
        m_cache->columns = m_columns;
        m_cache->table = m_table;
    }
}

// For a 200 x 100 picture the centre is (100, 50); with r = 1 the radius is about 111.8. The
// corner (0, 0) then has d equal to the radius, so with p = 0.8 its factor is cos(0.8)^4, about
// 0.236.
float FilterFunctorVignette::factor(int x, int y) const
{
    const float dx = static_cast<float>(x) - m_fCenterX;
    const float dy = static_cast<float>(y) - m_fCenterY;
    const float d = std::sqrt(dy * dy + dx * dx);
    const float c = std::cos((d / m_fRadius) * m_fP);
    return ((c * c) * c) * c;
}

// Gathers the row's factors into the functor's scratch buffer through the column map, then scales
// the colour bytes of row y by those factors.
void FilterFunctorVignette::operator()(int, int y, int)
{
    const int w = m_iWidth;
    bool unused = false;
    float* f = m_rowFactors.get(static_cast<size_t>(w), unused);
    const float* row = m_table->data() + static_cast<size_t>(tableIndex(y, m_iHeight)) * m_iTableWidth;
    const int* columns = m_columns->data();
    for (int x = 0; x < w; ++x) f[x] = row[columns[x]];
    scaleRow(m_pSrc + static_cast<size_t>(y) * w * m_iSrcChannels, w, m_iSrcChannels, m_iChannels, f);
}

LayerVignette::LayerVignette(int id) : LayerFilter(id)
{
    m_iType = 8;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerVignette::getParameterDescriptors()), false, true);
}

std::vector<ParameterMap>& LayerVignette::getParameterDescriptors()
{
    // The descriptors are built on the first call and kept in the static vector for every layer;
    // the parent's descriptors come first.
    if (!m_parameterDescriptors.empty()) return m_parameterDescriptors;
    m_parameterDescriptors = LayerFilter::getParameterDescriptors();
    m_parameterDescriptors.push_back(sliderDescriptor("Radius", "r", 1.0f, 1.0f, 5.0f));
    m_parameterDescriptors.push_back(sliderDescriptor("Power", "p", 0.8f, 0.1f, 2.0f));
    return m_parameterDescriptors;
}

ProcessResult LayerVignette::process(std::shared_ptr<Image>& image, int)
{
    const char* failure = "Unable to apply vignette filter";
    if (!prepareImage(*this, image)) return failWith(*this, failure);
    // These defaults are the same as the slider defaults in the descriptors.
    const float r = readFloat(m_parameters, "r", 1.0f);
    const float p = readFloat(m_parameters, "p", 0.8f);
    // A radius of 0 would divide every distance by zero; there is no fall-off
    // to apply, so the picture stays as it is.
    if (r == 0.0f) return ProcessDone;
    if (!runPass(image->m_iWidth, image->m_iHeight, FilterFunctorVignette(image->m_pData, image->m_iChannels, r, p, m_factorCache)))
        return failWith(*this, failure);
    return ProcessDone;
}

}  // namespace inkwave
