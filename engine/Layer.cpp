/*
 * Implements the base layer: default parameter descriptors, the result cache that lets an
 * unchanged layer skip its pass, parent and child links, parameter comparison, relative sizes, and
 * the project stream record. processCached is the path a run takes. It serves a copy of m_cache
 * when there is one; otherwise it calls process and keeps a copy of the result, reusing pooled or
 * spare buffers so large pictures are not allocated again. An exception thrown inside a pass
 * becomes ProcessError, with m_error set and the cache dropped. The virtual defaults describe a
 * one-step layer that reads every parameter except its name and uses no depth and no picture file.
 */
#include "engine/Layer.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <ostream>

#include <wx/string.h>
#include <wx/translation.h>

#include "engine/Filter.h"
#include "engine/FilterFunctorCopyRows.h"
#include "engine/ImageBufferPool.h"
#include "engine/LayerInfo.h"
#include "engine/ProjectStreamIO.h"
#include "foundation/DescriptorLookup.h"
#include "foundation/ParameterCompare.h"
#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/TextConversion.h"
#include "foundation/Vec.h"
#include "foundation/iface.h"
#include "foundation/sml.h"

namespace inkwave {

// Filled on the first call to getParameterDescriptors and shared by every Layer.
std::vector<ParameterMap> Layer::m_parameterDescriptors;
int Layer::m_iParamDescriptorsWidth = 60;
int Layer::m_iParamDescriptorsSliderWidth = 160;
int Layer::m_iGLWidth = 0;
int Layer::m_iGLHeight = 0;
std::map<int, Layer*> Layer::m_hostRenders;

namespace {

// Returns the UTF-8 text of wxWidgets' translation of text for the current locale.
std::string translated(const char* text) {
    return std::string(wxGetTranslation(wxString::FromUTF8(text)).utf8_str());
}

// Makes target a deep copy of source, reusing target's pixels when nobody
// else holds them and the size matches (a full-HD buffer is cheaper to
// overwrite than to allocate and fault in again). The rows are copied in
// bands on the workers.
void copyImage(std::shared_ptr<Image>& target, const Image& source) {
    // When target already holds source, the copy is made before target lets go of it, so the
    // pixels being read stay alive; an empty source has no rows to copy in bands.
    if (target.get() == &source || !source.isOk()) {
        target = std::make_shared<Image>(source);
        return;
    }
    // A use_count of 1 means no pool, viewer or other layer holds target, so overwriting its
    // pixels cannot change a picture someone else reads.
    if (!(target && target.use_count() == 1 && target->isOk() && target->m_iWidth == source.m_iWidth &&
          target->m_iHeight == source.m_iHeight && target->m_iChannels == source.m_iChannels))
        target = std::make_shared<Image>(source.m_iWidth, source.m_iHeight, source.m_iChannels);
    Filter<FilterFunctorCopyRows> copy(source.m_iWidth, source.m_iHeight,
                                       FilterFunctorCopyRows(source.m_pData, target->m_pData, source.m_iChannels));
    copy.doWork();
}

// Two values of one key: under its descriptor, else as the plain types the
// maps hold. Anything else counts as different.
bool sameValue(const std::any& a, const std::any& b, const ParameterMap* descriptor) {
    if (descriptor) return nk::equal(a, b, *descriptor);
    if (a.type() != b.type()) return false;
    // The types were found equal above, so the any_cast on b cannot throw.
    if (const int* x = std::any_cast<int>(&a)) return *x == std::any_cast<int>(b);
    if (const bool* x = std::any_cast<bool>(&a)) return *x == std::any_cast<bool>(b);
    if (const float* x = std::any_cast<float>(&a)) return *x == std::any_cast<float>(b);
    if (const double* x = std::any_cast<double>(&a)) return *x == std::any_cast<double>(b);
    if (const std::string* x = std::any_cast<std::string>(&a)) return *x == std::any_cast<const std::string&>(b);
    return false;
}

}  // namespace

Layer::Layer(int id)
    : m_iID(id), m_iType(0), m_iCustomWidth(-1), m_iCustomHeight(-1), m_pViewportDepth(nullptr),
      m_pViewportDepthFloat(nullptr), m_fNear(0.0f), m_fFar(0.0f), m_fFrameTime(-1.0f), m_iStyle(-1),
      m_bBlendOnly(false) {
    // The qualified call takes only the base list (name and visible), so a layer starts with an
    // empty name and is visible.
    nk::makeDefault(m_parameters, nk::ParameterMapVector(Layer::getParameterDescriptors()), false, true);
}

Layer::~Layer() = default;

ProcessResult Layer::process(std::shared_ptr<Image>& image, int step, int& stepsDone) {
    stepsDone = 1;
    return process(image, step);
}

std::shared_ptr<Image> Layer::getProcessingImage() const { return std::shared_ptr<Image>(); }

std::vector<ParameterMap>& Layer::getParameterDescriptors() {
    // Filled on first use, so the translated labels follow the locale in force at that moment.
    if (m_parameterDescriptors.empty()) {
        ParameterMap name;
        name["name"] = translated("Name");
        name["bind"] = std::string("name");
        name["type"] = std::string("string");
        name["size"] = nk::math::vec2<int>(m_iParamDescriptorsWidth, -1);
        name["default"] = std::string();
        ParameterMap visible;
        visible["name"] = translated("Visible");
        visible["bind"] = std::string("visible");
        visible["type"] = std::string("bool");
        visible["default"] = true;
        m_parameterDescriptors.push_back(name);
        m_parameterDescriptors.push_back(visible);
    }
    return m_parameterDescriptors;
}

bool Layer::affectPreviousOnly() const { return false; }
bool Layer::canHaveChildren() const { return false; }
bool Layer::isMask() const { return false; }
bool Layer::keepAfter() const { return false; }
int Layer::getRequiredSteps() const { return 1; }
bool Layer::fullProcess(const ParameterMap&) { return true; }
// Leaving out "name" lets a rename pass onlyUnreadParametersChange without the layer being run
// again.
bool Layer::readsParameter(const std::string& key) const { return key != "name"; }
bool Layer::usesDepth() const { return false; }
bool Layer::usesDepthBytes() const { return false; }

std::string Layer::pictureFile() const { return std::string(); }
bool Layer::pictureCropped() const { return false; }

bool Layer::hostRenderRunning() const { return false; }

void Layer::stopHostRender() {}

bool Layer::hostRenderProgress(int, float) { return false; }

Layer* Layer::hostRenderLayer(int rendererId) {
    const auto it = m_hostRenders.find(rendererId);
    return it == m_hostRenders.end() ? nullptr : it->second;
}

bool Layer::onlyUnreadParametersChange(const ParameterMap& newParameters) {
    const std::vector<ParameterMap>& descriptors = getParameterDescriptors();
    bool changed = false;
    // First pass: a key that the current map lacks, or whose value differs, counts as a
    // difference.
    for (const auto& entry : newParameters) {
        const auto current = m_parameters.find(entry.first);
        // index < 0 means no descriptor binds the key, and sameValue then compares the plain
        // types.
        const int index = nk::getDescriptorByBind(entry.first, descriptors);
        const bool same = current != m_parameters.end() &&
                          sameValue(entry.second, current->second, index < 0 ? nullptr : &descriptors[index]);
        if (same) continue;
        // Any difference in a parameter the picture reads means the picture must be made again, so
        // the answer is false at once.
        if (readsParameter(entry.first)) return false;
        changed = true;
    }
    // Second pass: keys that are missing from the new map are differences too.
    for (const auto& entry : m_parameters) {
        if (newParameters.count(entry.first)) continue;
        if (readsParameter(entry.first)) return false;
        changed = true;
    }
    // Example: if only the name differs, the result is true; identical maps give false, because
    // nothing changed.
    return changed;
}

ProcessResult Layer::processCached(std::shared_ptr<Image>& image, int step, int& stepsDone, bool keepResult) {
    // A mask layer with no parent has nothing to act on, so it reports done and leaves the image
    // untouched.
    if (isMask() && m_parent.expired()) return ProcessDone;
    // A pass that throws (a picture too large for the memory, on whichever
    // band thread) fails the layer with its message, like its own errors.
    try {
        if (m_cache) {
            // The working picture's buffer may serve again for the copy.
            image.reset();
            image = ImageBufferPool::copy(*m_cache);
            // With m_bBlendOnly set, the cached copy is not the result; it goes on as the input of
            // process below.
            if (!m_bBlendOnly) {
                stepsDone = getRequiredSteps();
                return ProcessDone;
            }
        }
        const ProcessResult result = process(image, step, stepsDone);
        // The blend-only mark lasts for one call and is cleared whatever process returned.
        m_bBlendOnly = false;
        // Only a finished, non-empty result is kept, and only when keepResult is true; NotFinished
        // and Error leave the cache as it was.
        if (result == ProcessDone && keepResult && image && image->isOk()) {
            // Reusing the spare buffer lets copyImage overwrite it in place when its size still
            // matches.
            if (!m_cache) m_cache = std::move(m_spareCache);
            copyImage(m_cache, *image);
        }
        return result;
    } catch (const std::bad_alloc&) {
        m_error = translated("The picture is too large for the available memory");
    } catch (const std::exception& e) {
        m_error = translated("Unexpected failure") + ": " + nk::textExcerpt(e.what());
    } catch (...) {
        m_error = translated("Unexpected failure");
    }
    // A result copied in part must not serve as the layer's.
    clearCache();
    return ProcessError;
}

bool Layer::getCache(std::shared_ptr<Image>& image) const {
    if (!m_cache) return false;
    // The caller gets its own deep copy, so it cannot change the cached pixels.
    image = std::make_shared<Image>(*m_cache);
    return true;
}

void Layer::setCache(std::shared_ptr<Image>& image) {
    // A null or empty image leaves the cache as it was.
    if (image && image->isOk()) m_cache = std::make_shared<Image>(*image);
}

void Layer::clearCache() {
    // The buffer stays for the next result: the view moves, the size stays.
    if (m_cache && m_cache.use_count() == 1) m_spareCache = std::move(m_cache);
    // A cache that others still share (use_count above 1) is dropped rather than kept as spare,
    // since they still read its pixels.
    m_cache.reset();
    m_bBlendOnly = false;
}

const std::string& Layer::getName() const {
    std::string name;
    // The name is copied into the mutable m_name so a const method can return a reference; that
    // reference stays valid until the next call.
    if (nk::get_param("name", m_parameters, name) && !name.empty()) {
        m_name = name;
        return m_name;
    }
    // An empty or absent name falls back to the catalogue name of the layer's type.
    return LayerInfo::get(m_iType).m_name;
}

bool Layer::visible() const {
    bool shown = true;
    // shown stays true when get_param yields no value.
    nk::get_param("visible", m_parameters, shown);
    return shown;
}

void Layer::addChild(const std::shared_ptr<Layer>& child) {
    if (!child) return;
    m_children.push_back(child);
    // weak_from_this is empty when no shared_ptr owns this layer; the child's parent then reads as
    // expired.
    child->m_parent = weak_from_this();
}

void Layer::removeChild(const std::shared_ptr<Layer>& child) {
    // Every occurrence of child is removed. When there is none, nothing changes and child's parent
    // link stays.
    auto end = std::remove(m_children.begin(), m_children.end(), child);
    if (end == m_children.end()) return;
    m_children.erase(end, m_children.end());
    if (child) child->m_parent.reset();
}

bool Layer::moveChildUp(const std::shared_ptr<Layer>& child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    // False for a child that is not in the list or is already first.
    if (it == m_children.end() || it == m_children.begin()) return false;
    std::iter_swap(it, it - 1);
    return true;
}

bool Layer::moveChildDown(const std::shared_ptr<Layer>& child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    // False for a child that is not in the list or is already last.
    if (it == m_children.end() || it + 1 == m_children.end()) return false;
    std::iter_swap(it, it + 1);
    return true;
}

float Layer::getRelativeDimension(const std::string& key, const ParameterMap& parameters,
                                  std::shared_ptr<Image>& image, float fallback) {
    float v = fallback;
    int stored = 0;
    // The stored value is an int in thousandths; when there is none, fallback is used.
    if (nk::get_param(key, parameters, stored)) v = static_cast<float>(stored);
    // With no image the side is 0, so every size comes out as 0.
    const int side = image ? std::max(image->m_iWidth, image->m_iHeight) : 0;
    // Example: a stored 25 on a 1920 x 1080 image gives 1920 * 0.025 = 48 pixels.
    return static_cast<float>(side) * (v / 1000.0f);
}

int Layer::getRelativeDimension(const std::string& key, const ParameterMap& parameters,
                                std::shared_ptr<Image>& image, int fallback) {
    const float x = getRelativeDimension(key, parameters, image, static_cast<float>(fallback));
    const float whole = std::floor(x);
    // Halves round down: 12.5 gives 12, 12.6 gives 13, and -2.5 gives -3 (floor -3, fraction
    // exactly 0.5).
    const float rounded = x - whole > 0.5f ? whole + 1.0f : whole;
    // Stored sizes come from project files: keep huge ones inside int.
    if (!(rounded > -2147483520.0f)) return std::numeric_limits<int>::min();
    if (!(rounded < 2147483520.0f)) return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

void Layer::save(std::ostream& out) const {
    // The record is a version word of 0, the id, the type code, then the parameters in their
    // stored forms.
    writeInt32(out, 0);
    writeInt32(out, m_iID);
    writeInt32(out, m_iType);
    // The conversion works on a copy, so the layer's own values keep their run-time types.
    ParameterMap stored = m_parameters;
    convertParametersToSave(stored);
    iface::write(out, stored);
}

bool Layer::load(std::istream& in) {
    int32_t version = 0, id = 0, type = 0;
    // On a short read the layer keeps the id and type it had.
    if (!readInt32(in, version) || !readInt32(in, id) || !readInt32(in, type)) return false;
    m_iID = id;
    m_iType = type;
    iface::read(in, m_parameters);
    // Colours come back as vec4 values, ready for the layers to read.
    convertLoadedParameters(m_parameters);
    return true;
}

void Layer::convertParametersToSave(ParameterMap& parameters) {
    for (auto& entry : parameters) {
        std::any& value = entry.second;
        // Wide strings become UTF-8 std::string and colours become four-element sml matrices;
        // other values are written as they are.
        if (const std::wstring* text = std::any_cast<std::wstring>(&value)) {
            std::string utf8;
            nk::WStringToUTF8(*text, utf8);
            value = utf8;
        } else if (const nk::math::vec4<float>* colour = std::any_cast<nk::math::vec4<float>>(&value)) {
            sml::mat<float, 4, 1> stored;
            stored[0] = colour->x;
            stored[1] = colour->y;
            stored[2] = colour->z;
            stored[3] = colour->w;
            value = stored;
        }
    }
}

void Layer::convertLoadedParameters(ParameterMap& parameters) {
    for (auto& entry : parameters) {
        std::any& value = entry.second;
        // Only the matrix form is converted back; strings stay UTF-8 std::string after loading.
        if (const sml::mat<float, 4, 1>* stored = std::any_cast<sml::mat<float, 4, 1>>(&value))
            value = nk::math::vec4<float>((*stored)[0], (*stored)[1], (*stored)[2], (*stored)[3]);
    }
}

}  // namespace inkwave
