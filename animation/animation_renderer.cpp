#include "animation/animation_renderer.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "animation/AnimationProgressFrame.h"
#include "animation/animation_renderer_encoder.h"
#include "animation/stored_value.h"
#include "engine/HostApp.h"
#include "engine/Image.h"
#include "engine/PngWriter.h"
#include "foundation/AtomicFileWriter.h"

namespace fs = std::filesystem;

namespace inkwave {

namespace {

struct BitrateEntry {
    const char* label;
    int bitsPerSecond;
};

// The renderer's own table (the same entries as g_bitrates); 0: PNG files.
const BitrateEntry kBitrates[] = {
    {"Very Low (350 kbps)", 350000}, {"Low (5 Mbps)", 5000000},         {"Medium (10 Mbps)", 10000000},
    {"High (40 Mbps)", 40000000},    {"Very High (80 Mbps)", 80000000}, {"Uncompressed", 0},
};
const int kUnknownBitrate = 400000;

// The frame rates the dialog offers; a project may carry anything.
const int kMinFrameRate = 25;
const int kMaxFrameRate = 60;
const int kDefaultFrameRate = 25;
// Larger sides than this no encoder of the writer opens.
const int kMaxVideoSide = 4096;
static_assert(kMaxVideoSide % 2 == 0, "an even side rounded up stays within the limit");
// The largest output the processor makes; a picture sequence has no codec
// limit.
const int kMaxSide = 16000;

const int kPreviewHeight = 256;

int storedInt(const ParameterMap& params, const std::string& key, int fallback)
{
    return storedValueOr(params, key, fallback);
}

std::string storedString(const ParameterMap& params, const std::string& key)
{
    return storedValueOr(params, key, std::string());
}

void log(const std::string& line) { hostApp().log(line); }

// OK-only message box, no parent, centred; logged when there is no toolkit.
void message(const char* text, const char* caption, const wxString& extra = wxString())
{
    const wxString shown = wxGetTranslation(text) + extra;
    if (!wxTheApp) {
        log(std::string(caption) + ": " + std::string(shown.utf8_str()));
        return;
    }
    wxMessageBox(shown, wxGetTranslation(caption), wxOK | wxCENTRE, nullptr);
}

bool askYesNo(const char* text, const char* caption)
{
    if (!wxTheApp) return false;
    return wxMessageBox(wxGetTranslation(text), wxGetTranslation(caption), wxYES_NO | wxCENTRE, nullptr) == wxYES;
}

int evenSide(int side) { return std::clamp(side + side % 2, 2, kMaxSide); }

const char* const kUnableToEncode = wxTRANSLATE("Unable to encode video.");

}  // namespace

animation_renderer_t::animation_renderer_t(wxWindow* parent)
    : m_state(StateIdle), m_progressFrame(nullptr), m_startTime(0.0f), m_endTime(0.0f),
      m_frameIndex(0), m_progress(0), m_encoder(std::make_shared<animation_renderer_encoder_t>())
{
    // The animation windows open their pictures relative to the extension.
    const std::string extensionFolder = hostApp().extensionFolder();
    if (!extensionFolder.empty()) {
        std::error_code ec;
        fs::current_path(fs::u8path(extensionFolder), ec);
    }
    if (wxTheApp) m_progressFrame = new AnimationProgressFrame(parent, [this]() { stop(); });
}

animation_renderer_t::~animation_renderer_t()
{
    // The toolkit destroys the window with its parent; it must not call back
    // into a renderer that is gone.
    if (m_progressFrame) m_progressFrame->setStopCallback(nullptr);
    m_image.reset();
    m_params.clear();
    m_encoder.reset();  // finishes an output that is still open
}

int animation_renderer_t::lastFrameIndex(float startTime, float endTime, int fps)
{
    const float step = 1.0f / static_cast<float>(fps);
    const float frames = (endTime - startTime) / step;
    // A span the host answered badly must not turn into a negative count or
    // an overflowing one.
    if (!(frames > 0.0f)) return 0;
    if (frames >= 2147483520.0f) return 2147483520;
    return static_cast<int>(frames);
}

float animation_renderer_t::frameTime(float startTime, float endTime, int fps, int index)
{
    if (index == lastFrameIndex(startTime, endTime, fps)) return endTime;
    const float step = 1.0f / static_cast<float>(fps);
    return startTime + step * static_cast<float>(index);
}

int animation_renderer_t::frameRate(const ParameterMap& params)
{
    return std::clamp(storedInt(params, "animation_frame_rate", kDefaultFrameRate), kMinFrameRate, kMaxFrameRate);
}

std::string animation_renderer_t::sequenceFile(const std::string& output, int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "/image%06i.png", index);
    return output + "_images" + name;
}

void animation_renderer_t::videoFrameSize(int& width, int& height)
{
    const int longest = std::max({width, height, 1});
    if (longest > kMaxVideoSide) {
        const double factor = static_cast<double>(kMaxVideoSide) / longest;
        width = static_cast<int>(width * factor + 0.5);
        height = static_cast<int>(height * factor + 0.5);
    }
    // Both sides are within the limit now, and the limit is even: made even
    // upwards they stay within it.
    width = evenSide(width);
    height = evenSide(height);
}

int animation_renderer_t::getBitrate() const { return bitrateFor(m_params); }

int animation_renderer_t::bitrateFor(const ParameterMap& params)
{
    const std::string name = storedString(params, "animation_file_name");
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0) return 0;
    const int index = storedInt(params, "animation_bitrate", 0);
    if (index < 0 || index >= static_cast<int>(sizeof kBitrates / sizeof kBitrates[0])) return kUnknownBitrate;
    return kBitrates[index].bitsPerSecond;
}

bool animation_renderer_t::running() const { return m_state >= StateShowFrame && m_state <= StateFrameReady; }

bool animation_renderer_t::refuseWhileRunning()
{
    if (!running()) return false;
    const char* const text = wxTRANSLATE("An animation is already being exported. Cancel it in its progress window "
                                         "before starting another one.");
    if (!m_progressFrame || !wxTheApp) {
        message(text, wxTRANSLATE("Warning"));
        return true;
    }
    m_progressFrame->Show(true);
    m_progressFrame->Raise();
    // The progress window stays on top of every other window, so a message
    // without an owner can open underneath it, out of sight, with the export
    // waiting on it. Owned by the progress window, the message is kept above
    // it (and centred on it), beside the Cancel button it speaks of.
    wxMessageDialog box(m_progressFrame, wxGetTranslation(text), wxGetTranslation("Warning"), wxOK | wxCENTRE);
    box.ShowModal();
    return true;
}

void animation_renderer_t::render(const ParameterMap& params, int width, int height)
{
    // Starting over a run would cut its output short without a word.
    if (refuseWhileRunning()) return;
    const int pageCount = hostApp().sceneCount();
    const double slideshowTime = hostApp().slideshowTime();
    if (!(slideshowTime > 0.0)) {
        message(wxTRANSLATE("There are no scenes in animation. Please make sure to have at least one with "
                            "\"include in animation\" option on."),
                wxTRANSLATE("Error"));
        return;
    }
    if (&params != &m_params) m_params = params;

    // A key that is missing or of another type counts as no selection.
    const int startScene = storedInt(m_params, "animation_start_scene", -1);
    const int endScene = storedInt(m_params, "animation_end_scene", -1);
    if (startScene < 0 || startScene >= pageCount) {
        message(wxTRANSLATE("Please select a start scene."), wxTRANSLATE("Error"));
        return;
    }
    if (endScene < 0 || endScene >= pageCount) {
        message(wxTRANSLATE("Please select an end scene."), wxTRANSLATE("Error"));
        return;
    }
    if (startScene >= endScene) {
        message(wxTRANSLATE("Start scene must be before end scene."), wxTRANSLATE("Error"));
        return;
    }
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
    if (width % 2 || height % 2) {
        width = evenSide(width);
        height = evenSide(height);
        message(wxTRANSLATE("Resolution must be multiple of 2. It has been automatically set to"),
                wxTRANSLATE("Warning"), wxString::Format(" %ix%i", width, height));
    }
    start(width, height);
}

void animation_renderer_t::start(int width, int height)
{
    const int startScene = storedInt(m_params, "animation_start_scene", 0);
    const int endScene = storedInt(m_params, "animation_end_scene", 0);
    const int fps = frameRate(m_params);
    const std::string output = storedString(m_params, "animation_file_name");
    const int bitrate = getBitrate();

    if (bitrate != 0) {
        // What no save writes (a pipe, a device, a folder, a write-protected
        // file) is refused before the question whether to overwrite it.
        if (const std::string refused = nk::AtomicFileWriter::refusal(fs::u8path(output)); !refused.empty()) {
            log("Animation not started: " + refused);
            message(kUnableToEncode, wxTRANSLATE("Error"));
            return;
        }
        std::error_code ec;
        if (fs::exists(fs::symlink_status(fs::u8path(output), ec)) &&
            !askYesNo(wxTRANSLATE("Do you want to overwrite selected video file?"), wxTRANSLATE("Warning")))
            return;
        int videoWidth = width, videoHeight = height;
        videoFrameSize(videoWidth, videoHeight);
        if (videoWidth != width || videoHeight != height)
            log("Animation frames of " + std::to_string(width) + "x" + std::to_string(height) + " are written as " +
                std::to_string(videoWidth) + "x" + std::to_string(videoHeight) + " (the video size limit)");
        if (!m_encoder->start(output, videoWidth, videoHeight, fps, bitrate)) {
            log("Animation not started: " + m_encoder->lastError());
            message(kUnableToEncode, wxTRANSLATE("Error"));
            return;
        }
    }

    {
        char extra[96];
        std::snprintf(extra, sizeof extra, "%ix%i %ifps %ibps", width, height, fps, bitrate);
        hostApp().usageEvent("render_animation", extra);
    }

    m_state = StateShowFrame;
    m_startTime = hostApp().sceneTime(startScene, false);
    m_endTime = hostApp().sceneTime(endScene, true);
    m_frameIndex = 0;
    m_progress = 0;
    m_image.reset();

    if (m_progressFrame && !m_progressFrame->IsShown()) {
        m_progressFrame->updateProgress(0.0f, wxGetTranslation("Starting animation"));
        m_progressFrame->updatePreview(static_cast<int>(width * 256.0f / height), kPreviewHeight);
        m_progressFrame->Show(true);
    }
}

void animation_renderer_t::doWork()
{
    try {
        if (m_state < StateShowFrame || m_state > StateStopping) return;
        const int fps = frameRate(m_params);
        const int last = lastFrameIndex(m_startTime, m_endTime, fps);
        switch (m_state) {
        case StateShowFrame: {
            hostApp().showSceneTime(frameTime(m_startTime, m_endTime, fps, m_frameIndex));
            m_state = StateFrameShown;
            break;
        }
        case StateFrameShown:
            m_progress = 0;
            m_state = StateRendering;
            break;
        case StateRendering:
            showProgress((static_cast<float>(m_progress) / 100.0f + static_cast<float>(m_frameIndex)) /
                             static_cast<float>(last + 1) * 100.0f,
                         wxTRANSLATE("Generating animation"));
            break;
        case StateFrameReady: {
            std::string reason;
            const bool written = writeFrame(reason);
            m_image.reset();
            if (!written) {
                failRun(reason);
            } else if (m_frameIndex < last) {
                ++m_frameIndex;
                m_state = StateShowFrame;
            } else {
                finishRun(true);
            }
            break;
        }
        case StateStopping:
            finishRun(false);
            break;
        }
    } catch (const std::exception& e) {
        log(std::string("Animation stopped: ") + e.what());
        finishRun(false);
    } catch (...) {
        log("Animation stopped");
        finishRun(false);
    }
}

bool animation_renderer_t::writeFrame(std::string& reason)
{
    wxImage picture;
    if (m_image) m_image->createImage(picture, 0, 0);
    if (!picture.IsOk() || picture.GetWidth() <= 0 || picture.GetHeight() <= 0) {
        log("Animation frame " + std::to_string(m_frameIndex) + " has no picture; skipped");
        return true;
    }
    const bool video = getBitrate() != 0;
    // A video takes its frames at the size it was opened with (one factor
    // for both sides); a picture sequence at the picture's own, made even.
    const int width = video ? m_encoder->width() : evenSide(picture.GetWidth());
    const int height = video ? m_encoder->height() : evenSide(picture.GetHeight());
    if (width != picture.GetWidth() || height != picture.GetHeight())
        picture.Rescale(width, height, wxIMAGE_QUALITY_NORMAL);
    // The processor's rows run bottom up.
    picture = picture.Mirror(false);

    if (m_progressFrame) {
        wxImage preview = picture.Scale(static_cast<int>(width * 256.0f / height), kPreviewHeight,
                                        wxIMAGE_QUALITY_NORMAL);
        if (preview.HasAlpha()) preview.ClearAlpha();
        m_progressFrame->updatePreview(wxBitmap(preview));
    }

    if (video) {
        if (m_encoder->encodeImage(picture.GetData(), width, height)) return true;
        reason = m_encoder->lastError();
        return false;
    }
    const std::string output = storedString(m_params, "animation_file_name");
    const std::string file = sequenceFile(output, m_frameIndex);
    std::error_code ec;
    // The process's umask decides the folder's permissions.
    fs::create_directories(fs::u8path(output + "_images"), ec);
    setFastPngOptions(picture);
    return savePngFile(picture, file, reason);
}

void animation_renderer_t::finishRun(bool completed)
{
    if (m_progressFrame && m_progressFrame->IsShown()) m_progressFrame->Show(false);
    const bool closed = m_encoder->stop();
    m_image.reset();
    m_state = StateIdle;
    if (!closed) {
        log("Animation stopped: " + m_encoder->lastError());
        if (completed) message(kUnableToEncode, wxTRANSLATE("Error"));
        return;
    }
    if (completed) openOutputFolder();
}

void animation_renderer_t::failRun(const std::string& reason)
{
    log("Animation stopped at frame " + std::to_string(m_frameIndex) + ": " + reason);
    // A video keeps the file that was there before; the folder of a failed
    // run is not shown.
    finishRun(false);
    message(kUnableToEncode, wxTRANSLATE("Error"));
}

// Shows the folder of the output through the host.
void animation_renderer_t::openOutputFolder()
{
    const std::string output = storedString(m_params, "animation_file_name");
    if (output.empty()) return;
    hostApp().openFolder(fs::absolute(fs::u8path(output)).parent_path().u8string());
}

void animation_renderer_t::stop()
{
    m_state = StateStopping;
    if (m_progressFrame && m_progressFrame->IsShown()) m_progressFrame->Show(false);
    // Finished now: the tool may never tick again (deactivated, quitting).
    if (!m_encoder->stop()) log("Animation stopped: " + m_encoder->lastError());
}

void animation_renderer_t::setImage(std::shared_ptr<Image> image) { m_image = std::move(image); }

bool animation_renderer_t::renderingProgress(int percent)
{
    if (m_state == StateRendering) {
        m_progress = percent;
        if (percent >= 100) m_state = StateFrameReady;
    }
    return true;
}

void animation_renderer_t::showProgress(float percent, const char* text)
{
    if (m_progressFrame) m_progressFrame->updateProgress(percent, wxGetTranslation(text));
}

}  // namespace inkwave
