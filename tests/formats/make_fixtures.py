"""Writes the picture files the format tests read, and beside each the pixels
an independent decoder gives for it, as a binary PPM (NAME.expected.ppm).

JPEG, MPO and JPS files are written by Pillow or ImageMagick (EXIF blocks
and an MP index of three pictures are put together here around them) and
their expected pixels come from Pillow's decoding (libjpeg-turbo, as ours)
and its EXIF orientation. PNG
files are written here sample by sample, so that every colour type, bit
depth, transparency and interlacing can be made, and their expected pixels
are worked out from the samples themselves.

Usage: make_fixtures.py FOLDER
"""

import io
import os
import struct
import subprocess
import sys
import zlib

from PIL import Image, ImageOps


def scene(width, height, shift=0):
    """A picture with a different colour in each corner and gradients
    between, so that flipped rows, turned pictures and swapped red and blue
    all show."""
    img = Image.new("RGB", (width, height))
    px = img.load()
    for y in range(height):
        for x in range(width):
            px[x, y] = (
                (x + shift) * 255 // max(1, width - 1) % 256,
                y * 255 // max(1, height - 1),
                (x * 7 + y * 13 + shift * 3) % 256,
            )
    corners = {
        (0, 0): (255, 0, 0),
        (1, 0): (0, 255, 0),
        (0, 1): (0, 0, 255),
        (1, 1): (255, 255, 0),
    }
    patch = max(2, min(width, height) // 5)
    for (cx, cy), colour in corners.items():
        for y in range(patch):
            for x in range(patch):
                px[cx * (width - patch) + x, cy * (height - patch) + y] = colour
    return img


def save_expected(folder, name, img):
    img.convert("RGB").save(os.path.join(folder, name + ".expected.ppm"))


def decoded(path):
    with Image.open(path) as img:
        return img.convert("RGB")


def write_jpegs(folder):
    base = scene(37, 23)
    cases = {
        "baseline420": dict(quality=92, subsampling=2),
        "baseline444": dict(quality=95, subsampling=0),
        "baseline422": dict(quality=80, subsampling=1),
        "progressive": dict(quality=92, progressive=True),
    }
    for name, options in cases.items():
        path = os.path.join(folder, name + ".jpg")
        base.save(path, "JPEG", **options)
        save_expected(folder, name, decoded(path))

    grey = os.path.join(folder, "grey.jpg")
    base.convert("L").save(grey, "JPEG", quality=90)
    save_expected(folder, "grey", decoded(grey))

    base.convert("CMYK").save(os.path.join(folder, "cmyk.jpg"), "JPEG")
    Image.new("RGB", (1, 8), (200, 30, 60)).save(
        os.path.join(folder, "narrow.jpg"), "JPEG")

    for orientation in range(1, 9):
        name = "orientation%d" % orientation
        path = os.path.join(folder, name + ".jpg")
        exif = Image.Exif()
        exif[0x0112] = orientation
        base.save(path, "JPEG", quality=95, subsampling=0, exif=exif.tobytes())
        with Image.open(path) as img:
            save_expected(folder, name, ImageOps.exif_transpose(img))

    # EXIF made by hand, as some cameras write it: big-endian, or with the
    # orientation stored as another type than a SHORT.
    with open(os.path.join(folder, "orientation1.jpg"), "rb") as f:
        jpeg = f.read()
    for name, order, kind, orientation in (
            ("orientation8mm", ">", 3, 8),
            ("orientation6long", "<", 4, 6),
            ("orientation7longmm", ">", 4, 7),
            ("orientation3sshort", ">", 8, 3),
            ("orientation5byte", "<", 1, 5)):
        path = os.path.join(folder, name + ".jpg")
        with open(path, "wb") as f:
            f.write(with_orientation(jpeg, orientation, order, kind))
        with Image.open(path) as img:
            # Pillow takes a BYTE for binary data, not a number.
            assert img.getexif()[0x0112] == (
                bytes([orientation]) if kind == 1 else orientation)
            save_expected(folder, name, ImageOps.exif_transpose(img))


def with_orientation(jpeg, orientation, order=">", kind=3):
    """The JPEG with an APP1 segment just after its start marker whose EXIF
    holds one IFD0 entry: the orientation, in byte order `order` ("<" or
    ">") and of TIFF type `kind` (1 BYTE, 3 SHORT, 4 LONG, 8 SSHORT)."""
    if kind == 4:
        value = struct.pack(order + "I", orientation)
    elif kind in (3, 8):
        value = struct.pack(order + "HH", orientation, 0)
    else:
        value = bytes([orientation, 0, 0, 0])
    tiff = ((b"MM" if order == ">" else b"II") + struct.pack(order + "HI", 42, 8)
            + struct.pack(order + "HHHI", 1, 0x0112, kind, 1) + value
            + struct.pack(order + "I", 0))
    app1 = b"Exif\x00\x00" + tiff
    return (jpeg[:2] + b"\xff\xe1" + struct.pack(">H", 2 + len(app1)) + app1
            + jpeg[2:])


def write_mpo(folder):
    left = scene(64, 48)
    right = scene(64, 48, shift=9)
    path = os.path.join(folder, "pair.mpo")
    left.save(path, save_all=True, append_images=[right], quality=92)
    with Image.open(path) as img:
        assert img.format == "MPO" and img.n_frames == 2
        img.seek(0)
        save_expected(folder, "pair.left", img)
        img.seek(1)
        save_expected(folder, "pair.right", img)

    # A small copy of the left eye between the eyes, as a camera's large
    # thumbnail, in an index written here: Pillow writes two pictures only.
    frames = []
    for picture in (left, left.resize((16, 12)), right):
        out = io.BytesIO()
        picture.save(out, "JPEG", quality=92)
        frames.append(out.getvalue())
    path = os.path.join(folder, "thumbnailed.mpo")
    with open(path, "wb") as f:
        f.write(mpo_file(frames, [0x030000, 0x010002, 0x020002]))
    with Image.open(path) as img:
        assert img.format == "MPO" and img.n_frames == 3
        save_expected(folder, "thumbnailed.left", img)
        img.seek(2)
        save_expected(folder, "thumbnailed.right", img)


def mpo_file(frames, types):
    """The JPEG pictures `frames` one after another, with an MP index of
    the MP types `types` in an APP2 segment after the first one's start
    marker (little-endian, offsets from the MP header)."""
    count = len(frames)
    ifd = struct.pack("<H", 3)
    ifd += struct.pack("<HHI4s", 0xB000, 7, 4, b"0100")
    ifd += struct.pack("<HHII", 0xB001, 4, 1, count)
    entries_at = 8 + len(ifd) + 12 + 4
    ifd += struct.pack("<HHII", 0xB002, 7, 16 * count, entries_at) + bytes(4)
    header_bytes = 8 + len(ifd) + 16 * count
    segment_bytes = 2 + 2 + 4 + header_bytes
    first_size = len(frames[0]) + segment_bytes
    entries = b""
    at = first_size
    for i, (frame, kind) in enumerate(zip(frames, types)):
        size = first_size if i == 0 else len(frame)
        # The MP header starts after SOI, the APP2 marker, its length and
        # "MPF\0".
        offset = 0 if i == 0 else at - (2 + 4 + 4)
        entries += struct.pack("<IIIHH", kind, size, offset, 0, 0)
        if i > 0:
            at += len(frame)
    mp = b"II*\x00" + struct.pack("<I", 8) + ifd + entries
    app2 = b"\xff\xe2" + struct.pack(">H", 2 + 4 + len(mp)) + b"MPF\x00" + mp
    assert len(app2) == segment_bytes
    return frames[0][:2] + app2 + frames[0][2:] + b"".join(frames[1:])


def write_jps(folder):
    # The right eye's picture first: the cross-eyed order of JPS files.
    for name, right_width, left_width in (("pair", 40, 40), ("odd", 33, 32)):
        right_png = os.path.join(folder, name + ".jps-right.png")
        left_png = os.path.join(folder, name + ".jps-left.png")
        scene(right_width, 30, shift=5).save(right_png)
        scene(left_width, 30).save(left_png)
        jps = os.path.join(folder, name + ".jps")
        subprocess.run(
            ["convert", right_png, left_png, "+append", "-quality", "95",
             "jpg:" + jps],
            check=True)
        whole = decoded(jps)
        half = whole.width // 2
        save_expected(folder, name + ".jps-lefthalf",
                      whole.crop((0, 0, half, whole.height)))
        save_expected(folder, name + ".jps-righthalf",
                      whole.crop((half, 0, 2 * half, whole.height)))

    # The pair with every EXIF orientation: the halves are the eyes as
    # stored, each turned upright on its own.
    with open(os.path.join(folder, "pair.jps"), "rb") as f:
        jps = f.read()
    for orientation in range(1, 9):
        name = "oriented%d" % orientation
        path = os.path.join(folder, name + ".jps")
        with open(path, "wb") as f:
            f.write(with_orientation(jps, orientation))
        with Image.open(path) as img:
            img.load()
            half = img.width // 2
            for side, box in (("left", (0, 0, half, img.height)),
                              ("right", (half, 0, 2 * half, img.height))):
                eye = ImageOps.exif_transpose(img.crop(box))
                assert (eye.width == img.height) == (orientation >= 5)
                save_expected(folder, "%s.jps-%shalf" % (name, side), eye)


# PNG, sample by sample -------------------------------------------------------

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
# Adam7: x start, y start, x step, y step of each pass.
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
         (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, data):
    body = kind + data
    return (struct.pack(">I", len(data)) + body
            + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))


def pack_row(pixels, depth):
    samples = [s for pixel in pixels for s in pixel]
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out = bytearray()
    per_byte = 8 // depth
    for i in range(0, len(samples), per_byte):
        byte = 0
        group = samples[i:i + per_byte]
        for j, s in enumerate(group):
            byte |= s << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def write_png(path, rows, color_type, depth, palette=None, trns=None,
              interlace=False):
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    if interlace:
        for x0, y0, dx, dy in ADAM7:
            for y in range(y0, height, dy):
                line = [rows[y][x] for x in range(x0, width, dx)]
                if line:
                    raw += b"\0" + pack_row(line, depth)
    else:
        for row in rows:
            raw += b"\0" + pack_row(row, depth)
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth,
                                       color_type, 0, 0, int(interlace)))
    if palette:
        data += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        data += chunk(b"tRNS", trns)
    # Several IDAT chunks, as large files have them.
    packed = zlib.compress(bytes(raw), 9)
    for at in range(0, len(packed), 97):
        data += chunk(b"IDAT", packed[at:at + 97])
    data += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def rounded(numerator, denominator):
    return (2 * numerator + denominator) // (2 * denominator)


def to_eight(value, alpha, depth):
    """A component of `depth` bits with its alpha to 8 bits over black."""
    top = (1 << depth) - 1
    if depth == 16:
        return rounded(value * alpha, top * 257)
    return rounded(value * 255 // top * alpha, top)


def png_case(folder, name, rows, color_type, depth, palette=None,
             trns_alpha=None, trns=None, interlace=False):
    write_png(os.path.join(folder, name + ".png"), rows, color_type, depth,
              palette, trns, interlace)
    top = (1 << depth) - 1
    img = Image.new("RGB", (len(rows[0]), len(rows)))
    px = img.load()
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            if color_type == 3:
                alpha = trns_alpha[pixel[0]] if trns_alpha and \
                    pixel[0] < len(trns_alpha) else 255
                px[x, y] = tuple(rounded(c * alpha, 255)
                                 for c in palette[pixel[0]])
                continue
            colour = pixel[:3] if color_type in (2, 6) else pixel[:1] * 3
            alpha = top
            if color_type in (4, 6):
                alpha = pixel[-1]
            elif trns_alpha is not None and tuple(pixel) == trns_alpha:
                alpha = 0
            px[x, y] = tuple(to_eight(c, alpha, depth) for c in colour)
    save_expected(folder, name, img)


def sample(x, y, k, depth):
    top = (1 << depth) - 1
    return (x * 37 + y * 101 + k * 59 + x * y * 7) % (top + 1)


def write_pngs(folder):
    w, h = 13, 11

    def rows(channels, depth, special=None):
        out = []
        for y in range(h):
            row = []
            for x in range(w):
                pixel = tuple(sample(x, y, k, depth) for k in range(channels))
                if special:
                    pixel = special(x, y, pixel)
                row.append(pixel)
            out.append(row)
        return out

    def edges(depth):
        # A pixel of zero alpha and one of full alpha.
        def special(x, y, pixel):
            if (x, y) == (0, 0):
                return pixel[:-1] + (0,)
            if (x, y) == (1, 0):
                return pixel[:-1] + ((1 << depth) - 1,)
            return pixel
        return special

    png_case(folder, "rgb8", rows(3, 8), 2, 8)
    png_case(folder, "rgba8", rows(4, 8, edges(8)), 6, 8)
    png_case(folder, "grey8", rows(1, 8), 0, 8)
    for depth in (1, 2, 4):
        png_case(folder, "grey%d" % depth, rows(1, depth), 0, depth)
    png_case(folder, "greyalpha8", rows(2, 8, edges(8)), 4, 8)

    palette = [((i * 53) % 256, (i * 97 + 30) % 256, (255 - i * 17) % 256)
               for i in range(16)]
    png_case(folder, "palette4", rows(1, 4), 3, 4, palette=palette)
    alphas = [0, 64, 128, 255, 200, 7]
    png_case(folder, "palette4trns", rows(1, 4), 3, 4, palette=palette,
             trns_alpha=alphas, trns=bytes(alphas))
    png_case(folder, "palette2interlaced", rows(1, 2), 3, 2,
             palette=palette[:4], interlace=True)
    png_case(folder, "palette1", rows(1, 1), 3, 1, palette=palette[:2])
    png_case(folder, "palette2", rows(1, 2), 3, 2, palette=palette[:4],
             trns_alpha=alphas[:4], trns=bytes(alphas[:4]))
    every = [(i, 255 - i, i * 7 % 256) for i in range(256)]
    png_case(folder, "palette8", rows(1, 8), 3, 8, palette=every,
             trns_alpha=list(range(256)), trns=bytes(range(256)))
    # Invalid: indices past the end of the palette (which PNG readers turn
    # into black, grey or the first colour), and a tRNS chunk longer than
    # the palette (which libpng drops and Pillow applies).
    for name, interlace in (("paletteshort", False),
                            ("paletteshortinterlaced", True)):
        write_png(os.path.join(folder, name + ".png"), rows(1, 4), 3, 4,
                  palette=palette[:5], interlace=interlace)
    write_png(os.path.join(folder, "palettelongtrns.png"), rows(1, 2), 3, 2,
              palette=palette[:4], trns=bytes(alphas[:5]))

    rgb = rows(3, 8)
    key = rgb[3][4]
    png_case(folder, "rgb8trns", rgb, 2, 8, trns_alpha=key,
             trns=struct.pack(">HHH", *key))

    def near_steps(x, y, pixel):
        # Values either side of a rounding step: v / 257 is halfway at
        # 257 k + 128.5.
        steps = [257 * 100 + 128, 257 * 100 + 129, 65535, 0, 127, 128, 129]
        return tuple(steps[(x + k) % len(steps)] if y == 0 else s
                     for k, s in enumerate(pixel))

    png_case(folder, "rgb16", rows(3, 16, near_steps), 2, 16)
    png_case(folder, "rgba16", rows(4, 16, edges(16)), 6, 16)
    grey16 = rows(1, 16)
    png_case(folder, "grey16trns", grey16, 0, 16, trns_alpha=grey16[2][5],
             trns=struct.pack(">H", grey16[2][5][0]))
    png_case(folder, "rgb8interlaced", rows(3, 8), 2, 8, interlace=True)
    png_case(folder, "rgba16interlaced", rows(4, 16, edges(16)), 6, 16,
             interlace=True)


def main():
    folder = sys.argv[1]
    write_jpegs(folder)
    write_mpo(folder)
    write_jps(folder)
    write_pngs(folder)


if __name__ == "__main__":
    main()
