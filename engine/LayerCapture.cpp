// How layers see the host: the OpenGL viewport's size, colour and depth (read
// during the host's draw), pictures the host writes at an explicit size, the
// depth masks, and picture files looked up beside the model and the
// installation. All host access goes through hostView().
#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include <wx/string.h>

#include "engine/Filter.h"
#include "engine/FilterFunctorDepthMask.h"
#include "engine/FilterFunctorFillPixels.h"
#include "engine/HostView.h"
#include "engine/ImageBufferPool.h"
#include "engine/InstalledImages.h"
#include "engine/Layer.h"
#include "engine/LayerCapture.h"
#include "engine/PictureCache.h"

namespace inkwave {

// Process-wide flag, set only by readDepth after its first call logs the read's name and the
// capture state; nothing shown clears it, so later reads skip that logging.
bool g_bLog = false;

namespace {

// Every log line goes to the host, like all other host access here.
void log(const std::string& line)
{
    hostView().log(line);
}

std::string sizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// Source index of output position x when `outSize` positions sample `inSize`
// ones: the first and last always meet, a single row or column samples 0.
int sourceIndex(int x, int outSize, int inSize)
{
    // Worked cases: 5 outputs over 3 inputs gives ratio 4/2 = 2, so x = 0..4 map to 0, 0, 1, 1, 2.
    // 3 outputs over 5 inputs gives ratio 2/4 = 0.5, so x = 0, 1, 2 map to 0, 2, 4.
    if (outSize <= 1 || inSize <= 1) return 0;
    if (x == outSize - 1) return inSize - 1;
    const float ratio = static_cast<float>(outSize - 1) / static_cast<float>(inSize - 1);
    const int s = static_cast<int>(static_cast<float>(x) / ratio);
    // The clamp keeps float rounding from stepping outside 0..inSize-1.
    return std::max(0, std::min(inSize - 1, s));
}

// Reads the viewport depth into out, width x height values; a viewport of
// another size is read first and sampled nearest.
template <class T>
bool readDepth(const char* name, int width, int height, T* out, bool (HostView::*read)(int, int, T*))
{
    // The size read is the viewport's, taken from getScreenSizeGL, which may ask the host and
    // cache the answer; out must hold width*height values.
    int w = 0, h = 0;
    Layer::getScreenSizeGL(w, h);
    if (!g_bLog) {
        log(name);
        createLog();
        g_bLog = true;
    }
    // Each failed viewport size is logged again, not only the first one, so the log shows every
    // time no viewport was there to read.
    if (w < 1 || h < 1) {
        createLog();
        return false;
    }
    if (width < 1 || height < 1) return false;
    // A matching size reads straight into out, with no scratch buffer and no resampling.
    if (w == width && h == height) return (hostView().*read)(w, h, out);

    // The scratch buffer holds the whole viewport at its own size and is freed when the function
    // returns.
    std::unique_ptr<T[]> in(new T[static_cast<size_t>(w) * static_cast<size_t>(h)]);
    if (!(hostView().*read)(w, h, in.get())) return false;
    // The column map is the same for every row, so it is computed once; the source row is chosen
    // once per output row.
    std::vector<int> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) columns[x] = sourceIndex(x, width, w);
    for (int y = 0; y < height; ++y) {
        const T* src = in.get() + static_cast<size_t>(sourceIndex(y, height, h)) * w;
        T* dst = out + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) dst[x] = src[columns[x]];
    }
    return true;
}

template <class T>
T* createDepth(const char* name, int width, int height, bool (HostView::*read)(int, int, T*))
{
    // For a zero or negative size the buffer stays null, and readDepth refuses that size, so the
    // result is null too.
    std::unique_ptr<T[]> out(width >= 1 && height >= 1
                                 ? new T[static_cast<size_t>(width) * static_cast<size_t>(height)]
                                 : nullptr);
    // The buffer is released only after a good read; a failed read frees it. The caller owns the
    // result and must free it with delete[].
    return readDepth(name, width, height, out.get(), read) ? out.release() : nullptr;
}

template <class F>
bool runMask(float* depth, unsigned char* mask, int width, int height)
{
    // The functor type picks the mask variant; the filter walks the width x height grid over depth
    // and mask, and its doWork result is passed back as is.
    Filter<F> filter(width, height, F(depth, mask));
    return filter.doWork();
}

std::string temporaryPictureName()
{
    // Sixteen characters, so `random() & 15` indexes every digit.
    static const char digits[] = "0123456789abcdef";
    std::random_device device;
    // A generator is seeded afresh from random_device on each call.
    std::mt19937 random(device());
    std::string name;
    for (int group = 0; group < 4; ++group) {
        if (group) name += '-';
        // The result has the shape xxxx-xxxx-xxxx-xxxx.png: four groups of four hex digits.
        for (int i = 0; i < 4; ++i) name += digits[random() & 15];
    }
    return name + ".png";
}

}  // namespace

void createLog()
{
    int w = 0, h = 0;
    // getScreenSizeGL may query the host and store what it gets; getScreenSize always asks the
    // host.
    Layer::getScreenSizeGL(w, h);
    log("getScreenSizeGL " + sizeText(w, h));
    Layer::getScreenSize(w, h);
    log("getScreenSize " + sizeText(w, h));
    hostView().logReadState();
}

void Layer::getScreenSizeGL(int& width, int& height)
{
    // The stored size is reused while both sides are positive. setScreenSizeGL(0, 0), as
    // LayerProcessor::updateGLResolution calls it, forces a fresh query. If the host cannot
    // answer, the old values, possibly zero, come back.
    if (m_iGLWidth <= 0 || m_iGLHeight <= 0) {
        int w = 0, h = 0;
        if (hostView().viewportSize(w, h)) setScreenSizeGL(w, h);
    }
    width = m_iGLWidth;
    height = m_iGLHeight;
}

// No caching here: every call asks the host for the view size.
void Layer::getScreenSize(int& width, int& height) { hostView().viewSize(width, height); }

unsigned char* Layer::getMaskViewportDepth(bool invert, bool smooth, float* depth, int width, int height)
{
    // depth must hold width*height floats. The returned buffer belongs to the caller (delete[])
    // and is null on any failure.
    if (!depth || width < 1 || height < 1) return nullptr;
    std::unique_ptr<unsigned char[]> mask(new unsigned char[static_cast<size_t>(width) * static_cast<size_t>(height)]);
    return fillMaskViewportDepth(invert, smooth, depth, width, height, mask.get()) ? mask.release() : nullptr;
}

std::shared_ptr<Image> Layer::getMaskViewportDepthPlane(bool invert, bool smooth, float* depth, int width,
                                                        int height)
{
    if (!depth || width < 1 || height < 1) return nullptr;
    // A single-channel plane from the pool, the same width x height as depth.
    std::shared_ptr<Image> plane = ImageBufferPool::acquire(width, height, 1);
    // On failure the plane is dropped and null is returned, so a partly filled mask never reaches
    // the caller.
    if (!fillMaskViewportDepth(invert, smooth, depth, width, height, plane->m_pData)) return nullptr;
    return plane;
}

bool Layer::fillMaskViewportDepth(bool invert, bool smooth, float* depth, int width, int height, unsigned char* mask)
{
    if (!depth || !mask || width < 1 || height < 1) return false;
    bool ok;
    // invert and smooth select one of four functor types at compile time.
    if (invert)
        ok = smooth ? runMask<FilterFunctorDepthMaskInvertSmooth>(depth, mask, width, height)
                    : runMask<FilterFunctorDepthMaskInvert>(depth, mask, width, height);
    else
        ok = smooth ? runMask<FilterFunctorDepthMaskSmooth>(depth, mask, width, height)
                    : runMask<FilterFunctorDepthMask>(depth, mask, width, height);
    if (!ok) return false;

    // The last column and row have no neighbours to look at: their own sample decides.
    const unsigned char drawn = invert ? 0 : 255, empty = invert ? 255 : 0;
    for (int y = 0; y < height; ++y) {
        // The index of the last pixel in row y: for width 4, row 2 is 2*4+3 = 11.
        const size_t i = static_cast<size_t>(y) * width + (width - 1);
        // Only a sample of exactly 1.0f counts as empty.
        mask[i] = depth[i] == 1.0f ? empty : drawn;
    }
    for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(height - 1) * width + x;
        // Both loops write the bottom-right pixel, with the same value.
        mask[i] = depth[i] == 1.0f ? empty : drawn;
    }
    return true;
}

unsigned char* Layer::createViewportDepth(int width, int height)
{
    // The name is only logged on the first depth read of the process, whichever variant makes it.
    return createDepth<unsigned char>("createViewportDepth", width, height, &HostView::readDepth);
}

float* Layer::createViewportDepthFloat(int width, int height)
{
    return createDepth<float>("createViewportDepthFloat", width, height, &HostView::readDepthFloat);
}

bool Layer::readViewportDepth(int width, int height, unsigned char* out)
{
    // The caller's out must hold width*height bytes; the log name is shared with
    // createViewportDepth.
    return readDepth<unsigned char>("createViewportDepth", width, height, out, &HostView::readDepth);
}

bool Layer::readViewportDepthFloat(int width, int height, float* out)
{
    // The caller's out must hold width*height floats.
    return readDepth<float>("createViewportDepthFloat", width, height, out, &HostView::readDepthFloat);
}

bool Layer::viewportDepthReadable(int width, int height)
{
    // Checks sizes only and reads nothing; LayerProcessor::doWork uses it before it decides
    // whether to lend depth.
    int w = 0, h = 0;
    getScreenSizeGL(w, h);
    return w >= 1 && h >= 1 && width >= 1 && height >= 1;
}

void Layer::initImageFromViewport(std::shared_ptr<Image>& image, bool alphaFromDepth, bool invert, bool smooth,
                                  int width, int height, float* depth)
{
    // A width or height of -1 means "read the viewport itself at its OpenGL size"; any other size
    // has the host write a picture file.
    if (width == -1 || height == -1) {
        int w = 0, h = 0;
        getScreenSizeGL(w, h);
        // With no viewport, and on any failed read below, the caller gets an empty Image rather
        // than null.
        if (w < 1 || h < 1) {
            image = std::make_shared<Image>();
            return;
        }
        // Pooled buffers: a fresh picture each redraw would fault in its pages again.
        std::shared_ptr<Image> rgb = ImageBufferPool::acquire(w, h, 3);
        if (!hostView().readColour(w, h, rgb->m_pData)) {
            image = std::make_shared<Image>();
            return;
        }
        std::shared_ptr<Image> mask =
            alphaFromDepth ? getMaskViewportDepthPlane(invert, smooth, depth, w, h) : nullptr;
        if (mask) {
            image = ImageBufferPool::acquire(w, h, 4);
            // Merges the RGB plane and the mask plane into a four-channel picture from the pool.
            Filter<FilterFunctorFillPixels> fill(w, h,
                                                 FilterFunctorFillPixels(rgb->m_pData, nullptr, mask->m_pData,
                                                                         image->m_pData));
            fill.doWork();
        } else {
            image = std::move(rgb);
        }
        return;
    }

    // Sizes other than -1 must be at least 1.
    if (width < 1 || height < 1) {
        image = std::make_shared<Image>();
        return;
    }
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    // If no temporary folder is available, the file goes to the current directory.
    if (ec) folder = ".";
    const std::filesystem::path file = folder / temporaryPictureName();
    hostView().writeImage(file.u8string(), width, height);
    std::unique_ptr<unsigned char[]> mask(
        alphaFromDepth ? getMaskViewportDepth(invert, smooth, depth, width, height) : nullptr);
    // Loading at the asked size resamples a picture the host wrote at another
    // size, so that it always fits the width x height mask.
    image = std::make_shared<Image>(wxString::FromUTF8(file.u8string().c_str()), width, height, mask.get(), false);
    // Removal errors go into ec and are ignored, so a leftover file does not fail the capture.
    std::filesystem::remove(file, ec);
}

std::shared_ptr<const Image> Layer::sharedPictureFromFile(const std::string& file, int width, int height, bool crop)
{
    // The name is tried as given first, which is relative to the working directory unless it is
    // absolute.
    std::shared_ptr<const Image> picture = PictureCache::load(file, width, height, crop);
    // A hit, or an empty name, returns at once; an empty name is never joined to a folder.
    if (picture || file.empty()) return picture;
    // Beside the model, then among the installed images; an absolute name
    // is the same file there, and is not read again.
    std::string folder;
    if (hostView().modelFolder(folder)) {
        const std::string beside = (std::filesystem::u8path(folder) / std::filesystem::u8path(file)).u8string();
        // For a relative "wood.png" and model folder "/m", this tries "/m/wood.png". An absolute
        // name joins to itself, so it is skipped.
        if (beside != file) picture = PictureCache::load(beside, width, height, crop);
        if (picture) return picture;
    }
    const std::string installed = (getInstalledImagesPath() / std::filesystem::u8path(file)).u8string();
    // Null when all three lookups fail.
    return installed != file ? PictureCache::load(installed, width, height, crop) : nullptr;
}

void Layer::prefetchPictureFile(const std::string& file, int width, int height, bool crop)
{
    if (file.empty()) return;
    std::error_code ec;
    std::filesystem::path path;
    try {
        path = std::filesystem::u8path(file);
        // With ec, is_regular_file reports errors instead of throwing; only u8path may throw here.
        if (!std::filesystem::is_regular_file(path, ec)) {
            std::string folder;
            const bool beside = hostView().modelFolder(folder) &&
                                std::filesystem::is_regular_file(std::filesystem::u8path(folder) / path, ec);
            // Only one path is prefetched: the installed-images path is taken without checking
            // that the file exists there, unlike the model folder.
            path = beside ? std::filesystem::u8path(folder) / path : getInstalledImagesPath() / path;
        }
    } catch (const std::exception&) {
        return;  // a name that is no UTF-8 where paths are wide: the load reports it
    }
    // Relies on PictureCache to skip a picture it already keeps, as LayerProcessor::start notes.
    PictureCache::prefetch(path.u8string(), width, height, crop);
}

void Layer::initImageFromFile(const std::string& file, int width, int height, unsigned char* alpha, bool crop,
                              std::shared_ptr<Image>& image)
{
    // Looks up the same three places as sharedPictureFromFile, through the cache.
    const std::shared_ptr<const Image> picture = sharedPictureFromFile(file, width, height, crop);
    // A new Image is built from the const cached picture plus alpha, leaving the cache's entry
    // untouched. A failed lookup gives an empty Image, never null.
    image = picture ? std::make_shared<Image>(*picture, alpha) : std::make_shared<Image>();
}

void Layer::initImageFromViewport(std::shared_ptr<Image>& image, bool alphaFromDepth, bool invert,
                                  bool smooth) const
{
    // Uses the layer's custom size (-1 means the viewport) and the float depth that
    // LayerProcessor::doWork lends for one call only.
    initImageFromViewport(image, alphaFromDepth, invert, smooth, m_iCustomWidth, m_iCustomHeight,
                          m_pViewportDepthFloat);
}

unsigned char* Layer::getMaskViewportDepth(bool invert, bool smooth) const
{
    // Without lent depth there is no mask.
    if (!m_pViewportDepthFloat) return nullptr;
    int w = m_iCustomWidth, h = m_iCustomHeight;
    // A -1 custom size falls back to the OpenGL viewport size, which matches the size of the lent
    // depth plane.
    if (w == -1 || h == -1) getScreenSizeGL(w, h);
    return getMaskViewportDepth(invert, smooth, m_pViewportDepthFloat, w, h);
}

std::shared_ptr<Image> Layer::getMaskViewportDepthPlane(bool invert, bool smooth) const
{
    if (!m_pViewportDepthFloat) return nullptr;
    int w = m_iCustomWidth, h = m_iCustomHeight;
    if (w == -1 || h == -1) getScreenSizeGL(w, h);
    // The pooled-plane form of the overload above, with the same size rules.
    return getMaskViewportDepthPlane(invert, smooth, m_pViewportDepthFloat, w, h);
}

}  // namespace inkwave
