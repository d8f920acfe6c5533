"""Writes the picture files the format tests read, and beside each the pixels
an independent decoder gives for it, as a binary PPM (NAME.expected.ppm).

JPEG, MPO and JPS files are written by Pillow or ImageMagick and their
expected pixels come from Pillow's decoding (libjpeg-turbo, as ours). PNG
files are written here sample by sample, so that every colour type, bit
depth, transparency and interlacing can be made, and their expected pixels
are worked out from the samples themselves.

Usage: make_fixtures.py FOLDER
"""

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

    # Big-endian EXIF, as some cameras write it, made by hand: one IFD0 entry,
    # orientation 8, in an APP1 segment just after the start marker.
    plain = os.path.join(folder, "orientation1.jpg")
    with open(plain, "rb") as f:
        jpeg = f.read()
    tiff = (b"MM\x00\x2a" + struct.pack(">I", 8) + struct.pack(">H", 1)
            + struct.pack(">HHIHH", 0x0112, 3, 1, 8, 0) + struct.pack(">I", 0))
    app1 = b"Exif\x00\x00" + tiff
    path = os.path.join(folder, "orientation8mm.jpg")
    with open(path, "wb") as f:
        f.write(jpeg[:2] + b"\xff\xe1" + struct.pack(">H", 2 + len(app1))
                + app1 + jpeg[2:])
    with Image.open(path) as img:
        assert img.getexif()[0x0112] == 8
        save_expected(folder, "orientation8mm", ImageOps.exif_transpose(img))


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
