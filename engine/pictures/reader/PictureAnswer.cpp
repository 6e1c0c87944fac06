/*
 * Holds the answer to one picture request. decode reads the file's bytes and decides the size to
 * answer with, reduce can then shrink a Cover picture, and writeRows copies or scales the rows
 * out. The decoded picture and the answered size together decide whether writeRows copies or
 * scales.
 */
#include "engine/pictures/reader/PictureAnswer.h"

#include <cstring>

#include "engine/PictureRescale.h"
#include "engine/pictures/PictureDecoder.h"

namespace inkwave {

bool PictureAnswer::decode(const unsigned char* data, size_t size, const PictureRequest& request, std::string& reason)
{
    // Cleared first, so a failed decode leaves no picture from an earlier request.
    m_picture = DecodedPicture();
    const bool sized = request.fitWidth > 0 && request.fitHeight > 0;
    // With no size, or for Cover, the fit size goes to the decoder as a cover size. An exact fit
    // passes zero, so the whole picture is decoded.
    const bool exact = sized && request.fit != PictureFit::Cover;
    m_coverWidth = exact ? 0 : request.fitWidth;
    m_coverHeight = exact ? 0 : request.fitHeight;
    if (!decodePicture(data, size, m_picture, reason, m_coverWidth, m_coverHeight)) return false;
    m_width = m_picture.width;
    m_height = m_picture.height;
    m_crop = request.fit == PictureFit::ExactCropped;
    // Scaled here where the host gets fewer pixels than the whole; else the
    // whole goes, and the host scales it with the same function.
    if (exact && static_cast<long long>(request.fitWidth) * request.fitHeight <
                     static_cast<long long>(m_picture.width) * m_picture.height) {
        // For example, an exact 100x80 request for a 400x300 picture answers at 100x80, since 8000
        // is fewer than 120000 pixels. A 50x40 picture would be answered whole.
        m_width = request.fitWidth;
        m_height = request.fitHeight;
    }
    return true;
}

bool PictureAnswer::reduce(std::string& reason)
{
    if (!reducePictureToFit(m_picture, m_coverWidth, m_coverHeight, reason)) return false;
    // Width and height are taken from the reduced picture only when there was a cover size to
    // reduce to.
    if (m_coverWidth > 0 && m_coverHeight > 0) {
        m_width = m_picture.width;
        m_height = m_picture.height;
    }
    return true;
}

void PictureAnswer::writeRows(unsigned char* to, int threads) const
{
    // When the answered size equals the decoded one, the rows are copied byte for byte; otherwise
    // they are scaled to m_width by m_height, cropped when the fit was ExactCropped.
    if (!scaled())
        std::memcpy(to, m_picture.pixels.get(), m_picture.bytes());
    else
        scaleDecodedPicture(m_picture, m_crop, to, m_width, m_height, threads);
}

}  // namespace inkwave
