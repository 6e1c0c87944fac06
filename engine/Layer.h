#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Image.h"
#include "foundation/ParameterMap.h"

namespace inkwave {

// Result of one process step.
typedef int ProcessResult;
constexpr ProcessResult ProcessDone = 1;        // finished; the next layer may run
constexpr ProcessResult ProcessError = 2;       // failed; the message is in m_error
constexpr ProcessResult ProcessNotFinished = 3; // asked the host for a change; call again

// Base of every layer of the stack. A layer is created by the stack's factory
// as its concrete class and owned through shared pointers; a parent holds its
// children, a child refers back to its parent weakly.
class Layer : public std::enable_shared_from_this<Layer> {
public:
    explicit Layer(int id);
    virtual ~Layer();

    // The layer's work on the working image; `step` counts the calls of this
    // layer within one run (0 first, one more after each NotFinished).
    virtual ProcessResult process(std::shared_ptr<Image>& image, int step) = 0;
    // Layers taking several progress steps override this one to report how
    // many the call completed.
    virtual ProcessResult process(std::shared_ptr<Image>& image, int step, int& stepsDone);
    // A picture to show while the layer is still processing.
    virtual std::shared_ptr<Image> getProcessingImage() const;
    virtual std::vector<ParameterMap>& getParameterDescriptors();
    // True makes the stack hang the layer under the nearest preceding layer
    // that can have children.
    virtual bool affectPreviousOnly() const;
    virtual bool canHaveChildren() const;
    virtual bool isMask() const;
    // True keeps the host state this layer selected as the one restored after the run.
    virtual bool keepAfter() const;
    virtual int getRequiredSteps() const;
    // Whether changing to newParameters needs the layer's own image made
    // again (false: only its blending changes).
    virtual bool fullProcess(const ParameterMap& newParameters);
    // Whether the layer's picture depends on the parameter; the name only
    // labels the layer in the editor's list.
    virtual bool readsParameter(const std::string& key) const;
    // True when newParameters differ from the current ones and every
    // difference lies in parameters the picture does not read.
    bool onlyUnreadParametersChange(const ParameterMap& newParameters);
    // Whether the layer reads the viewport depth lent to it: the processor
    // reads the depth buffers only for stacks that do.
    virtual bool usesDepth() const;
    // Whether it reads the depth as bytes too (no shipped layer does): a
    // second read-back of the whole view that only such stacks pay for.
    virtual bool usesDepthBytes() const;
    // The picture file a run of the layer reads (as its parameters name it;
    // empty for none): read ahead when a run starts.
    virtual std::string pictureFile() const;
    // Whether that picture is cut to the render's aspect before it is scaled.
    virtual bool pictureCropped() const;
    // A picture the host renders for the layer in the background (the
    // ambient-occlusion add-on), reported on by renderer id: whether one is
    // awaited, forgetting it, and a progress report (0 to 1) that answers
    // whether the render is still wanted.
    virtual bool hostRenderRunning() const;
    virtual void stopHostRender();
    virtual bool hostRenderProgress(int rendererId, float progress);
    // The layer awaiting the host's render of that id; null when none.
    static Layer* hostRenderLayer(int rendererId);

    // One step through the result cache: an unchanged layer hands back a copy
    // of its last result without running.
    // keepResult false: a result is not kept as the cache (a batch run at
    // its own size would keep a full picture per layer that no later run
    // reads); a cache kept before still serves.
    ProcessResult processCached(std::shared_ptr<Image>& image, int step, int& stepsDone, bool keepResult = true);
    bool getCache(std::shared_ptr<Image>& image) const;
    void setCache(std::shared_ptr<Image>& image);
    void clearCache();

    const ParameterMap& getParameters() const { return m_parameters; }
    void setParameters(const ParameterMap& parameters) { m_parameters = parameters; }
    // The user's name for the layer, else the catalogue name of its type.
    const std::string& getName() const;
    bool visible() const;

    void addChild(const std::shared_ptr<Layer>& child);
    void removeChild(const std::shared_ptr<Layer>& child);
    bool moveChildUp(const std::shared_ptr<Layer>& child);
    bool moveChildDown(const std::shared_ptr<Layer>& child);

    // A size stored in thousandths of the image's larger side, in pixels.
    static float getRelativeDimension(const std::string& key, const ParameterMap& parameters,
                                      std::shared_ptr<Image>& image, float fallback);
    // The same rounded to whole pixels (an exact half rounds down).
    static int getRelativeDimension(const std::string& key, const ParameterMap& parameters,
                                    std::shared_ptr<Image>& image, int fallback);

    // The layer's record in the project stream.
    void save(std::ostream& out) const;
    // Reads a record into this layer: id, type code and parameters (merged
    // over the current ones). False when the data ends inside the record.
    // Exceptions of the map encoding reach the caller.
    bool load(std::istream& in);
    // Run-time value types that the encoding cannot store, to their stored
    // forms and back (top-level entries only).
    static void convertParametersToSave(ParameterMap& parameters);
    static void convertLoadedParameters(ParameterMap& parameters);

    // Viewport capture and depth.
    static void setScreenSizeGL(int width, int height) {
        m_iGLWidth = width;
        m_iGLHeight = height;
    }
    static void getScreenSizeGL(int& width, int& height);
    static void getScreenSize(int& width, int& height);
    static void initImageFromViewport(std::shared_ptr<Image>& image, bool alphaFromDepth, bool invert,
                                      bool smooth, int width, int height, float* depth);
    static unsigned char* getMaskViewportDepth(bool invert, bool smooth, float* depth, int width,
                                               int height);
    // The same mask in a plane of the buffer pool (one byte a pixel), or
    // into the caller's width x height bytes.
    static std::shared_ptr<Image> getMaskViewportDepthPlane(bool invert, bool smooth, float* depth, int width,
                                                            int height);
    static bool fillMaskViewportDepth(bool invert, bool smooth, float* depth, int width, int height,
                                      unsigned char* mask);
    static unsigned char* createViewportDepth(int width, int height);
    static float* createViewportDepthFloat(int width, int height);
    // The same reads into the caller's width x height values.
    static bool readViewportDepth(int width, int height, unsigned char* out);
    static bool readViewportDepthFloat(int width, int height, float* out);
    // Whether the two calls above could read a width x height depth now,
    // without reading it.
    static bool viewportDepthReadable(int width, int height);
    // A picture file (looked up as given, beside the model, then among the
    // installed pictures) at width x height, with alpha folded in; an empty
    // image when none can be read.
    static void initImageFromFile(const std::string& file, int width, int height, unsigned char* alpha,
                                  bool crop, std::shared_ptr<Image>& image);
    // The same without an alpha of the caller, shared with the picture cache
    // (read only, no copy); null when none can be read.
    static std::shared_ptr<const Image> sharedPictureFromFile(const std::string& file, int width, int height,
                                                              bool crop);
    // Starts reading the picture ahead (PictureCache::prefetch) from the
    // first place of those above where a file of that name exists, for a
    // render of width x height (cut to its aspect first with crop).
    static void prefetchPictureFile(const std::string& file, int width, int height, bool crop);

    void setCustomViewportSize(int width, int height) {
        m_iCustomWidth = width;
        m_iCustomHeight = height;
    }
    void setViewportDepth(unsigned char* depth, float* depthFloat, float nearPlane, float farPlane) {
        m_pViewportDepth = depth;
        m_pViewportDepthFloat = depthFloat;
        m_fNear = nearPlane;
        m_fFar = farPlane;
    }
    unsigned char* getViewportDepth() const { return m_pViewportDepth; }
    float* getViewportDepthFloat() const { return m_pViewportDepthFloat; }
    void initImageFromViewport(std::shared_ptr<Image>& image, bool alphaFromDepth, bool invert,
                               bool smooth) const;
    unsigned char* getMaskViewportDepth(bool invert, bool smooth) const;
    std::shared_ptr<Image> getMaskViewportDepthPlane(bool invert, bool smooth) const;

    std::vector<std::shared_ptr<Layer>> m_children;
    std::weak_ptr<Layer> m_parent;
    ParameterMap m_parameters;
    int m_iID;
    int m_iType;
    int m_iCustomWidth;
    int m_iCustomHeight;
    unsigned char* m_pViewportDepth;  // lent for one processing call
    float* m_pViewportDepthFloat;     // lent for one processing call
    float m_fNear;
    float m_fFar;
    std::string m_error;
    float m_fFrameTime;
    int m_iStyle;
    std::string m_styleFile;
    mutable std::string m_name;
    std::shared_ptr<Image> m_cache;
    std::shared_ptr<Image> m_spareCache;  // a cleared result's pixels, kept for the next one
    bool m_bBlendOnly;

    static std::vector<ParameterMap> m_parameterDescriptors;
    static int m_iParamDescriptorsWidth;
    static int m_iParamDescriptorsSliderWidth;
    static int m_iGLWidth;
    static int m_iGLHeight;
    // The layers awaiting a render of the host, by renderer id.
    static std::map<int, Layer*> m_hostRenders;
};

}  // namespace inkwave
