#!/usr/bin/env python3
"""Writes the seed inputs of the settings_file and project_chunks targets,
and the plain_png seeds with every row filter and split image data (run from
the repository; the seeds are checked in)."""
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
