#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/HostView.h"
#include "layers/images/LayerImage.h"

namespace inkwave {

// An ambient-occlusion rendering of the model, made by the Umbrafold add-on
// through the host view and blended over the picture. The add-on renders
// into a temporary file and reports its progress by renderer id; the layer
// answers "not finished" until the report of completion, then loads the file
// and keeps the picture so that a blend-only change blends it again without
// a new render.
class LayerImageUmbrafold : public LayerImage {
public:
    explicit LayerImageUmbrafold(int id);
    ~LayerImageUmbrafold();

    // Not used for this layer: answers 2.
    int process(std::shared_ptr<Image>& image, int step) override;
    // The render protocol; stepsDone receives the progress steps this call completed.
    int process(std::shared_ptr<Image>& image, int step, int& stepsDone) override;
    std::vector<ParameterMap>& getParameterDescriptors() override;
    int getRequiredSteps() const override { return 30; }

    // Forgets the render in progress; the add-on learns at its next report.
    void stopRendering();
    bool hostRenderRunning() const override { return m_iRendererID != -1; }
    void stopHostRender() override { stopRendering(); }
    bool hostRenderProgress(int rendererId, float progress) override { return progressCallback(progress, rendererId); }

    // The installed edition: 2 Ex, 1 Pro, 0 Lite, -1 none. On success the
    // edition's module name is left in moduleName and the add-on has been
    // handed the client name. `flag` is not used.
    static int umbrafoldVersionInstalled(std::string& moduleName, bool* flag = nullptr);
    static bool umbrafoldInstalled();
    // The layer that started the render of that id, null when none.
    static LayerImageUmbrafold* getLayer(int rendererId);

    // Records a progress report (0..1) of a render; answers whether the
    // render is still wanted.
    bool progressCallback(float progress, int rendererId);
    bool progressCallback(int rendererId, float progress) { return progressCallback(progress, rendererId); }

    int m_iStepsReached;
    int m_iLastStepsReached;
    std::string m_outputFileName;
    int m_iRendererID;
    std::shared_ptr<Image> m_renderedImage;

    static int m_iNextRendererID;

private:
    int startRender(std::shared_ptr<Image>& image, int& stepsDone);
    int poll(std::shared_ptr<Image>& image, int& stepsDone);
    // Gathers the settings of a render; false with m_error set when the
    // preset needs a newer add-on.
    bool makeOptions(const std::string& moduleName, int edition, const Image& image, AORenderOptions& options);
    void removeOutputFile();

    static std::vector<ParameterMap> m_parameterDescriptors;
};

}  // namespace inkwave
