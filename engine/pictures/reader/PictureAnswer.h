// What a picture reader answers for one request of a picture: the picture
// decoded from the file's bytes, and the size and rows it is answered with.
// A render's picture is scaled once here, exactly as the host would scale
// the whole picture, so that only the render's pixels cross to the host.
#pragma once

#include <cstddef>
#include <string>

#include "engine/pictures/DecodedPicture.h"
#include "engine/pictures/PictureReaderProtocol.h"

namespace inkwave {

class PictureAnswer {
public:
    // Decodes the file's bytes for the request: for PictureFit::Cover no
    // smaller than covers the size (scaled decoding where a decoder has
    // it); for an exact size whole (scaled decoding has other bytes), to be
    // answered at that size where that has fewer pixels than the whole.
    // False with the decoder's reason.
    bool decode(const unsigned char* data, size_t size, const PictureRequest& request, std::string& reason);
    // For PictureFit::Cover, the decoded picture reduced to cover the size;
    // false with the reason when the memory cannot be had.
    bool reduce(std::string& reason);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int channels() const { return m_picture.channels; }
    const std::string& warning() const { return m_picture.warning; }
    size_t bytes() const { return static_cast<size_t>(m_width) * m_height * m_picture.channels; }
    // Answered at another size than decoded: writeRows scales.
    bool scaled() const { return m_width != m_picture.width || m_height != m_picture.height; }
    const DecodedPicture& picture() const { return m_picture; }
    // The rows answered, top row first, one after another: bytes() in all.
    // `threads` as for rescalePixels.
    void writeRows(unsigned char* to, int threads = 0) const;

private:
    DecodedPicture m_picture;
    int m_width = 0, m_height = 0;
    int m_coverWidth = 0, m_coverHeight = 0;  // 0: nothing to reduce
    bool m_crop = false;
};

}  // namespace inkwave
