/*
 * Writes a video file with ffmpeg from RGB pictures. start picks a container and its encoder from
 * the file's extension, opens the codec and sends the container's output through an
 * nk::AtomicFileWriter by way of a custom I/O context. encodeImage turns each picture into planar
 * 4:2:0, directly or through a cached scaler when the size differs, and encodes it with the next
 * frame number as its timestamp. stop drains the encoder, writes the trailer, flushes and commits
 * the file. Calls go start, any number of encodeImage, then stop, which the destructor also calls.
 * Each failure leaves its reason in m_lastError through fail.
 */
#include "animation/animation_renderer_encoder.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <wx/image.h>
#include <wx/log.h>

#include "foundation/AtomicFileWriter.h"
#include "foundation/YuvConversion.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

// Shared by all instances: the format and codec lookups for g_containers are done once, on the
// first start that gets past the argument checks.
bool animation_renderer_encoder_t::m_bEncodersInited = false;

namespace {

// The containers offered, in the order that decides between two claiming the
// same extension, each with the encoder of its default video codec.
struct Container {
    const char* name;
    const char* extensions;  // comma separated, lower case
    const char* encoder;
    const AVOutputFormat* format;
    const AVCodec* codec;
};

Container g_containers[] = {
    {"avi", "avi", "mpeg4", nullptr, nullptr},
    {"mpeg", "mpg,mpeg", "mpeg1video", nullptr, nullptr},
    {"vcd", "", "mpeg1video", nullptr, nullptr},
    {"mpeg1video", "mpg,mpeg,m1v", "mpeg1video", nullptr, nullptr},
    {"dvd", "dvd", "mpeg2video", nullptr, nullptr},
    {"svcd", "vob", "mpeg2video", nullptr, nullptr},
    {"mpeg2video", "m2v", "mpeg2video", nullptr, nullptr},
    {"vob", "vob", "mpeg2video", nullptr, nullptr},
    {"flv", "flv", "flv", nullptr, nullptr},
    {"mov", "mov", "mpeg4", nullptr, nullptr},
};
// Used when no entry claims the extension: "clip.mkv" or "clip" with no extension is written as
// "mpeg".
const char* const kFallbackContainer = "mpeg";

void registerEncoders()
{
    if (animation_renderer_encoder_t::m_bEncodersInited) return;
    for (Container& c : g_containers) {
        // Either lookup may find nothing. start then refuses the container (null format) or throws
        // "Could not find encoder" (null codec).
        c.format = av_guess_format(c.name, nullptr, nullptr);
        c.codec = avcodec_find_encoder_by_name(c.encoder);
    }
    animation_renderer_encoder_t::m_bEncodersInited = true;
}

std::string lowerExtension(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of("/\\");
    const size_t dot = fileName.find_last_of('.');
    // A dot before the last slash belongs to a folder, so "out.d/clip" has no extension.
    // "clip.MOV" gives "mov", and "clip." gives an empty string.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string ext = fileName.substr(dot + 1);
    for (char& ch : ext)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return ext;
}

// Exact match against each comma-separated entry. For "mpg,mpeg,m1v" and "mpeg", "mpg" fails, from
// moves to 4, and "mpeg" matches. An empty extension or an empty list never matches.
bool claims(const Container& c, const std::string& ext)
{
    if (ext.empty()) return false;
    std::string list = c.extensions;
    size_t from = 0;
    while (from <= list.size()) {
        const size_t comma = list.find(',', from);
        const std::string one = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (one == ext) return true;
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return false;
}

// Returns null only if no entry is named kFallbackContainer.
const Container* containerFor(const std::string& fileName)
{
    const std::string ext = lowerExtension(fileName);
    for (const Container& c : g_containers)
        if (claims(c, ext)) return &c;
    for (const Container& c : g_containers)
        if (std::string(c.name) == kFallbackContainer) return &c;
    return nullptr;
}

// The output's I/O goes to the replacement file: ffmpeg's own file protocol
// would open the target itself, and wait for ever on a pipe.
constexpr int kIoBufferSize = 1 << 16;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int writeToFile(void* file, const uint8_t* data, int size)
#else
int writeToFile(void* file, uint8_t* data, int size)
#endif
{
    // The write callback answers the full size on success and AVERROR(EIO) when the file refuses
    // the data, so a full disk surfaces in the muxer's error flag.
    if (size < 0) return AVERROR(EINVAL);
    return static_cast<nk::AtomicFileWriter*>(file)->write(data, static_cast<std::size_t>(size)) ? size : AVERROR(EIO);
}

// mov and avi go back to fill in sizes and indexes.
int64_t seekInFile(void* file, int64_t offset, int whence)
{
    auto* out = static_cast<nk::AtomicFileWriter*>(file);
    // AVSEEK_FORCE is only a hint and is dropped before the origin is checked.
    whence &= ~AVSEEK_FORCE;
    // AVSEEK_SIZE asks for the file's length without moving: the current position is remembered,
    // the end is found, and the old position is restored.
    if (whence == AVSEEK_SIZE) {
        const int64_t here = out->seek(0, SEEK_CUR);
        const int64_t size = out->seek(0, SEEK_END);
        if (here < 0 || size < 0 || out->seek(here, SEEK_SET) < 0) return AVERROR(EIO);
        return size;
    }
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
    const int64_t at = out->seek(offset, whence);
    return at < 0 ? AVERROR(EIO) : at;
}

// Frees an I/O context made by openIo, with its buffer.
void closeIo(AVIOContext*& io)
{
    if (!io) return;
    // The buffer is freed through the context before the context itself goes.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

AVIOContext* openIo(nk::AtomicFileWriter& file)
{
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer) return nullptr;
    // A write-only context (flag 1, no read callback) whose opaque pointer is the file, so the
    // file must outlive the context. stop closes the context before resetting m_file.
    AVIOContext* io = avio_alloc_context(buffer, kIoBufferSize, 1, &file, nullptr, writeToFile, seekInFile);
    if (!io) av_free(buffer);
    return io;
}

}  // namespace

// State of the one video stream; nextFrame is the timestamp the next picture gets.
struct animation_renderer_encoder_t::OutputStream {
    AVStream* stream = nullptr;
    AVCodecContext* encoder = nullptr;
    int64_t nextFrame = 0;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;  // only for frames of another size

    // Frees everything and resets the fields, so a later start begins from a clean stream. It runs
    // after every failed start and every stop.
    void release()
    {
        avcodec_free_context(&encoder);
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        scaler = nullptr;
        stream = nullptr;
        nextFrame = 0;
    }
};

// A null m_output means no output is open.
animation_renderer_encoder_t::animation_renderer_encoder_t() : m_output(nullptr), m_stream(new OutputStream) {}

animation_renderer_encoder_t::~animation_renderer_encoder_t()
{
    stop();
    m_stream->release();
}

// Answers 0 before start and after stop, because release frees the encoder.
int animation_renderer_encoder_t::width() const { return m_stream->encoder ? m_stream->encoder->width : 0; }

int animation_renderer_encoder_t::height() const { return m_stream->encoder ? m_stream->encoder->height : 0; }

bool animation_renderer_encoder_t::formatFor(const std::string& fileName, std::string& container,
                                             std::string& encoder)
{
    const Container* c = containerFor(fileName);
    if (!c) return false;
    container = c->name;
    encoder = c->encoder;
    return true;
}

// Always returns false, so callers can return fail(...). A negative code appends a reason, taken
// from the file's own error when it has one, otherwise from ffmpeg's error text.
bool animation_renderer_encoder_t::fail(const std::string& what, int code)
{
    m_lastError = what;
    // A write that failed: the file says why ("No space left on device").
    if (code < 0 && m_file && !m_file->error().empty()) {
        m_lastError += ": " + m_file->error();
    } else if (code < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {0};
        av_strerror(code, text, sizeof text);
        m_lastError += std::string(": ") + text;
    }
    return false;
}

bool animation_renderer_encoder_t::start(const std::string& fileName, int width, int height, int fps, int bitrate)
{
    // One output per instance: stop must end the previous one first.
    if (m_output) return fail("An output is open");
    m_lastError.clear();
    // 4:2:0 needs even sizes; the rest would only fail deeper in the codec.
    if (width <= 0 || height <= 0 || (width & 1) || (height & 1) || fps <= 0 || bitrate < 0)
        return fail("Bad size, frame rate or bit rate");
    registerEncoders();

    const Container* container = containerFor(fileName);
    if (!container || !container->format) return fail("No container for the file name");
    AVFormatContext* output = nullptr;
    if (const int code = avformat_alloc_output_context2(&output, container->format, nullptr, fileName.c_str());
        code < 0 || !output)
        return fail("Could not make the output context", code);

    OutputStream& os = *m_stream;
    try {
        if (!container->codec) throw std::runtime_error("Could not find encoder");
        os.stream = avformat_new_stream(output, nullptr);
        if (!os.stream) throw std::runtime_error("Could not allocate stream");
        // The stream's id is its index, 0 for this only stream.
        os.stream->id = static_cast<int>(output->nb_streams) - 1;
        os.encoder = avcodec_alloc_context3(container->codec);
        if (!os.encoder) throw std::runtime_error("Could not alloc an encoding context");

        AVCodecContext* c = os.encoder;
        c->codec_id = container->codec->id;
        c->bit_rate = bitrate;
        c->width = width;
        c->height = height;
        // A time base of 1/fps makes each frame's timestamp its index: at 25 fps, frame 50 is
        // shown at 2 s.
        os.stream->time_base = AVRational{1, fps};
        c->time_base = os.stream->time_base;
        c->framerate = AVRational{fps, 1};
        // A key frame at least every 12 frames.
        c->gop_size = 12;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        if (c->codec_id == AV_CODEC_ID_MPEG1VIDEO) c->mb_decision = 2;
        if (output->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        if (avcodec_open2(c, container->codec, nullptr) < 0) throw std::runtime_error("Could not open video codec");

        os.frame = av_frame_alloc();
        if (!os.frame) throw std::runtime_error("Could not allocate video frame");
        os.frame->format = c->pix_fmt;
        os.frame->width = c->width;
        os.frame->height = c->height;
        if (av_frame_get_buffer(os.frame, 32) < 0) throw std::runtime_error("Could not allocate frame data");
        os.packet = av_packet_alloc();
        if (!os.packet) throw std::runtime_error("Could not allocate packet");

        // Copied after avcodec_open2, so the stream gets the parameters the opened encoder settled
        // on.
        if (avcodec_parameters_from_context(os.stream->codecpar, c) < 0)
            throw std::runtime_error("Could not copy the stream parameters");
    } catch (const std::exception& e) {
        // Nothing was written yet and m_output is still null, so freeing the stream state and the
        // context undoes everything.
        fail(e.what());
        os.release();
        avformat_free_context(output);
        return false;
    }

    // Into a temporary beside the file (or, where none can be made, the file
    // in place), with the same refusals as every save.
    int code = 0;
    // Formats flagged AVFMT_NOFILE get no file and no I/O context.
    if (!(output->oformat->flags & AVFMT_NOFILE)) {
        m_file = std::make_unique<nk::AtomicFileWriter>(std::filesystem::u8path(fileName));
        if (!m_file->isOpen()) {
            fail("Could not open the output file: " + m_file->error());
            code = AVERROR(EIO);
        } else if (!(output->pb = openIo(*m_file))) {
            code = AVERROR(ENOMEM);
            fail("Could not open the output file", code);
        } else {
            // Marks the I/O as the caller's, so libavformat leaves pb for closeIo to free.
            output->flags |= AVFMT_FLAG_CUSTOM_IO;
        }
    }
    if (code >= 0) {
        code = avformat_write_header(output, nullptr);
        if (code < 0) fail("Could not write the header", code);
    }
    // Any failure above undoes the whole start: stream state, I/O context, context and temporary
    // file.
    if (code < 0) {
        os.release();
        closeIo(output->pb);
        avformat_free_context(output);
        m_file.reset();  // the temporary goes; the file stays as it was
        return false;
    }
    os.nextFrame = 0;
    m_output = output;
    return true;
}

// rgb holds packed 3-byte pixels in rows of width*3 bytes, with even sides as for start.
bool animation_renderer_encoder_t::encodeImage(const unsigned char* rgb, int width, int height)
{
    if (!m_output) return fail("No output is open");
    if (!rgb || width <= 0 || height <= 0 || (width & 1) || (height & 1)) return fail("Bad frame size");
    OutputStream& os = *m_stream;
    AVCodecContext* c = os.encoder;
    // The encoder may still hold the last frame's planes.
    if (const int code = av_frame_make_writable(os.frame); code < 0) return fail("Could not reuse the frame", code);

    // Same size as the output: a direct conversion without the scaler.
    if (width == c->width && height == c->height) {
        nk::image::RGB24ToYuv420p(os.frame->data[0], os.frame->linesize[0], os.frame->data[1], os.frame->linesize[1],
                                  os.frame->data[2], os.frame->linesize[2], rgb, c->width, c->height);
    } else {
        // A picture that changed size mid-run is fitted to the output's size.
        os.scaler = sws_getCachedContext(os.scaler, width, height, AV_PIX_FMT_RGB24, c->width, c->height,
                                         AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!os.scaler) return fail("Could not scale the frame");
        const uint8_t* src[1] = {rgb};
        const int srcStride[1] = {width * 3};
        sws_scale(os.scaler, src, srcStride, 0, height, os.frame->data, os.frame->linesize);
    }

    // The timestamp advances only when encoding succeeded, so after a failure the next picture
    // reuses the same number.
    os.frame->pts = os.nextFrame;
    if (!encodeFrame(false)) return false;
    ++os.nextFrame;
    return true;
}

// Encodes a picture file, but only one whose size equals the encoder's exactly. Its failures set
// no message in m_lastError.
bool animation_renderer_encoder_t::encodeImage(const std::string& fileName)
{
    if (!m_output) return false;
    wxImage picture;
    {
        // Keeps a file that does not load from logging or popping up a message.
        wxLogNull quiet;
        if (!picture.LoadFile(wxString::FromUTF8(fileName.c_str())) || !picture.IsOk()) return false;
    }
    if (picture.GetWidth() != width() || picture.GetHeight() != height()) return false;
    return encodeImage(picture.GetData(), picture.GetWidth(), picture.GetHeight());
}

// Sends the frame (or, with flush, the end of input) and writes whatever
// packets the encoder has ready.
bool animation_renderer_encoder_t::encodeFrame(bool flush)
{
    OutputStream& os = *m_stream;
    // Sending null starts draining: the encoder then hands out its delayed packets until
    // AVERROR_EOF.
    const int sent = avcodec_send_frame(os.encoder, flush ? nullptr : os.frame);
    if (sent < 0) return fail("Error encoding video frame", sent);
    for (;;) {
        const int got = avcodec_receive_packet(os.encoder, os.packet);
        // EAGAIN means the encoder needs more input before it has another packet; both cases end
        // the loop without error.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return fail("Error encoding video frame", got);
        // Without a duration mov drops the last frame from its length.
        if (os.packet->duration == 0) os.packet->duration = 1;
        // Converts from the encoder's time base to the stream's, which writing the header may have
        // changed.
        av_packet_rescale_ts(os.packet, os.encoder->time_base, os.stream->time_base);
        os.packet->stream_index = os.stream->index;
        const int written = av_interleaved_write_frame(m_output, os.packet);
        // Unreferenced at once, so the same packet can be reused on the next pass.
        av_packet_unref(os.packet);
        if (written < 0) return fail("Error while writing video frame", written);
    }
}

bool animation_renderer_encoder_t::stop()
{
    // With no output open this succeeds, so stop may be called repeatedly and from the destructor.
    if (!m_output) return true;
    // Delayed frames come out only when the encoder is drained. Every step
    // runs even after a failure, so that the output is closed; the first
    // failure is the one reported.
    bool ok = encodeFrame(true);
    const int trailer = av_write_trailer(m_output);
    // Assigning fail's false keeps the first failure's message and marks the run failed.
    if (trailer < 0 && ok) ok = fail("Error writing the trailer", trailer);
    // The encoder is freed before the I/O is closed; the container context is still needed for its
    // flags and pb.
    m_stream->release();
    if (!(m_output->oformat->flags & AVFMT_NOFILE) && m_output->pb) {
        // The flush's failure is in the context's error flag; the file's
        // own error says why.
        avio_flush(m_output->pb);
        const int flushed = m_output->pb->error;
        if (flushed < 0 && ok) ok = fail("Error writing the file", flushed);
        closeIo(m_output->pb);
    }
    // The target is replaced only when every step before succeeded.
    if (m_file && ok && !m_file->commit()) ok = fail("Error writing the file", AVERROR(EIO));
    m_file.reset();  // after a failure: the temporary goes, the old file stays
    avformat_free_context(m_output);
    m_output = nullptr;
    return ok;
}
