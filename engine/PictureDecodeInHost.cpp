// Where the platform has no reader process (Windows), the decoders run in
// the host, on the file read whole.
#ifdef _WIN32
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/PictureReadTurn.h"
#include "engine/PictureReaderRequest.h"
#include "engine/PictureRescale.h"
#include "engine/pictures/PictureDecoder.h"

namespace inkwave {

PictureRead askPictureReader(const PictureRequest& request, PictureRows& rows, std::string& reason)
{
    // Only decode requests are served here. Every other kind fails.
    if (request.kind != ReaderRequest::Decode) {
        reason = "not available on this platform";
        return PictureRead::Failed;
    }
    const PictureReadTurn turn;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path = fs::u8path(request.text);
    if (!fs::is_regular_file(path, ec)) {
        reason = "not a regular file";
        return PictureRead::Failed;
    }
    // Records the file's identity in rows.file before the bytes are read, so the caller knows
    // which file the answer is for.
    if (!pictureFileIdentity(request.text, rows.file)) {
        reason = "cannot be read";
        return PictureRead::Failed;
    }
    const std::uintmax_t size = rows.file.size;
    // The limit is 512 MiB. An empty file is Refused, which concerns its content, while an
    // oversized one is Failed.
    if (size == 0 || size > (std::uintmax_t(512) << 20)) {
        reason = size == 0 ? "empty file" : "file too large";
        return size == 0 ? PictureRead::Refused : PictureRead::Failed;
    }
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        reason = "cannot be read";
        return PictureRead::Failed;
    }
    // A picture for an exact size comes whole: the caller scales it.
    const bool cover = request.fit == PictureFit::Cover;
    DecodedPicture picture;
    // A Cover request passes its target size to the decoder, and other requests pass 0 x 0. A
    // decoder failure counts as Refused.
    if (!decodePicture(bytes.data(), bytes.size(), picture, reason, cover ? request.fitWidth : 0,
                       cover ? request.fitHeight : 0))
        return PictureRead::Refused;
    // Frees the file's bytes before the picture is reduced and copied.
    bytes = std::vector<unsigned char>();
    if (cover && !reducePictureToFit(picture, request.fitWidth, request.fitHeight, reason)) return PictureRead::Failed;
    if (!rows.start(picture.width, picture.height, picture.channels)) {
        reason = "out of memory";
        return PictureRead::Failed;
    }
    rows.warning = picture.warning;
    // Each row is copied into row(y), then announced with rowDone(y), top to bottom.
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(rows.row(y), picture.row(y), picture.rowBytes());
        rows.rowDone(y);
    }
    return PictureRead::Picture;
}

}  // namespace inkwave
#endif
