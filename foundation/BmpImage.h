#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace nk {

// Encodes a wide text as UTF-8; code points above U+10FFFF and surrogates are dropped.
void stdString_to_UTF8(const std::wstring& wide, std::string& out);

namespace image {

// A plain 8-bit picture: rows packed without padding, bottom row first,
// components interleaved in the order of the format (R, G, B, A).
class bmp_image {
public:
    enum Format : int { FormatNone = 0, FormatRGB = 1, FormatRGBA = 2, FormatGrey = 3 };
    enum Type : int { TypeNone = 0, TypeByte = 1, TypeFloat = 2 };

    bmp_image();
    // Box-filtered copy of source at the new size.
    bmp_image(const bmp_image& source, int width, int height);
    bmp_image(const bmp_image&) = default;
    bmp_image& operator=(const bmp_image&) = default;
    ~bmp_image();

    void set(int format, int type, int width, int height, const unsigned char* data);

    bool load(const std::wstring& path);
    bool loadBMP(const std::wstring& path);
    bool loadPNG(const std::wstring& path);
    bool save(const std::wstring& path) const;
    bool savePNG(const std::wstring& path) const;

    void setTransparentRGB(int red, int green, int blue);
    // One component of pixel (x, y), 0..1 for byte images; 0 outside the picture.
    float pixel(int x, int y, int component) const;

    static void compressBits(const std::vector<unsigned char>& in, std::vector<unsigned char>& out);
    static void uncompressBits(const std::vector<unsigned char>& in, std::vector<unsigned char>& out);

    int m_iWidth;
    int m_iHeight;
    Format m_format;
    Type m_type;
    std::vector<unsigned char> m_pixels;

    // Folders searched by load for a name that does not exist as given.
    static std::vector<std::wstring> m_loadPaths;
};

int png_ct_to_format(unsigned char colorType);
int format_to_num_components(int format);

// Little-endian reads, one byte at a time; no end-of-file check.
unsigned short readWORD(FILE* file);
unsigned int readDWORD(FILE* file);
int readLONG(FILE* file);

}  // namespace image
}  // namespace nk
