/*
 * Applies a style that is either chosen from the host's Styles folder or given as a file. The
 * first step resolves and checks the style path and records it in m_styleFile. Later steps capture
 * the host view and blend it over the working image with combineTransient. The choice list is
 * built once by walking the Styles folder, and a listed choice is accepted only while it is one of
 * those entries.
 */
#include "layers/images/LayerImageStyle.h"

#include <algorithm>
#include <system_error>

#include "foundation/DescriptorLookup.h"
#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/Vec.h"
#include "engine/HostView.h"
#include "engine/InstalledImages.h"
#include "layers/images/LayerDescriptors.h"
#include "layers/images/LayerText.h"

namespace fs = std::filesystem;

namespace inkwave {

std::vector<ParameterMap> LayerImageStyle::m_parameterDescriptors;

namespace {

// Folders below the Styles folder are walked this deep at most: a link that
// points back up must not make the walk endless.
const int kMaxStyleFolderDepth = 16;

// A case-sensitive check for the ".style" ending; text shorter than the ending never matches.
bool endsWithStyle(const std::string& text)
{
    static const std::string ending = ".style";
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// A filesystem error counts as missing, and an empty path is never looked up.
bool pathExists(const fs::path& p)
{
    std::error_code ec;
    return !p.empty() && fs::exists(p, ec);
}

std::string slashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

}  // namespace

LayerImageStyle::LayerImageStyle(int id) : LayerImage(id)
{
    m_iType = 14;
    nk::makeDefault(m_parameters, nk::ParameterMapVector(LayerImageStyle::getParameterDescriptors()), false, true);
}

LayerImageStyle::~LayerImageStyle() = default;

// Derives the Styles folder from the host's resource folder by dropping a trailing slash and then
// two path components, so "/opt/app/Resources/en/" becomes "/opt/app/Styles". A path too short to
// lose two components ends up empty, which gives a relative "Styles". When the host gives no
// folder, `folder` is left as passed.
void LayerImageStyle::getSUStylesFolder(fs::path& folder)
{
    std::string text;
    if (!hostView().resourceFolder(text))
        return;
    text = slashes(text);
    if (!text.empty() && text.back() == '/')
        text.pop_back();
    for (int i = 0; i < 2; ++i) {
        const size_t slash = text.rfind('/');
        text = slash == std::string::npos ? std::string() : text.substr(0, slash);
    }
    folder = fs::u8path(text) / "Styles";
}

void LayerImageStyle::getFolderStyles(const fs::path& root, const fs::path& folder, Choices& choices)
{
    walkStyles(root.string(), folder, choices, 0);
}

void LayerImageStyle::walkStyles(const std::string& root, const fs::path& folder, Choices& choices, int depth)
{
    if (depth > kMaxStyleFolderDepth)
        return;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // An error opening or advancing the folder quietly ends its walk. An entry whose type check
    // fails is treated as a file.
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        std::error_code typeError;
        if (fs::is_directory(entry, typeError)) {
            walkStyles(root, entry, choices, depth + 1);
            continue;
        }
        const std::string full = entry.string();
        if (!endsWithStyle(full) || full.size() <= root.size())
            continue;
        // The value is the path below the root, with forward slashes. Root "/x/Styles" and
        // "/x/Styles/Plain/Soft.style" give "/Plain/Soft.style".
        const std::string value = slashes(entry.u8string().substr(root.size()));
        // The label drops the leading slash and ".style", so "/Plain/Soft.style" gives
        // "Plain/Soft". A value of 7 characters or fewer gets an empty label.
        std::string label = value.size() > 7 ? value.substr(1, value.size() - 7) : std::string();
        // Labels over 45 characters lose their first folder.
        if (label.size() > 45) {
            const size_t slash = label.find('/');
            if (slash != std::string::npos)
                label = label.substr(slash + 1);
        }
        // Entries come in directory-iteration order, which the standard leaves unspecified.
        choices.emplace_back(label, value);
    }
}

std::vector<ParameterMap>& LayerImageStyle::getParameterDescriptors()
{
    // Built once and shared, so the Styles listing is fixed at the first call.
    if (!m_parameterDescriptors.empty())
        return m_parameterDescriptors;
    m_parameterDescriptors = LayerImage::getParameterDescriptors();

    fs::path stylesFolder;
    getSUStylesFolder(stylesFolder);
    // "none" stays first, because isListedStyle skips the first entry.
    Choices styles{{layerText("None, use style file name"), "none"}};
    if (!stylesFolder.empty())
        getFolderStyles(stylesFolder, stylesFolder, styles);

    const nk::math::vec2<int> span(1, 5);
    ParameterMap d = descriptors::make("style_file_name", "Style file name", "file");
    d["default"] = std::string();
    d["callback_button"] = layerText(">");
    d["size"] = descriptors::fieldSize();
    d["span"] = span;
    m_parameterDescriptors.push_back(d);

    d = descriptors::choice("default_style", "Default style", "none", styles);
    d["span"] = span;
    m_parameterDescriptors.push_back(d);

    auto flag = [&](const char* bind, const char* label) {
        m_parameterDescriptors.push_back(descriptors::boolean(bind, label, false));
    };
    flag("shadows", "Shadows");
    flag("axes", "Axes");
    flag("guides", "Guides");
    // The section flags are offered only when the host's major version is 15 or higher.
    if (hostView().hostMajorVersion() >= 15) {
        flag("section_cuts", "Section cuts");
        flag("display_section_planes", "Display section planes");
    }
    flag("keep_after", "Keep after process");
    return m_parameterDescriptors;
}

bool LayerImageStyle::keepAfter() const
{
    bool keep = false;
    nk::get_param("keep_after", m_parameters, keep);
    return keep;
}

// Reads the boolean parameter bound to `key`, such as "shadows" or "axes", starting from false.
bool LayerImageStyle::getDisplayOption(const std::string& key) const
{
    bool value = false;
    nk::get_param(key, m_parameters, value);
    return value;
}

// True only when `value` is the stored name of a listed style other than the first "none" entry.
// False when the choice descriptor or its list cannot be found.
bool LayerImageStyle::isListedStyle(const std::string& value)
{
    const std::vector<ParameterMap>& descriptors = getParameterDescriptors();
    const int index = nk::getDescriptorByBind("default_style", descriptors);
    if (index < 0)
        return false;
    const auto it = descriptors[index].find("choices");
    if (it == descriptors[index].end())
        return false;
    const Choices* choices = std::any_cast<Choices>(&it->second);
    if (!choices)
        return false;
    for (size_t i = 1; i < choices->size(); ++i)  // the first is "none"
        if ((*choices)[i].second == value)
            return true;
    return false;
}

fs::path LayerImageStyle::resolveStylePath()
{
    std::string defaultStyle;
    nk::get_param("default_style", m_parameters, defaultStyle);
    // "none" means the file-name field is used instead of the list.
    if (defaultStyle == "none") {
        std::string name;
        nk::get_param("style_file_name", m_parameters, name);
        fs::path path = fs::u8path(name);
        // A missing name that ends in ".style" is tried beside the model, then among the installed
        // styles. When neither exists, the name is returned as given.
        if (!pathExists(path) && endsWithStyle(name)) {
            std::string folder;
            const fs::path modelFolder = hostView().modelFolder(folder) ? fs::u8path(folder) : fs::path();
            const fs::path besideModel = modelFolder / path;
            const fs::path installed = fs::u8path(getInstalledStylesPath()) / path;
            if (pathExists(besideModel))
                path = besideModel;
            else if (pathExists(installed))
                path = installed;
        }
        return path;
    }
    fs::path folder;
    getSUStylesFolder(folder);
    std::string text = folder.u8string();
    // Listed values already start with '/', so a separator is added only for other values.
    if (!defaultStyle.empty() && defaultStyle.front() != '/')
        text += "/";
    text += defaultStyle;
    return fs::u8path(text);
}

int LayerImageStyle::process(std::shared_ptr<Image>& image, int step)
{
    m_error.clear();
    // Only a first step asks for a style, and always afresh: the file left
    // from an earlier run must not make the request look unchanged.
    m_styleFile.clear();
    if (!image)
        Layer::initImageFromViewport(image, false, false, false);

    // Later steps read the view with the style applied. The layer image is only blended, so
    // combineTransient may leave it part-way.
    if (step != 0) {
        std::shared_ptr<Image> capture;
        initImageFromViewport(capture);
        if (capture && capture->isOk())
            return combineTransient(image, capture);
        m_error = layerText("Unable to get style");
        return 2;
    }

    std::string defaultStyle;
    nk::get_param("default_style", m_parameters, defaultStyle);
    const fs::path path = resolveStylePath();
    // A "default_style" names one of the listed styles, never a path of its own.
    const bool allowed = defaultStyle == "none" || isListedStyle(defaultStyle);
    const std::string text = path.u8string();
    // The path must exist and end in ".style". Returning 3 keeps the run going to the capture
    // step.
    if (allowed && pathExists(path) && endsWithStyle(text)) {
        m_styleFile = path.string();
        return 3;
    }
    // The error names the resolved path, or says no style is defined when that path is empty.
    if (!text.empty())
        m_error = layerText("Unable to open") + " \"" + text + "\"";
    else
        m_error = layerText("No style defined");
    return 2;
}

}  // namespace inkwave
