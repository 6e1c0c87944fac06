#pragma once
// JPEG files the tests make: with libjpeg's own writer, in memory (grey,
// YCbCr, RGB, CMYK and YCCK, baseline or progressive, any sampling), and
// byte surgery on them for the hostile ones (sizes changed, files cut,
// scans repeated).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

// A namespace of its own: every format's test helpers link into one program.
namespace inkwave {
namespace jpeg_files {

struct JpegForm {
    int width = 1, height = 1;
    int components = 3;               // of the pixels given
    J_COLOR_SPACE in = JCS_RGB;       // what the pixels given are
    J_COLOR_SPACE stored = JCS_YCbCr; // what the file holds
    int quality = 100;
    bool progressive = false;
    bool arithmetic = false;  // arithmetic coding in place of Huffman's
    bool fullChroma = true;  // 4:4:4, else libjpeg's 4:2:0
    int lumaSampling = 1;    // with fullChroma: the first component's factors (4: 16 luma blocks to a chroma one)
    bool adobeMarker = true; // for CMYK and YCCK
    std::vector<jpeg_scan_info> scans = {};  // a progression of one's own
};

// A progression of a scan of the DC of each component, then one scan for
// each of ten bits of each coefficient of each of the components `refined`:
// a valid file of a great many scans (630 a component refined), each a pass
// over every block of its component. (Scans of one component each, which
// take any sampling factors.)
inline std::vector<jpeg_scan_info> scanEveryBit(int components, const std::vector<int>& refined)
{
    std::vector<jpeg_scan_info> scans;
    for (int c = 0; c < components; ++c) {
        jpeg_scan_info dc{};
        dc.comps_in_scan = 1;
        dc.component_index[0] = c;
        scans.push_back(dc);
    }
    for (int c : refined)
        for (int k = 1; k < 64; ++k)
            for (int al = 9; al >= 0; --al) {
                jpeg_scan_info ac{};
                ac.comps_in_scan = 1;
                ac.component_index[0] = c;
                ac.Ss = ac.Se = k;
                ac.Ah = al == 9 ? 0 : al + 1;
                ac.Al = al;
                scans.push_back(ac);
            }
    return scans;
}

// The file libjpeg writes of those pixels (rows top to bottom, `components`
// bytes a pixel).
inline std::vector<unsigned char> writeJpeg(const JpegForm& f, const std::vector<unsigned char>& pixels)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(f.width);
    cinfo.image_height = static_cast<JDIMENSION>(f.height);
    cinfo.input_components = f.components;
    cinfo.in_color_space = f.in;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, f.stored);
    jpeg_set_quality(&cinfo, f.quality, TRUE);
    if (f.fullChroma) {
        for (int c = 0; c < cinfo.num_components; ++c) {
            cinfo.comp_info[c].h_samp_factor = 1;
            cinfo.comp_info[c].v_samp_factor = 1;
        }
        cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = f.lumaSampling;
    }
    if (!f.adobeMarker) cinfo.write_Adobe_marker = FALSE;
    if (f.progressive) jpeg_simple_progression(&cinfo);
    cinfo.arith_code = f.arithmetic ? TRUE : FALSE;
    if (!f.scans.empty()) {
        cinfo.scan_info = f.scans.data();
        cinfo.num_scans = static_cast<int>(f.scans.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(pixels.data()) +
                       static_cast<size_t>(cinfo.next_scanline) * f.width * f.components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<unsigned char> file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

// The place of the first marker `code` (its 0xFF byte), or 0. Markers are
// walked segment by segment up to the first scan, then through the
// entropy-coded data, where 0xFF 0x00 and restart markers are not markers.
inline size_t findMarker(const std::vector<unsigned char>& file, unsigned code, size_t from = 2)
{
    size_t at = from;
    while (at + 1 < file.size()) {
        if (file[at] != 0xFF) {
            ++at;
            continue;
        }
        const unsigned m = file[at + 1];
        if (m == code) return at;
        if (m == 0x00 || m == 0xFF || (m >= 0xD0 && m <= 0xD7)) {
            at += m == 0xFF ? 1 : 2;
            continue;
        }
        if (at + 3 >= file.size()) return 0;
        at += 2 + (file[at + 2] << 8 | file[at + 3]);  // past the segment
    }
    return 0;
}

// The frame's size changed in place (SOF0 or SOF2).
inline void setSize(std::vector<unsigned char>& file, unsigned width, unsigned height)
{
    size_t sof = findMarker(file, 0xC0);
    if (!sof) sof = findMarker(file, 0xC2);
    file[sof + 5] = static_cast<unsigned char>(height >> 8);
    file[sof + 6] = static_cast<unsigned char>(height);
    file[sof + 7] = static_cast<unsigned char>(width >> 8);
    file[sof + 8] = static_cast<unsigned char>(width);
}

// The first scan of a file (its SOS segment and entropy-coded data, up to
// the next marker), repeated `times` times after it: a file of many scans.
inline std::vector<unsigned char> repeatFirstScan(const std::vector<unsigned char>& file, int times)
{
    const size_t sos = findMarker(file, 0xDA);
    size_t end = sos + 2 + (file[sos + 2] << 8 | file[sos + 3]);
    while (end + 1 < file.size() && !(file[end] == 0xFF && file[end + 1] != 0x00 &&
                                      !(file[end + 1] >= 0xD0 && file[end + 1] <= 0xD7)))
        ++end;
    std::vector<unsigned char> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(end));
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(sos),
                   file.begin() + static_cast<std::ptrdiff_t>(end));
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(end), file.end());
    return out;
}

// Where each scan's entropy-coded data ends (the marker after it), in the
// order of the scans: a file cut there ends between two scans.
inline std::vector<size_t> scanEnds(const std::vector<unsigned char>& file)
{
    std::vector<size_t> ends;
    for (size_t sos = findMarker(file, 0xDA); sos; sos = findMarker(file, 0xDA, ends.back())) {
        size_t end = sos + 2 + (file[sos + 2] << 8 | file[sos + 3]);
        while (end + 1 < file.size() && !(file[end] == 0xFF && file[end + 1] != 0x00 &&
                                          !(file[end + 1] >= 0xD0 && file[end + 1] <= 0xD7)))
            ++end;
        ends.push_back(end);
    }
    return ends;
}

}  // namespace jpeg_files
}  // namespace inkwave
