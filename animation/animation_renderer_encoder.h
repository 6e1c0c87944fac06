// Video writer of an animation export: one video stream, no audio, written
// with libavformat/libavcodec. Only the containers and encoders of its own
// table are offered; the container follows the file name's extension.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct AVFormatContext;

namespace nk {
class AtomicFileWriter;
}

class animation_renderer_encoder_t {
public:
    animation_renderer_encoder_t();
    // Finishes an output that is still open, so that it stays playable.
    ~animation_renderer_encoder_t();

    animation_renderer_encoder_t(const animation_renderer_encoder_t&) = delete;
    animation_renderer_encoder_t& operator=(const animation_renderer_encoder_t&) = delete;

    // Opens `fileName` (UTF-8); false when an output is already open or on
    // any failure (nothing stays open then). The video is written as every
    // save is: into a temporary beside the file, which takes the file's
    // place at stop(); a pipe, a device, a folder or a write-protected file
    // is refused at once, without waiting on it.
    bool start(const std::string& fileName, int width, int height, int fps, int bitrate);
    // Adds one frame of packed RGB (3 bytes a pixel, top row first). An even
    // size other than the output's is scaled to it; an odd size is refused.
    bool encodeImage(const unsigned char* rgb, int width, int height);
    // Loads a picture file (UTF-8 name) and encodes it when its size is the
    // output's.
    bool encodeImage(const std::string& fileName);
    // Drains the encoder, writes the trailer, closes and puts the video in
    // the file's place; true also when nothing is open. False when any of
    // that could not be written: the output is closed all the same and the
    // file stays as it was before start().
    bool stop();
    // Why the last call that failed failed ("Error while writing video
    // frame: No space left on device" ...); empty after a success of start.
    const std::string& lastError() const { return m_lastError; }

    bool isOpen() const { return m_output != nullptr; }
    int width() const;
    int height() const;

    // The container and encoder a file name gets ("mov" and "mpeg4" ...).
    static bool formatFor(const std::string& fileName, std::string& container, std::string& encoder);

    static bool m_bEncodersInited;

private:
    struct OutputStream;

    bool encodeFrame(bool flush);
    bool fail(const std::string& what, int code = 0);

    AVFormatContext* m_output;
    std::unique_ptr<nk::AtomicFileWriter> m_file;  // what the output's I/O context writes to
    std::string m_lastError;
    std::unique_ptr<OutputStream> m_stream;
};
