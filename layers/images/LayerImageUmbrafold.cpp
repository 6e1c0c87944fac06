/*
 * Runs an ambient-occlusion render through the host view's add-on calls and turns its result into
 * the layer's picture. Step 0 goes to startRender, which builds the settings with makeOptions,
 * registers the layer in m_hostRenders under a fresh id and starts the add-on. Later steps go to
 * poll. Progress reports reach progressCallback, which advances m_iStepsReached. Once all required
 * steps are reached, poll loads the output file into m_renderedImage, deletes the file and blends
 * a copy with combineImage. The descriptors are built once, only while the add-on is installed,
 * and their preset list is refreshed on every request.
 */
#include "layers/images/LayerImageUmbrafold.h"

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include <wx/filename.h>
#include <wx/log.h>

#include "foundation/DescriptorLookup.h"
#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/Vec.h"
#include "engine/HostView.h"
#include "engine/PictureRescale.h"
#include "layers/images/LayerDescriptors.h"
#include "layers/images/LayerText.h"

namespace fs = std::filesystem;

namespace inkwave {

// This list is shared by every instance. The first getParameterDescriptors call that finds the
// add-on installed fills it.
std::vector<ParameterMap> LayerImageUmbrafold::m_parameterDescriptors;
// Each started render takes the next value, so a report carrying an older id no longer matches the
// layer's current render.
int LayerImageUmbrafold::m_iNextRendererID = 0;

namespace {

using descriptors::Choices;

std::string utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// A new name in the temporary folder: four groups of four hex digits.
fs::path uniqueTemporaryFile(const std::string& extension)
{
    // The generator is seeded once and shared by all calls, so successive names keep drawing from
    // one sequence.
    static std::mt19937 random{std::random_device{}()};
    std::error_code ec;
    // The error form is used so that a missing temporary folder falls back to /tmp instead of
    // throwing.
    fs::path folder = fs::temp_directory_path(ec);
    if (ec)
        folder = "/tmp";
    static const char digits[] = "0123456789abcdef";
    for (;;) {
        std::string name;
        for (int group = 0; group < 4; ++group) {
            if (group)
                name += '-';
            // random() & 15 keeps four bits, an index 0..15 into digits. A name looks like
            // 3f0a-91c2-0b7e-d4a5 before the extension.
            for (int i = 0; i < 4; ++i) name += digits[random() & 15];
        }
        fs::path candidate = folder / (name + extension);
        // The loop retries until a candidate does not exist, and an error from exists counts as
        // not existing. The file is not created here.
        if (!fs::exists(candidate, ec))
            return candidate;
    }
}

// A copy of `source` scaled to width x height (alpha kept).
std::shared_ptr<Image> scaledCopy(const Image& source, int width, int height)
{
    const int w = source.m_iWidth, h = source.m_iHeight, c = source.m_iChannels;
    // Sizes or channel counts it cannot scale give an empty pointer; only 3- and 4-channel
    // pictures are handled.
    if (w <= 0 || h <= 0 || (c != 3 && c != 4) || width <= 0 || height <= 0 || !source.m_pData)
        return std::shared_ptr<Image>();
    auto out = std::make_shared<Image>(width, height, c);
    const bool alpha = c == 4;
    // Colour planes are interleaved with stride c. The alpha plane, when present, starts at byte 3
    // with the same stride, so each pixel keeps its alpha through the rescale.
    rescalePixels(PicturePlanes{source.m_pData, c, alpha ? source.m_pData + 3 : nullptr, c}, w, h,
                  PictureOutPlanes{out->m_pData, c, alpha ? out->m_pData + 3 : nullptr, c}, width, height);
    return out;
}

// The add-on's presets, after the entry for none.
Choices presetChoices()
{
    // The none entry is always first, even when the add-on or its preset list is unavailable.
    Choices presets{{layerText("None"), "none"}};
    std::string moduleName;
    if (LayerImageUmbrafold::umbrafoldVersionInstalled(moduleName) < 0)
        return presets;
    std::vector<std::string> files;
    if (!hostView().aoPresets(moduleName, files))
        return presets;
    for (const std::string& value : files) {
        // The label is the file name without folder or extension. The value is the host's full
        // string, which is what the "preset" parameter stores.
        const std::string label = utf8(wxFileName(wxString::FromUTF8(value.c_str())).GetName());
        presets.emplace_back(label, value);
    }
    return presets;
}

float floatParameter(const ParameterMap& parameters, const char* key, float fallback)
{
    // The value is read into the fallback variable in place, so whatever get_param leaves there is
    // the answer.
    nk::get_param(key, parameters, fallback);
    return fallback;
}

bool boolParameter(const ParameterMap& parameters, const char* key, bool fallback)
{
    nk::get_param(key, parameters, fallback);
    return fallback;
}

}  // namespace

LayerImageUmbrafold::LayerImageUmbrafold(int id)
    : LayerImage(id), m_iStepsReached(0), m_iLastStepsReached(0), m_iRendererID(-1)
{
    m_iType = 20;
    // This call also builds the shared descriptors on first use, so the defaults below see the
    // complete list when the add-on is installed.
    std::vector<ParameterMap>& own = LayerImageUmbrafold::getParameterDescriptors();
    // Without the add-on the list is empty; the layer still has the settings
    // every image layer has.
    if (own.empty())
        nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerImage::getParameterDescriptors()), false, true);
    else
        nk::makeDefault(m_parameters, nk::ParameterMapVector(own), false, true);
}

LayerImageUmbrafold::~LayerImageUmbrafold()
{
    // The renderer entry is dropped first, so later progress reports are answered false. Only then
    // is the temporary file deleted.
    stopRendering();
    removeOutputFile();
    m_renderedImage.reset();
}

void LayerImageUmbrafold::removeOutputFile()
{
    // The name is not cleared after removal, so a second call only sets ec.
    if (m_outputFileName.empty())
        return;
    std::error_code ec;
    fs::remove(fs::u8path(m_outputFileName), ec);
}

int LayerImageUmbrafold::umbrafoldVersionInstalled(std::string& moduleName, bool*)
{
    // Any negative answer counts as not installed throughout this file.
    return hostView().aoEdition(moduleName);
}

bool LayerImageUmbrafold::umbrafoldInstalled()
{
    std::string moduleName;
    return umbrafoldVersionInstalled(moduleName) >= 0;
}

LayerImageUmbrafold* LayerImageUmbrafold::getLayer(int rendererId)
{
    // The cast gives null for an id whose layer is of another kind.
    return dynamic_cast<LayerImageUmbrafold*>(hostRenderLayer(rendererId));
}

void LayerImageUmbrafold::stopRendering()
{
    // Clearing the id makes hostRenderRunning false and makes progressCallback answer false for
    // any id.
    m_iRendererID = -1;
    // Every entry pointing to this layer is erased, not only the current id.
    for (auto it = m_hostRenders.begin(); it != m_hostRenders.end();) {
        if (it->second == this)
            it = m_hostRenders.erase(it);
        else
            ++it;
    }
}

bool LayerImageUmbrafold::progressCallback(float progress, int rendererId)
{
    // Reports for an id not in m_hostRenders are ignored and told to stop.
    if (m_hostRenders.find(rendererId) == m_hostRenders.end())
        return false;
    // Progress 0..1 maps to 0..30 steps. A report of 0.5 gives 15.0, stored as 15 after
    // truncation.
    float steps = static_cast<float>(getRequiredSteps()) * progress;
    // A report that is no number, or far beyond completion, must not overflow.
    if (!(steps >= 0.0f))
        steps = 0.0f;
    if (steps > 1.0e6f)
        steps = 1.0e6f;
    m_iStepsReached = static_cast<int>(steps);
    // The answer is true only while rendererId is the render this layer is waiting for.
    return m_iRendererID == rendererId;
}

std::vector<ParameterMap>& LayerImageUmbrafold::getParameterDescriptors()
{
    // The presets are read from the add-on on every call, so new presets show up in the existing
    // descriptor.
    const Choices presets = presetChoices();
    if (!m_parameterDescriptors.empty()) {
        const int index = nk::getDescriptorByBind("preset", m_parameterDescriptors);
        if (index >= 0)
            nk::set_param("choices", m_parameterDescriptors[index], presets);
        return m_parameterDescriptors;
    }
    std::string moduleName;
    // Without the add-on the shared list stays empty and is built on a later call that finds it
    // installed.
    if (umbrafoldVersionInstalled(moduleName) < 0)
        return m_parameterDescriptors;
    // The list starts from the settings common to image layers, then appends the add-on's own.
    m_parameterDescriptors = LayerImage::getParameterDescriptors();
    const int edition = umbrafoldVersionInstalled(moduleName);

    Choices modes{{layerText("Set in Umbrafold"), "umbrafold_default"}};
    const std::vector<std::string> renderModes = hostView().aoRenderModes();
    for (size_t i = 0; i < renderModes.size(); ++i) {
        std::string label = renderModes[i];
        // With edition 0, every mode after the first gets a label saying it needs a higher
        // edition. The value stays the host's mode name.
        if (edition == 0 && i > 0)
            label += layerText(" - ") + layerText("Umbrafold Pro and Ex only)");
        modes.emplace_back(label, renderModes[i]);
    }
    Choices qualities;
    // Label and value are the same text; makeOptions maps the text back to its index.
    for (const std::string& q : hostView().aoQualities()) qualities.emplace_back(q, q);

    ParameterMap d = descriptors::make("preset", "Preset", "choice");
    d["default"] = std::string("none");
    d["choices"] = presets;
    m_parameterDescriptors.push_back(d);
    m_parameterDescriptors.push_back(descriptors::boolean("override_preset_parameters", "Override next parameters", false, false));
    d = descriptors::make("render_mode", "Color mode", "choice");
    d["default"] = std::string("umbrafold_default");
    d["choices"] = modes;
    m_parameterDescriptors.push_back(d);
    d = descriptors::make("quality", "Quality", "choice");
    // An empty quality list gives an empty default, which makeOptions then matches to no index.
    d["default"] = qualities.empty() ? std::string() : qualities.front().second;
    d["choices"] = qualities;
    m_parameterDescriptors.push_back(d);
    m_parameterDescriptors.push_back(descriptors::number("gain", "Gain", 1.0f, 0.1f, 5.0f, true));
    d = descriptors::number("occlusion_distance", "Occlusion distance", 1000000.0f, 0.0f, 1000000.0f, false);
    // With %.2g the default of 1000000 shows as 1e+06.
    d["format"] = layerText("%.2g");
    m_parameterDescriptors.push_back(d);
    m_parameterDescriptors.push_back(descriptors::number("lens_radius", "Lens radius", 0.0f, 0.0f, 10.0f, false));
    m_parameterDescriptors.push_back(descriptors::number("bump_scale", "Bump scale", 1.0f, 0.0f, 100.0f, true));
    m_parameterDescriptors.push_back(descriptors::boolean("cuts_enabled", "Section cuts", true, false));
    m_parameterDescriptors.push_back(descriptors::boolean("shadow_enabled", "Shadow enabled", true, false));
    m_parameterDescriptors.push_back(descriptors::number("shadow_contrast", "Shadow Contrast", 0.3f, 0.0f, 1.0f, true));
    m_parameterDescriptors.push_back(descriptors::number("shadow_softness", "Shadow Softness", 0.0f, 0.0f, 1.0f, true));
    m_parameterDescriptors.push_back(descriptors::number("ao_opacity", "AO Opacity", 1.0f, 0.0f, 1.0f, true));
    d = descriptors::make("background_color", "Background color", "color");
    d["default"] = nk::math::vec4<float>(1.0f, 1.0f, 1.0f, 1.0f);
    m_parameterDescriptors.push_back(d);
    return m_parameterDescriptors;
}

int LayerImageUmbrafold::process(std::shared_ptr<Image>&, int)
{
    return 2;
}

int LayerImageUmbrafold::process(std::shared_ptr<Image>& image, int step, int& stepsDone)
{
    // m_error is cleared on each call so an earlier failure does not linger. Every error path
    // below answers 2.
    m_error.clear();
    std::string moduleName;
    if (umbrafoldVersionInstalled(moduleName) < 0) {
        m_error = layerText("Umbrafold not installed");
        return 2;
    }
    if (!image)
        Layer::initImageFromViewport(image, false, false, false);
    // Step 0 starts the render; every other step only polls.
    if (step == 0)
        return startRender(image, stepsDone);
    return poll(image, stepsDone);
}

bool LayerImageUmbrafold::makeOptions(const std::string& moduleName, int edition, const Image& image,
                                      AORenderOptions& options)
{
    // The requested size is always the working image's; poll rescales if the add-on returns
    // another size.
    options.width = image.m_iWidth;
    options.height = image.m_iHeight;

    std::string preset;
    nk::get_param("preset", m_parameters, preset);
    const bool override = boolParameter(m_parameters, "override_preset_parameters", false);
    // An empty preset sends neither a preset nor parameters unless override is set. "none" always
    // sends the explicit parameters.
    const bool presetNone = preset == "none";
    if (!preset.empty() && !presetNone) {
        if (!hostView().aoOffersPresets(moduleName)) {
            m_error = layerText("Umbrafold 2.0 or higher is required to use presets");
            return false;
        }
        options.preset = preset;
    }
    // A real preset without override leaves options.parameters false, so the add-on uses the
    // preset's own values.
    if (!override && !presetNone)
        return true;
    options.parameters = true;

    std::string mode;
    nk::get_param("render_mode", m_parameters, mode);
    // Two alternative mode names are mapped onto host names before the lookup.
    if (mode == "Ambient Occlusion (Colored)")
        mode = "Colored";
    else if (mode == "Ambient Occlusion")
        mode = "Black and White";
    const std::vector<std::string> renderModes = hostView().aoRenderModes();
    // The index stays -1 when the mode is not among the host's, for example "umbrafold_default".
    // Edition 0 forces index 0 whatever was chosen.
    int modeIndex = -1;
    for (size_t i = 0; i < renderModes.size(); ++i)
        if (renderModes[i] == mode) {
            modeIndex = static_cast<int>(i);
            break;
        }
    if (edition == 0)
        modeIndex = 0;
    options.renderMode = modeIndex;

    options.occlusionDistance = floatParameter(m_parameters, "occlusion_distance", 0.0f);
    options.lensRadius = floatParameter(m_parameters, "lens_radius", 0.0f);
    options.bumpScale = floatParameter(m_parameters, "bump_scale", 0.0f);
    // Only the colour's first three components are sent; alpha is dropped.
    nk::math::vec4<float> colour(1.0f, 1.0f, 1.0f, 1.0f);
    nk::get_param("background_color", m_parameters, colour);
    options.background[0] = colour.x;
    options.background[1] = colour.y;
    options.background[2] = colour.z;
    std::string quality;
    nk::get_param("quality", m_parameters, quality);
    const std::vector<std::string> qualities = hostView().aoQualities();
    // quality keeps AORenderOptions' own value when the chosen text is not in the host's list.
    for (size_t i = 0; i < qualities.size(); ++i)
        if (qualities[i] == quality) {
            options.quality = static_cast<int>(i);
            break;
        }
    options.shadowEnabled = boolParameter(m_parameters, "shadow_enabled", true);
    options.shadowContrast = floatParameter(m_parameters, "shadow_contrast", 0.0f);
    options.shadowSoftness = floatParameter(m_parameters, "shadow_softness", 0.0f);
    options.opacity = floatParameter(m_parameters, "ao_opacity", 0.0f);
    options.gain = floatParameter(m_parameters, "gain", 0.0f);
    options.cutsEnabled = boolParameter(m_parameters, "cuts_enabled", true);
    return true;
}

int LayerImageUmbrafold::startRender(std::shared_ptr<Image>& image, int& stepsDone)
{
    std::string moduleName;
    const int edition = umbrafoldVersionInstalled(moduleName);
    if (edition < 0) {
        m_error = layerText("Unable to run Umbrafold");
        return 2;
    }
    // A blend-only change reuses the kept picture. Marking all steps reached lets poll skip
    // waiting and blend at once.
    if (m_bBlendOnly) {
        m_iStepsReached = getRequiredSteps();
        return poll(image, stepsDone);
    }
    if (!image || !image->isOk()) {
        m_error = layerText("Invalid image");
        return 2;
    }

    const bool depthAsMask = boolParameter(m_parameters, "depth_as_mask", false);
    const bool invert = boolParameter(m_parameters, "invert_mask", false);
    // The file of an earlier render is not needed any more.
    removeOutputFile();
    // depth_as_mask set with invert_mask unset selects PNG; every other combination selects BMP.
    m_outputFileName = uniqueTemporaryFile(depthAsMask && !invert ? ".png" : ".bmp").u8string();

    AORenderOptions options;
    // On failure m_error is already set by makeOptions and nothing is started.
    if (!makeOptions(moduleName, edition, *image, options))
        return 2;

    // This layer's old entries are dropped before the new id is registered, so only the newest
    // render reports to it.
    stopRendering();
    const int id = m_iNextRendererID++;
    m_iRendererID = id;
    m_hostRenders[id] = this;

    long long started = 0;
    if (!hostView().aoRenderStart(moduleName, m_outputFileName, options, id, started)) {
        m_error = layerText("Unable to run Umbrafold 3");
        return 2;
    }
    // A negative started value from the host counts as failure too.
    if (started < 0) {
        m_error = layerText("Unable to run Umbrafold 4");
        return 2;
    }
    // The counters restart so poll measures progress from zero. stepsDone of 1 counts the start
    // itself, and 3 is the answer poll also gives while unfinished.
    m_iStepsReached = 0;
    m_iLastStepsReached = 0;
    stepsDone = 1;
    return 3;
}

int LayerImageUmbrafold::poll(std::shared_ptr<Image>& image, int& stepsDone)
{
    // A blend-only pass with a kept picture consumes the flag and skips the progress bookkeeping.
    if (m_bBlendOnly && m_renderedImage) {
        m_bBlendOnly = false;
    } else {
        // stepsDone is the progress since the previous poll: reports at 12 and then 20 steps give
        // 12, then 8.
        stepsDone = m_iStepsReached - m_iLastStepsReached;
        m_iLastStepsReached = m_iStepsReached;
        if (m_iStepsReached < getRequiredSteps())
            return 3;
        m_iRendererID = -1;
        stopRendering();
        {
            // wxLogNull silences wx messages while loading, so a failed load logs nothing; isOk
            // below catches it.
            wxLogNull quiet;
            m_renderedImage = std::make_shared<Image>(wxString::FromUTF8(m_outputFileName.c_str()), -1, -1,
                                                      nullptr, false);
        }
        // The picture is kept in memory; its file is not needed any more.
        removeOutputFile();
    }

    // The children work on a copy: the kept picture stays as the add-on made it.
    std::shared_ptr<Image> copy;
    // If the load failed, copy stays empty and combineImage receives null.
    if (m_renderedImage && m_renderedImage->isOk()) {
        if (image && image->isOk() &&
            (m_renderedImage->m_iWidth != image->m_iWidth || m_renderedImage->m_iHeight != image->m_iHeight)) {
            // A picture of another size than asked for is fitted to the working image.
            copy = scaledCopy(*m_renderedImage, image->m_iWidth, image->m_iHeight);
        } else {
            copy = std::make_shared<Image>(*m_renderedImage);
        }
    }
    return combineImage(image, copy);
}

}  // namespace inkwave
