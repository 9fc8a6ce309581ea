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
