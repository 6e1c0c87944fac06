// JPEG files through libjpeg(-turbo), from memory. The size is checked
// against the bound before libjpeg allocates anything of the picture's size,
// libjpeg's own memory is bounded, and so are the scans of a multi-scan file.
//
// The EXIF orientation is not applied: the picture comes out as stored.
#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "engine/pictures/PictureFormats.h"

namespace inkwave {

namespace {

// What libjpeg may allocate for itself. A multi-scan (progressive) file is
// held whole as coefficients, 2 bytes a sample: 384 MB for an 8192 x 8192
// 4:4:4 picture, 512 MB for the largest CMYK one. libjpeg-turbo has no
// backing store, so a file needing more is refused rather than swapped.
constexpr long kMaxLibjpegMemory = 768L << 20;
// Every scan of a multi-scan file passes over every block of its components,
// however few bytes it holds: a file of a few hundred kilobytes can ask for
// a thousand passes over 64 megapixels, well over ten seconds. Real encoders
// write about ten scans, passing about six times over the picture's blocks
// in all. Refused: more scans than libjpeg-turbo advises allowing, and
// scans that pass over the blocks more than ten times what encoders need.
constexpr int kMaxScans = 1000;
constexpr long long kMaxScanPasses = 64;
// libjpeg corrects corrupt data (a bad Huffman code, a lost restart marker)
// and goes on, each time with a warning. A file it has to correct this often
// is more noise than picture: refused rather than shown.
constexpr int kMaxWarnings = 100;

// The state of one decoding. libjpeg leaves the decoding function by
// longjmp on any error, so that function holds no object with a destructor:
// all it makes lives here, plain, and the caller frees it whatever happened.
struct JpegDecoding {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    const unsigned char* data;
    size_t size;
    DecodedPicture* out;
    std::string* reason;
    boolean (*fillInput)(j_decompress_ptr);  // the memory source's, called only at the end of the bytes
    bool dataEnded;          // libjpeg read past the bytes, and was given an end marker of its own
    unsigned char* cmykRow;  // malloc'd: one row of CMYK samples
    long long frameBlocks;   // the blocks of every component
    long long scannedBlocks; // those the scans so far pass over
    int scansCounted;
    int fitWidth, fitHeight;  // the size needed, 0 for whole
    char message[JMSG_LENGTH_MAX];
    char firstWarning[JMSG_LENGTH_MAX];
};

JpegDecoding& decodingOf(j_common_ptr cinfo) { return *static_cast<JpegDecoding*>(cinfo->client_data); }

[[noreturn]] void refuse(j_common_ptr cinfo, const char* why)
{
    JpegDecoding& d = decodingOf(cinfo);
    std::snprintf(d.message, sizeof d.message, "%s", why);
    std::longjmp(d.jump, 1);
}

extern "C" void jpegFailed(j_common_ptr cinfo)
{
    JpegDecoding& d = decodingOf(cinfo);
    (*cinfo->err->format_message)(cinfo, d.message);
    std::longjmp(d.jump, 1);
}

// Nothing is printed: warnings are counted, trace messages dropped.
extern "C" void jpegMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    // A scan that needs bits past a marker (the end of the file, or one
    // of its markers) stops short of its pixels, which libjpeg would fill
    // with grey: half a picture is not the picture. The arithmetic decoder
    // does not say so and gives zeros, so running past the end of the file
    // is refused for it. (libjpeg's memory source warns at the end of the
    // bytes also when the Huffman decoder only reads ahead, as it does in a
    // file lacking only its end marker, which is read. A file cut between
    // two scans is refused once its input is read: see checkScans.)
    if (code == JWRN_HIT_MARKER ||
        (code == JWRN_JPEG_EOF && reinterpret_cast<j_decompress_ptr>(cinfo)->arith_code))
        refuse(cinfo, "the pixel data ends early (a cut or damaged file)");
    JpegDecoding& d = decodingOf(cinfo);
    if (cinfo->err->num_warnings == 0) (*cinfo->err->format_message)(cinfo, d.firstWarning);
    if (++cinfo->err->num_warnings > kMaxWarnings) refuse(cinfo, "too much corrupt data");
}

extern "C" void jpegOutput(j_common_ptr) {}

// Called at least once after each scan's header is read, before its data.
extern "C" void jpegProgress(j_common_ptr common)
{
    j_decompress_ptr cinfo = reinterpret_cast<j_decompress_ptr>(common);
    JpegDecoding& d = decodingOf(common);
    if (cinfo->input_scan_number == d.scansCounted) return;
    d.scansCounted = cinfo->input_scan_number;
    if (d.scansCounted > kMaxScans) refuse(common, "too many scans");
    for (int i = 0; i < cinfo->comps_in_scan; ++i)
        d.scannedBlocks += static_cast<long long>(cinfo->cur_comp_info[i]->width_in_blocks) *
                           cinfo->cur_comp_info[i]->height_in_blocks;
    if (d.scannedBlocks > kMaxScanPasses * d.frameBlocks) refuse(common, "too many scans for its size");
}

extern "C" boolean jpegDataEnded(j_decompress_ptr cinfo)
{
    JpegDecoding& d = decodingOf(reinterpret_cast<j_common_ptr>(cinfo));
    d.dataEnded = true;
    return d.fillInput(cinfo);
}

// Once the input is read: every component has had a scan, and, where the
// data ended before an end marker, every coefficient of a progressive file
// has had its last bit. Short of that, libjpeg fills what never came with
// grey (a component without a scan) or gives a blocky picture (a
// progression cut short).
void checkScans(JpegDecoding& d)
{
    jpeg_decompress_struct& cinfo = d.cinfo;
    j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
    const char* const kEnded = "the pixel data ends early (a cut or damaged file)";
    // A component's quantisation table is taken when its first scan starts.
    for (int c = 0; c < cinfo.num_components; ++c)
        if (!cinfo.comp_info[c].quant_table) refuse(common, d.dataEnded ? kEnded : "a colour component has no scan");
    if (!d.dataEnded || !cinfo.progressive_mode || !cinfo.coef_bits) return;
    for (int c = 0; c < cinfo.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (cinfo.coef_bits[c][k] != 0) refuse(common, kEnded);
}

// Adobe's programs store CMYK inverted (0 is full ink), and mark their
// files so; other files hold it plain.
void cmykToRgb(const unsigned char* cmyk, unsigned char* rgb, size_t width, bool inverted)
{
    for (size_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int i = 0; i < 3; ++i) {
            const unsigned c = inverted ? cmyk[i] : 255u - cmyk[i];
            rgb[i] = static_cast<unsigned char>((c * k + 127) / 255);
        }
    }
}

bool decode(JpegDecoding& d)
{
    if (setjmp(d.jump)) return false;
    jpeg_decompress_struct& cinfo = d.cinfo;
    cinfo.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = jpegFailed;
    d.errors.emit_message = jpegMessage;
    d.errors.output_message = jpegOutput;
    cinfo.client_data = &d;
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxLibjpegMemory;
    d.progress.progress_monitor = jpegProgress;
    cinfo.progress = &d.progress;
    jpeg_mem_src(&cinfo, d.data, static_cast<unsigned long>(d.size));
    d.fillInput = cinfo.src->fill_input_buffer;
    cinfo.src->fill_input_buffer = jpegDataEnded;
    jpeg_read_header(&cinfo, TRUE);

    int channels = 3;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo.out_color_space = JCS_GRAYSCALE;
        channels = 1;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        cinfo.out_color_space = JCS_RGB;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo.out_color_space = JCS_CMYK;
        break;
    default:
        refuse(reinterpret_cast<j_common_ptr>(&cinfo), "unknown colour form");
    }
    for (int c = 0; c < cinfo.num_components; ++c)
        d.frameBlocks +=
            static_cast<long long>(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
    // Needed smaller: libjpeg's scaled decoding at the smallest of its
    // scales (n/8) that still covers the size needed on both sides.
    if (d.fitWidth > 0 && d.fitHeight > 0) {
        for (unsigned n = 1; n <= 8; ++n) {
            const unsigned long long w = (static_cast<unsigned long long>(cinfo.image_width) * n + 7) / 8;
            const unsigned long long h = (static_cast<unsigned long long>(cinfo.image_height) * n + 7) / 8;
            if (n == 8 || (w >= static_cast<unsigned>(d.fitWidth) && h >= static_cast<unsigned>(d.fitHeight))) {
                cinfo.scale_num = n;
                cinfo.scale_denom = 8;
                break;
            }
        }
    }
    jpeg_calc_output_dimensions(&cinfo);
    // Before libjpeg allocates a row or a coefficient of it (the whole
    // picture's size is checked: its coefficients are held at that size).
    if (!checkPictureSize(cinfo.image_width, cinfo.image_height, *d.reason) ||
        !allocatePicture(*d.out, cinfo.output_width, cinfo.output_height, channels, *d.reason)) {
        std::snprintf(d.message, sizeof d.message, "%s", d.reason->c_str());
        return false;
    }
    jpeg_start_decompress(&cinfo);
    // A file of several scans has been read whole by now.
    if (jpeg_input_complete(&cinfo)) checkScans(d);
    const int components = cinfo.out_color_space == JCS_CMYK ? 4 : channels;
    if (cinfo.output_width != static_cast<JDIMENSION>(d.out->width) ||
        cinfo.output_height != static_cast<JDIMENSION>(d.out->height) || cinfo.output_components != components)
        refuse(reinterpret_cast<j_common_ptr>(&cinfo), "unexpected output form");
    if (components == 4) {
        d.cmykRow = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(cinfo.output_width) * 4));
        if (!d.cmykRow) refuse(reinterpret_cast<j_common_ptr>(&cinfo), "out of memory");
    }
    // Straight into the picture's rows, a few at a time (CMYK through one
    // row of its own).
    constexpr int kBatch = 16;
    JSAMPROW rows[kBatch];
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION y = cinfo.output_scanline;
        int batch = 1;
        if (d.cmykRow) {
            rows[0] = d.cmykRow;
        } else {
            batch = static_cast<int>(std::min<JDIMENSION>(kBatch, cinfo.output_height - y));
            for (int i = 0; i < batch; ++i) rows[i] = d.out->row(static_cast<int>(y) + i);
        }
        // The memory source never suspends: no rows read is a fault.
        const JDIMENSION read = jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(batch));
        if (read == 0) refuse(reinterpret_cast<j_common_ptr>(&cinfo), "libjpeg gave no rows");
        if (d.cmykRow)
            cmykToRgb(d.cmykRow, d.out->row(static_cast<int>(y)), cinfo.output_width, cinfo.saw_Adobe_marker);
    }
    // (Before finishing, which frees the components' state.)
    checkScans(d);
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

bool decodeJpeg(const unsigned char* data, size_t size, DecodedPicture& out, std::string& reason)
{
    JpegDecoding d{};
    d.fitWidth = out.fitWidth;
    d.fitHeight = out.fitHeight;
    d.data = data;
    d.size = size;
    d.out = &out;
    d.reason = &reason;
    out = DecodedPicture();
    const bool decoded = decode(d);
    jpeg_destroy_decompress(&d.cinfo);
    std::free(d.cmykRow);
    if (!decoded) {
        out = DecodedPicture();
        reason = d.message;
        return false;
    }
    const int warnings = d.errors.num_warnings;
    if (warnings > 0) {
        out.warning = d.firstWarning;
        if (!out.warning.empty()) out.warning[0] = static_cast<char>(std::tolower(out.warning[0]));
        if (warnings > 1) out.warning += " and " + std::to_string(warnings - 1) + " more";
    }
    return true;
}

}  // namespace inkwave
