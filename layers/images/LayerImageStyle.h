#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "layers/images/LayerImage.h"

namespace inkwave {

// The model drawn by the host in another host style, with chosen display
// options, blended over the picture. Step 0 asks the host for the style,
// step 1 captures the redrawn view.
class LayerImageStyle : public LayerImage {
public:
    typedef std::vector<std::pair<std::string, std::string>> Choices;

    explicit LayerImageStyle(int id);
    ~LayerImageStyle();

    int process(std::shared_ptr<Image>& image, int step) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;
    bool keepAfter() const override;
    int getRequiredSteps() const override { return 2; }

    // A display option of the parameters read as bool; false when missing or
    // not a number.
    bool getDisplayOption(const std::string& key) const;

    // The host's Styles folder; `folder` is left as it was when the host
    // gives no resource path.
    static void getSUStylesFolder(std::filesystem::path& folder);
    // Appends (display text, value) for every ".style" file under `folder`,
    // the value being the path relative to `root`, beginning with "/".
    static void getFolderStyles(const std::filesystem::path& root, const std::filesystem::path& folder,
                                Choices& choices);

private:
    static void walkStyles(const std::string& root, const std::filesystem::path& folder, Choices& choices,
                           int depth);
    // Whether `value` is one of the installed styles offered for "default_style".
    bool isListedStyle(const std::string& value);
    // The path the layer's settings name, before checking it exists.
    std::filesystem::path resolveStylePath();

    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
