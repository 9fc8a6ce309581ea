#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/: real cases of each input the fuzz targets read.
Run by hand after changing a case (python3 fuzz/make_corpus.py); the files are committed."""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def bmp(width, height, bpp, pixels, compression=0, colours=None, top_down=False, size_image=None):
    colours = colours if colours is not None else []
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bpp,
                       compression, len(pixels) if size_image is None else size_image,
                       2835, 2835, len(colours), 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + table + pixels


def rows(width, height, bpp, value):
    stride = (width * bpp + 31) // 32 * 4
    return bytes([value]) * stride * height


GREY16 = [(i * 17, i * 17, i * 17) for i in range(16)]
GREY256 = [(i, i, i) for i in range(256)]

# Pictures: valid bitmaps of the usual forms.
put("fuzz_picture", "rgb24_4x3.bmp", bmp(4, 3, 24, rows(4, 3, 24, 0x40)))
put("fuzz_picture", "rgb24_topdown.bmp", bmp(3, 2, 24, rows(3, 2, 24, 0x80), top_down=True))
put("fuzz_picture", "rgb32_2x2.bmp", bmp(2, 2, 32, rows(2, 2, 32, 0xC0)))
put("fuzz_picture", "pal8_5x5.bmp", bmp(5, 5, 8, rows(5, 5, 8, 7), colours=GREY256))
put("fuzz_picture", "pal4_7x3.bmp", bmp(7, 3, 4, rows(7, 3, 4, 0x12), colours=GREY16))
put("fuzz_picture", "mono_9x2.bmp", bmp(9, 2, 1, rows(9, 2, 1, 0xA5), colours=[(0, 0, 0), (255, 255, 255)]))
put("fuzz_picture", "rgb16_3x3.bmp", bmp(3, 3, 16, rows(3, 3, 16, 0x1F)))
# RLE8: two runs, an absolute run, end of line, a delta, end of bitmap.
rle8 = bytes([4, 1, 2, 9, 0, 3, 5, 6, 7, 0, 0, 0, 2, 1, 1, 3, 200, 0, 1])
put("fuzz_picture", "rle8_8x4.bmp", bmp(8, 4, 8, rle8, compression=1, colours=GREY256))
rle4 = bytes([6, 0x12, 0, 4, 0x34, 0x56, 0, 0, 8, 0xAB, 0, 1])
put("fuzz_picture", "rle4_8x2.bmp", bmp(8, 2, 4, rle4, compression=2, colours=GREY16))
# Large enough to be shrunk while decoded for a small slot (the fuzz target asks for 3 by 3 too).
put("fuzz_picture", "rgb24_23x17_shrunk.bmp",
    bmp(23, 17, 24, bytes((i * 37) & 0xFF for i in range(((23 * 24 + 31) // 32 * 4) * 17))))
put("fuzz_picture", "pal8_19x16_topdown_shrunk.bmp",
    bmp(19, 16, 8, bytes((i * 7) & 0xFF for i in range(20 * 16)), colours=GREY256, top_down=True))
# Broken RLE data.
put("fuzz_picture", "rle8_truncated.bmp", bmp(8, 4, 8, rle8[:7], compression=1, colours=GREY256))
put("fuzz_picture", "rle4_truncated.bmp", bmp(8, 2, 4, rle4[:5], compression=2, colours=GREY16))
put("fuzz_picture", "rle8_delta_outside.bmp",
    bmp(8, 4, 8, bytes([2, 5, 0, 2, 250, 250, 3, 9, 0, 1]), compression=1, colours=GREY256))
put("fuzz_picture", "rle8_only_end.bmp", bmp(16, 16, 8, bytes([0, 1]), compression=1, colours=GREY256))
put("fuzz_picture", "rle8_absolute_overrun.bmp",
    bmp(4, 1, 8, bytes([0, 200, 1, 2, 3]), compression=1, colours=GREY256))
# Size claims: a tiny file that claims a huge picture.
put("fuzz_picture", "rle8_5790x5790_1k.bmp",
    bmp(5790, 5790, 8, bytes([255, 3]) * 470 + bytes([0, 1]), compression=1, colours=GREY256[:16]))
put("fuzz_picture", "header_2147483647.bmp", bmp(2147483647, 2147483647, 24, b"\0" * 64))
put("fuzz_picture", "header_negative_width.bmp", bmp(-4, 3, 24, rows(4, 3, 24, 1)))
put("fuzz_picture", "rgb24_truncated_rows.bmp", bmp(64, 64, 24, rows(64, 64, 24, 3))[:600])
put("fuzz_picture", "offset_past_end.bmp",
    bmp(2, 2, 24, rows(2, 2, 24, 1))[:10] + struct.pack("<I", 0x7FFFFFF0) + bmp(2, 2, 24, rows(2, 2, 24, 1))[14:])
put("fuzz_picture", "only_file_header.bmp", bmp(1, 1, 24, b"")[:14])
put("fuzz_picture", "empty", b"")
# An icon: one 2x2 32-bit entry.
ico_image = struct.pack("<IiiHHIIiiII", 40, 2, 4, 1, 32, 0, 16 + 8, 0, 0, 0, 0) + b"\x80" * 16 + b"\0" * 8
ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 2, 2, 0, 0, 1, 32, len(ico_image), 22) + ico_image
put("fuzz_picture", "icon_2x2.ico", ico)
put("fuzz_picture", "png_signature", b"\x89PNG\r\n\x1a\n" + b"\0" * 16)
put("fuzz_picture", "metafile_header.emf", struct.pack("<II", 1, 108) + b"\0" * 32 + b" EMF")

# Metafiles: real records of both formats (text, polygons, bitmaps, saved states), for the picture
# loader (which draws them) and for the metafile checks (which guard the converting libraries).
def emf_record(kind, payload):
    payload += b"\0" * (-len(payload) % 4)
    return struct.pack("<II", kind, 8 + len(payload)) + payload


def emf(records, width=64, height=48, handles=4):
    records = b"".join(records) + emf_record(14, struct.pack("<III", 0, 16, 20))
    count = 1
    at = 0
    while at < len(records):
        at += struct.unpack_from("<I", records, at + 4)[0]
        count += 1
    header = struct.pack("<II4i4i4sIIIHHIIIiiiiIIIii", 1, 108, 0, 0, width - 1, height - 1,
                         0, 0, width * 2540 // 96, height * 2540 // 96, b" EMF", 0x10000,
                         108 + len(records), count, handles, 0, 0, 0, 0, 1024, 768, 271, 203,
                         0, 0, 0, 270933, 203200)
    return header + records


def emf_font(index, height, face):
    name = face.encode("utf-16-le").ljust(64, b"\0")
    return emf_record(82, struct.pack("<Iiiiii4B4B", index, -height, 0, 0, 0, 400, 0, 0, 0, 0,
                                      0, 0, 0, 0) + name)


def emf_text(x, y, text, wide=True):
    string = text.encode("utf-16-le" if wide else "latin-1")
    string += b"\0" * (-len(string) % 4)
    off_string = 76
    off_dx = off_string + len(string)
    fixed = struct.pack("<4iIffiiIII4iI", 0, 0, 63, 47, 1, 0, 0, x, y, len(text), off_string, 0,
                        0, 0, 0, 0, off_dx)
    return emf_record(84 if wide else 83, fixed + string + struct.pack("<%di" % len(text), *[7] * len(text)))


def emf_dib(width, height, bpp, bits, colours, compression=0):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, compression, len(bits), 3780, 3780,
                       len(colours), 0)
    info += b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    fixed = struct.pack("<4iiiiiiiIIIIIIii", 0, 0, 63, 47, 2, 2, 0, 0, width, height, 80, len(info),
                        80 + len(info), len(bits), 0, 0x00CC0020, 20, 16)
    return emf_record(81, fixed + info + bits)


pen = emf_record(38, struct.pack("<IIiiI", 1, 0, 1, 0, 0x0000FF))
brush = emf_record(39, struct.pack("<IIII", 2, 0, 0x00C08040, 0))
emf_seeds = {
    "text.emf": emf([emf_font(3, 12, "DejaVu Sans"), emf_record(37, struct.pack("<I", 3)),
                     emf_record(24, struct.pack("<I", 0x000080)), emf_record(18, struct.pack("<I", 1)),
                     emf_text(4, 20, "Olá, castelo"), emf_text(4, 40, "abc", wide=False)]),
    "polygons.emf": emf([pen, brush, emf_record(37, struct.pack("<I", 1)), emf_record(37, struct.pack("<I", 2)),
                         emf_record(3, struct.pack("<4iI", 0, 0, 40, 40, 3) + struct.pack("<6i", 1, 1, 40, 5, 20, 40)),
                         emf_record(86, struct.pack("<4iI", 0, 0, 40, 40, 4) + struct.pack("<8h", 5, 5, 30, 5, 30, 30, 5, 30)),
                         emf_record(91, struct.pack("<4iII", 0, 0, 60, 40, 2, 6) + struct.pack("<II", 3, 3)
                                    + struct.pack("<12h", 40, 1, 60, 1, 50, 20, 40, 25, 60, 25, 50, 45)),
                         emf_record(27, struct.pack("<ii", 2, 44)), emf_record(54, struct.pack("<ii", 60, 44))]),
    "bitmaps.emf": emf([emf_dib(4, 4, 8, bytes(range(16)), GREY16),
                        emf_dib(3, 2, 24, rows(3, 2, 24, 0x60), []),
                        emf_dib(8, 2, 1, rows(8, 2, 1, 0x5A), [(0, 0, 0), (255, 255, 255)])]),
    "rle_bitmap.emf": emf([emf_dib(8, 4, 8, rle8, GREY256[:16], compression=1)]),
    "saved_states.emf": emf([emf_record(33, b""), pen, emf_record(37, struct.pack("<I", 1)), emf_record(33, b""),
                             emf_record(42, struct.pack("<4i", 2, 2, 30, 30)), emf_record(34, struct.pack("<i", -1)),
                             emf_record(43, struct.pack("<4i", 20, 20, 60, 44)), emf_record(34, struct.pack("<i", -1))]),
}


def wmf_record(function, payload=b""):
    payload += b"\0" * (len(payload) % 2)
    return struct.pack("<IH", 3 + len(payload) // 2, function) + payload


def wmf(records, width=64, height=48, objects=4):
    records = [wmf_record(0x020C, struct.pack("<hh", height, width))] + records + [wmf_record(0)]
    body = b"".join(records)
    largest = max(struct.unpack_from("<I", r)[0] for r in records)
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, 9 + len(body) // 2, objects, largest, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, width, height, 96, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack_from("<H", placeable, i)[0]
    return placeable + struct.pack("<H", checksum) + header + body


def wmf_dib(width, height, bpp, bits, colours):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0, len(bits), 3780, 3780, len(colours), 0)
    info += b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    # STRETCHDIB: raster operation, colour usage, source and destination rectangles, the DIB
    return wmf_record(0x0F43, struct.pack("<IHhhhhhhhh", 0x00CC0020, 0, height, width, 0, 0, 16, 20, 2, 2) + info + bits)


wmf_pen = wmf_record(0x02FA, struct.pack("<HhhI", 0, 1, 0, 0x0000FF))
wmf_brush = wmf_record(0x02FC, struct.pack("<HIh", 0, 0x00C08040, 0))
wmf_font = wmf_record(0x02FB, struct.pack("<hhhhh8B", -12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0)
                      + b"DejaVu Sans".ljust(32, b"\0"))
wmf_seeds = {
    "text.wmf": wmf([wmf_font, wmf_record(0x012D, struct.pack("<H", 0)),
                     wmf_record(0x0209, struct.pack("<I", 0x000080)),
                     wmf_record(0x0521, struct.pack("<H", 6) + "Olá, c".encode("latin-1") + struct.pack("<hh", 20, 4)),
                     wmf_record(0x0A32, struct.pack("<hhHH", 40, 4, 3, 0) + b"abc\0")]),
    "polygons.wmf": wmf([wmf_pen, wmf_brush, wmf_record(0x012D, struct.pack("<H", 0)),
                         wmf_record(0x012D, struct.pack("<H", 1)),
                         wmf_record(0x0324, struct.pack("<H6h", 3, 1, 1, 40, 5, 20, 40)),
                         wmf_record(0x0325, struct.pack("<H8h", 4, 5, 5, 30, 5, 30, 30, 5, 30)),
                         wmf_record(0x0538, struct.pack("<HHH12h", 2, 3, 3, 40, 1, 60, 1, 50, 20, 40, 25, 60, 25, 50, 45)),
                         wmf_record(0x0214, struct.pack("<hh", 44, 2)), wmf_record(0x0213, struct.pack("<hh", 44, 60))]),
    "bitmaps.wmf": wmf([wmf_dib(4, 4, 8, bytes(range(16)), GREY16), wmf_dib(3, 2, 24, rows(3, 2, 24, 0x60), [])]),
    "saved_states.wmf": wmf([wmf_record(0x001E), wmf_pen, wmf_record(0x012D, struct.pack("<H", 0)),
                             wmf_record(0x001E), wmf_record(0x0418, struct.pack("<4h", 30, 30, 2, 2)),
                             wmf_record(0x0127, struct.pack("<h", -1)),
                             wmf_record(0x041B, struct.pack("<4h", 44, 60, 20, 20)),
                             wmf_record(0x0127, struct.pack("<h", -1))], objects=1),
}
for name, data in list(emf_seeds.items()) + list(wmf_seeds.items()):
    put("fuzz_picture", name, data)
    put("fuzz_metafile", name, data)

# The SVG the EMF converter writes, in its own form: defs, a clip path, an image, text.
put("fuzz_metafile", "converted.svg", b"""<?xml version="1.0"  encoding="UTF-8" standalone="no"?>
<svg version="1.1" xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="48">
<defs><clipPath id="clip-1"><path d="M 0 0 L 64 0 L 64 48 Z"/></clipPath></defs>
<g clip-path="url(#clip-1)"><path style="fill:#4080C0;stroke:none" d="M 5 5 L 30 5 L 30 30 Z"/>
<image width="2" height="2" x="1" y="1" xlink:href="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNgAAAAAgABSK+kcQAAAABJRU5ErkJggg==" />
<use id="img-1-ign" xlink:href="#clip-1" />
<text x="4" y="20" font-family="DejaVu Sans" font-size="12" fill="#800000"><![CDATA[Ol\xc3\xa1, castelo]]></text></g>
</svg>
""")
put("fuzz_metafile", "entity.svg", b"""<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaa">]><svg xmlns="http://www.w3.org/2000/svg"><text>&a;</text></svg>""")
put("fuzz_metafile", "external_image.svg", b"""<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><text><![CDATA[x]]></text><image xlink:href="/tmp/a.png" width="9" height="9"/></svg>""")

# Layout files.
lines = [("/jogo/Tiles/Demo/%d.bmp" % n).encode() for n in range(12)] + [str(n).encode() for n in range(12)]
put("fuzz_layouttext", "crlf_24.Q8K", b"\r\n".join(lines) + b"\r\n")
put("fuzz_layouttext", "lf_24.Q8K", b"\n".join(lines) + b"\n")
put("fuzz_layouttext", "cr_24.Q8K", b"\r".join(lines) + b"\r")
put("fuzz_layouttext", "mixed_ends.Q8K", b"a\r\nb\nc\rd\n\re\r\r\n")
put("fuzz_layouttext", "no_final_end.Q8K", b"\r\n".join(lines))
put("fuzz_layouttext", "nul_bytes.Q8K", b"\r\n".join(lines[:3]) + b"\r\n/a\0b/1.bmp\r\n\0\r\n")
put("fuzz_layouttext", "latin1.Q8K", b"/jogo/Tiles/Cora\xe7\xe3o/0.bmp\r\n0\r\n")
put("fuzz_layouttext", "long_line.Q8K", b"/" + b"x" * 65536 + b".bmp\r\n0\r\n")
put("fuzz_layouttext", "fewer_lines.Q8K", b"\r\n".join(lines[:5]) + b"\r\n")
put("fuzz_layouttext", "more_lines.Q8K", b"\r\n".join(lines * 3) + b"\r\n")
put("fuzz_layouttext", "placeholder.Q8K",
    b"".join(b"%%%d:-address%%\r\n" % k for k in range(1, 13)) + b"".join(b"%%%d-nm%%\r\n" % k for k in range(1, 13)))
put("fuzz_layouttext", "empty.Q8K", b"")
put("fuzz_layouttext", "only_ends.Q8K", b"\r\n\r\n\n\r")

# Window captions and texts to split (the first byte picks the delimiter's length).
put("fuzz_exportname", "noname", b"\x00NONAME1")
put("fuzz_exportname", "folder_with_dot", "\x01/tmp/jogo.2 ñandú/Docs/castelo.Q8K".encode())
put("fuzz_exportname", "temp_derived", b"\x02/app/Temp/TMP1.Q8K")
put("fuzz_exportname", "dots", b"\x01..a..b.")
put("fuzz_exportname", "only_folder", b"\x03/a/b/")
put("fuzz_exportname", "latin1", b"\x01/pasta/cora\xe7\xe3o.Q8K")
put("fuzz_exportname", "line_ends", b"\x02/a/b\r\nc.d\ne")
put("fuzz_exportname", "empty", b"")
put("fuzz_exportname", "repeated_delimiter", b"\x03abcabcabcab")

# Messages of a later start to the running editor (the first byte picks the size of the pieces
# they arrive in).
def handed(paths):
    out = b"Q8KF" + struct.pack(">I", len(paths))
    for path in paths:
        data = path.encode()
        out += struct.pack(">I", len(data)) + data
    return out


put("fuzz_handedfiles", "one", b"\x07" + handed(["/home/ana/castelo.Q8K"]))
put("fuzz_handedfiles", "two", b"\x00" + handed(["/tmp/jogo.2 ñandú/a.Q8K", "/t/Demo/Demo.Q8S"]))
put("fuzz_handedfiles", "none", b"\x03" + handed([]))
put("fuzz_handedfiles", "relative", b"\x05" + handed(["castelo.Q8K"]))
