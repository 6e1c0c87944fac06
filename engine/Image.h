#pragma once

#include <memory>

#include "foundation/Vec.h"

class wxString;
class wxImage;

namespace inkwave {

struct PictureFileIdentity;

// 8-bit interleaved RGB or RGBA pixels, row 0 at the bottom of the picture
// (the order OpenGL delivers). Copies are deep. A picture read from a grey
// file may also be one byte a pixel, standing for red, green and blue alike
// (decodeFile, and the pictures of the whole-file constructor below).
class Image {
public:
    Image();
    Image(int width, int height, int channels);
    // Takes ownership of data (allocated with new[]).
    Image(int width, int height, int channels, unsigned char* data);
    // Four channels: RGB from rgb (3 bytes a pixel), A from alpha. Both stay the caller's.
    Image(int width, int height, const unsigned char* rgb, const unsigned char* alpha);
    // One colour everywhere; 3 channels without alpha, 4 with A = alpha[i].
    Image(int width, int height, const nk::math::vec4<float>& colour, const unsigned char* alpha);
    // Loads a picture file (bottom row first). With width and height not -1 the
    // picture is scaled to that size; crop first cuts it to the target aspect,
    // keeping its bottom-left part. An empty image when the file cannot be read.
    Image(const wxString& file, int width, int height, const unsigned char* alpha, bool crop);
    Image(const Image& other);
    // A copy of a picture loaded without an alpha of the caller (3 channels,
    // 4 with the file's own alpha, or one grey byte), with `alpha` folded in
    // as the file constructor folds it: what that constructor makes of the
    // file (a grey picture comes out RGB, or RGBA with alpha).
    Image(const Image& picture, const unsigned char* alpha);
    // What the file constructor makes of a file, without an alpha of the
    // caller, from the file decoded whole (decodeFile); a grey whole stays
    // one byte a pixel (a third of the memory for a kept texture).
    Image(const Image& whole, int width, int height, bool crop);
    // A picture file at its own size, bottom row first: RGB, RGBA with the
    // file's alpha, or one grey byte a pixel for a plain grey PNG (which the
    // file constructor makes RGB). Null when the file cannot be read. With a
    // width x height, the picture reader cuts and scales it as the file
    // constructor does (the same bytes), where that leaves fewer pixels than
    // the whole; what comes is then that size, else the whole picture.
    // `read`, when given, gets the identity of the file read.
    static std::shared_ptr<Image> decodeFile(const wxString& file, int width = -1, int height = -1,
                                             bool crop = false, PictureFileIdentity* read = nullptr);
    Image& operator=(const Image& other);
    ~Image();

    void init(int width, int height, const unsigned char* rgb, const unsigned char* alpha);
    void init(int width, int height, const unsigned char* rgb, const unsigned char* alpha,
              const unsigned char* mask);
    bool isOk() const { return m_pData != nullptr; }
    // Releases the pixels; the sizes stay as they were.
    void clear();
    // Copies the first h rows of the first w columns (or the whole image) into
    // a 24-bit wxImage, keeping the buffer's row order; upright puts the top
    // row first, as picture files want it, without a second copy to mirror.
    void createImage(wxImage& out, int width, int height, bool upright = false) const;

    int m_iWidth;
    int m_iHeight;
    int m_iChannels;
    unsigned char* m_pData;

private:
    // This picture from the decoded file `whole` at width x height (see the
    // file constructor). With `owned` (whole's own array) given, that array
    // is taken over, and set to null, when it serves as it is. A grey whole
    // gives a grey picture with keepGrey, else an RGB one.
    void fromWhole(const Image& whole, int width, int height, bool crop, unsigned char** owned, bool keepGrey);
    // RGBA pixels of this picture with alpha[i] as alpha, or its product
    // with the picture's own alpha.
    void foldAlpha(const unsigned char* alpha);
};

}  // namespace inkwave
