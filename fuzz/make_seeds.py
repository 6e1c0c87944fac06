#!/usr/bin/env python3
"""Writes the seed inputs of the settings_file and project_chunks targets,
and the plain_png seeds with every row filter and split image data, the
picture_file seeds and those seeds asked for at a size (picture_scaled) (run
from the repository; the seeds are checked in)."""
import struct
import zlib
from pathlib import Path

here = Path(__file__).resolve().parent


def settings(entries):
    out = struct.pack("<I", len(entries))
    for key in sorted(entries):
        value = entries[key]
        out += struct.pack("<I", len(key)) + key.encode()
        if isinstance(value, bool):
            out += struct.pack("<II", 2, int(value))
        elif isinstance(value, int):
            out += struct.pack("<Ii", 3, value)
        else:
            out += struct.pack("<II", 1, len(value.encode())) + value.encode()
    return out


def chunks(stream, chunk_code=0, version=2, drop=None):
    """The project_chunks input for a project stream (see the target's layout)."""
    data = zlib.compress(stream)
    size = chunk_code or 10000000
    count = 1 if len(data) == size else len(data) // size + 1
    out = struct.pack("<B", chunk_code)
    for value in (version, len(stream), len(data)):
        out += struct.pack("<Bq", 1, value)
    for k in range(count):
        part = data[k * size:(k + 1) * size]
        if k == drop:
            out += b"\0"
            continue
        groups = [int.from_bytes(part[3 * j:3 * j + 3], "little") for j in range(len(part) // 3 + 1)]
        out += struct.pack("<BH", 1, len(groups) + 1) + struct.pack("<%di" % (len(groups) + 1), len(part), *groups)
    return out


def png(width, height, colour, rows, split):
    """A PNG of the given filtered rows (filter byte first), its image data in chunks of `split` bytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    compressed = zlib.compress(b"".join(rows), 9)
    parts = [compressed[i:i + split] for i in range(0, len(compressed), split)]
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)) +
            b"".join(chunk(b"IDAT", p) for p in parts) + chunk(b"IEND", b""))


def write(target, name, data):
    folder = here / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


write("settings_file", "empty", settings({}))
write("settings_file", "typical", settings({
    "show_welcome": False, "auto_update": True, "purge_styles": False,
    "crash_upload_password": "secret", "web_service_host": "https://example.org",
    "default_preset": "", "default_preset_name": "Pencil 1", "default_image_extension": "png",
    "default_folder_image": "/home/u/Pictures", "presets_path": "/home/u/presets", "window_x": 40}))

streams = here / "corpus" / "project_stream"
watercolor = (streams / "preset_watercolor.ikw").read_bytes()
write("project_chunks", "watercolor", chunks(watercolor))
write("project_chunks", "watercolor_chunks_of_64", chunks(watercolor, chunk_code=64))
write("project_chunks", "watercolor_version_1", chunks(watercolor, chunk_code=64, version=1))
write("project_chunks", "watercolor_missing_chunk", chunks(watercolor, chunk_code=64, drop=1))
write("project_chunks", "every_type_chunks_of_255", chunks((streams / "every_type.ikw").read_bytes(), chunk_code=255))
write("project_chunks", "empty_project", chunks((streams / "empty.ikw").read_bytes()))

grey_rows = [bytes([f]) + bytes((x * 37 + y * 11 + f) & 255 for x in range(7)) for y, f in enumerate([0, 1, 2, 3, 4])]
write("plain_png", "grey_filters_split.png", png(7, 5, 0, grey_rows, 9))
rgb_rows = [bytes([f]) + bytes((x * 13 + y * 7 + f) & 255 for x in range(21)) for y, f in enumerate([4, 3, 2, 1, 0])]
write("plain_png", "rgb_filters_split.png", png(7, 5, 2, rgb_rows, 5))


# picture_file: a small picture of each format the toolkit reads, and the
# forms that once got past the size check or crashed a reader behind it.
def le(fmt, *values):
    return struct.pack("<" + fmt, *values)


def lzw_data(code_size, codes):
    """The code size, then `codes` (code, bits) packed least significant bit first in sub-blocks, closed."""
    out, acc, bits = bytearray(), 0, 0
    for code, width in codes:
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    return bytes([code_size]) + b"".join(bytes([len(out[i:i + 255])]) + out[i:i + 255] for i in range(0, len(out), 255)) + b"\0"


def gif(frames, screen=None, at=(0, 0)):
    """Frames of (width, height[, pixels of data[, flags]]) at `at` on the first one's screen or `screen`."""
    def lzw(pixels):  # colour 0 throughout, each code one pixel longer
        codes = []
        width, nxt, run, left = 3, 6, 1, pixels
        codes.append((4, width))
        while left > 0:
            n = min(run, left)
            codes.append((0 if n == 1 else 6 + n - 2, width))
            left -= n
            if nxt < 4096:
                nxt += 1
                width += nxt > (1 << width) and width < 12
                run = n + 1
            else:
                codes.append((4, width))
                width, nxt, run = 3, 6, 1
        codes.append((5, width))
        return lzw_data(2, codes)
    frames = [tuple(f) + (f[0] * f[1], 0)[len(f) - 2:] for f in frames]
    head = b"GIF89a" + le("HHBBB", *(screen or frames[0][:2]), 0x81, 0, 0) + b"\xff\0\0\0\xff\0\0\0\xff\xff\xff\xff"
    return head + b"".join(b"," + le("HHHHB", *at, w, h, flags) + lzw(n) for w, h, n, flags in frames) + b";"


def gif_codes(screen_flags, width, code_size, codes):
    """One frame of `width` x 1 whose LZW data is `codes` (code, bits); a table of greys per `screen_flags`."""
    table = bytes(v for i in range(2 << (screen_flags & 7)) for v in (i, i, i)) if screen_flags & 0x80 else b""
    return (b"GIF89a" + le("HHBBB", width, 1, screen_flags, 0, 0) + table + b"," + le("HHHHB", 0, 0, width, 1, 0) +
            lzw_data(code_size, codes) + b";")


def tga(mapped, kind, start, length, bits_palette, x0, y0, w, h, bits, body):
    return bytes([0, mapped, kind]) + le("HHB", start, length, bits_palette) + le("HHHH", x0, y0, w, h) + bytes([bits, 0x20]) + body


def tiff(entries, strip=b"\x80" * 8):
    entries = sorted(entries, key=lambda e: e[0])
    return b"II*\0" + le("I", 8 + len(strip)) + strip + le("H", len(entries)) + b"".join(le("HHII", *e) for e in entries) + le("I", 0)


def tiff_samples(width, height, photometric, bits, samples, pixels, extra=None, more=()):
    """A one-strip TIFF of `samples` samples of `bits` bits a pixel (an
    array of BitsPerSample past the directory), extra samples as `extra`
    says (1 associated alpha, 2 straight), `more` entries beside."""
    entries = [(256, 3, 1, width), (257, 3, 1, height), (259, 3, 1, 1), (262, 3, 1, photometric),
               (277, 3, 1, samples), (278, 3, 1, height), (279, 4, 1, len(pixels))] + list(more)
    if extra is not None:
        entries.append((338, 3, 1, extra))
    count = len(entries) + 2
    arrays = 8 + 2 + 12 * count + 4
    entries.append((258, 3, samples, bits if samples <= 2 else arrays))
    entries.append((273, 4, 1, arrays + (2 * samples if samples > 2 else 0)))
    entries = sorted(entries, key=lambda e: e[0])
    directory = le("H", count) + b"".join(le("HHII", *e) for e in entries) + le("I", 0)
    array = le("H" * samples, *([bits] * samples)) if samples > 2 else b""
    return b"II*\0" + le("I", 8) + directory + array + pixels


def dib(w, h, bits, body):
    return le("IiiHHIIiiII", 40, w, h, 1, bits, 0, len(body), 0, 0, 0, 0) + body


rest = [(258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1), (273, 4, 1, 8), (277, 3, 1, 1), (278, 3, 1, 2), (279, 4, 1, 4)]
xpm = (b'/* XPM */\nstatic const char *const p[] = {\n"4 3 2 1 ",\n". c #FF0000",\n"# c None",\n' +
       b'".#.#",\n"#.#.",\n"....",\n};\n')
icon = dib(2, 4, 32, b"\x10\x20\x30\xff" * 4 + b"\0" * 8)
crash = le("HHH", 0, 1, 1) + le("BBBBHHII", 1, 1, 0, 0, 0, 4000, 0x20080FA0, 22) + dib(1, 2, 3, b"")
seeds = {
    "p6.ppm": b"P6\n# made\n3 2\n255\n" + b"\x40" * 18,
    "p2.pgm": b"P2\n2 2\n15\n0 5 10 15\n",
    "p6_two_lines.ppm": b"P6 1 1\n16000 16000\n255\n" + b"\0" * 60,
    "rgb.tga": tga(0, 2, 0, 0, 0, 0, 0, 3, 2, 24, b"\x10" * 18),
    "rle.tga": tga(0, 10, 0, 0, 0, 0, 0, 4, 1, 32, b"\x83\x01\x02\x03\xff"),
    "indexed.tga": tga(1, 1, 0, 2, 24, 0, 0, 2, 2, 8, b"\0\0\xff\xff\0\0" + b"\0\1\1\0"),
    "frames.gif": gif([(5, 3), (5, 3), (40, 40)]),
    # Frames far larger than their screen (and than their data): refused
    # where the data ends, before a canvas of their size is cleared.
    "frame_past_screen.gif": gif([(8192, 8192, 64)], screen=(1, 1)),
    "frame_past_screen_interlaced.gif": gif([(16384, 4096, 2000, 0x40)], screen=(1, 1)),
    "frame_past_screen_cut.gif": gif([(8192, 8192, 5000)], screen=(1, 1))[:-60],
    # A small frame on a canvas of 64 megapixels, its screen's or widened to
    # hold it: given whole after the frame's work, the canvas around it
    # never written.
    "small_frame_large_screen.gif": gif([(8, 8)], screen=(8192, 8192), at=(4000, 4000)),
    "small_frame_placed_far.gif": gif([(8, 8)], screen=(1, 1), at=(8000, 8000)),
    # Codes of 12 bits from the start (code size 11): pixel values, a string
    # of the table and the one it is about to hold.
    "code_size_11.gif": gif_codes(0xF7, 7, 11, [(c, 12) for c in (2048, 1, 300, 2050, 2052, 2049)]),
    # No colour table at all: 4 greys, as the screen's size field says.
    "no_colour_table.gif": gif_codes(0x71, 4, 2, [(4, 3), (0, 3), (1, 3), (2, 3), (3, 4), (5, 4)]),
    "picture.xpm": xpm,
    "plain.tif": tiff([(256, 3, 1, 2), (257, 3, 1, 2)] + rest),
    "twice.tif": tiff([(256, 4, 1, 16000), (257, 4, 1, 16000), (256, 3, 1, 2), (257, 3, 1, 2)] + rest),
    # JBIG data whose header claims a picture of 2^20 x 2^20: libjbig aborts
    # on it, so JBIG is not read at all.
    "jbig.tif": tiff([(256, 3, 1, 64), (257, 3, 1, 64), (258, 3, 1, 1), (259, 3, 1, 34661), (262, 3, 1, 0),
                      (273, 4, 1, 8), (277, 3, 1, 1), (278, 3, 1, 64), (279, 4, 1, 28)],
                     bytes([0, 0, 1, 0]) + struct.pack(">IIIBBBB", 1 << 20, 1 << 20, 128, 0, 0, 3, 0) + b"\xff" * 8),
    # Layouts read by the decoder's own routines: CIELab (a, b signed),
    # 16-bit colour with associated alpha, 12-bit grey, 16-bit CMYK, 32-bit
    # RGB.
    "lab.tif": tiff_samples(2, 1, 8, 8, 3, bytes([255, 0, 0, 128, 0xD8, 30])),
    "associated16.tif": tiff_samples(2, 1, 2, 16, 4, le("HHHHHHHH", 257, 128, 64, 257, 0, 0, 0, 0), extra=1),
    "grey12.tif": tiff_samples(2, 2, 1, 12, 1, bytes([0xFF, 0xF8, 0x00, 0x12, 0x34, 0x56])),
    "cmyk16.tif": tiff_samples(1, 1, 5, 16, 4, le("HHHH", 0, 65535, 32768, 0)),
    "rgb32.tif": tiff_samples(1, 1, 2, 32, 3, le("III", 0xFFFFFFFF, 0x80000000, 0)),
    "icon.ico": le("HHH", 0, 1, 1) + le("BBBBHHII", 2, 2, 0, 0, 1, 32, len(icon), 22) + icon,
    "ico_tga.ico": crash + b"\0" * (126 - len(crash)),
    "plain.bmp": b"BM" + le("IHHI", 14 + 40 + 16, 0, 0, 54) + dib(2, 2, 24, b"\x01\x02\x03\x04\x05\x06\0\0" * 2),
    # Pixels said to start inside the colour table: refused.
    "offset_in_palette.bmp": b"BM" + le("IHHI", 14 + 40 + 1024 + 8, 0, 0, 14 + 40 + 8) +
                             dib(2, 2, 8, bytes(range(256)) * 4 + b"\x01\x02\0\0\x03\x04\0\0"),
}
for name, data in seeds.items():
    write("picture_file", name, data)

# picture_scaled: the picture_file seeds asked for at a size, each way (a
# byte for how: 0 cover, 1 exact, 2 exact and cut to the aspect; then the
# width and height, 16 bits each, little-endian).
requests = {"cover": (0, 4, 3), "exact": (1, 4, 3), "cut": (2, 5, 2), "row": (1, 9, 3), "up": (2, 20, 30)}
for path in sorted((here / "corpus" / "picture_file").iterdir()):
    for way, (fit, width, height) in requests.items():
        write("picture_scaled", path.name + "." + way, le("BHH", fit, width, height) + path.read_bytes())
