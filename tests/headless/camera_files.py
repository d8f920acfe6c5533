"""Writes camera files with metadata for the batch tool's metadata and colour
tests: JPEG and PNG pairs (and an MPO and a JPS) whose EXIF blocks name a
camera, a date and a place and hold a thumbnail, with colour profiles, and
copies of them with a damaged EXIF block or profile. Beside each picture
converted to sRGB by Pillow's ImageCms (Little CMS) it writes the converted
pixels as NAME.srgb.ppm, and the pixels as decoded as NAME.ppm.

The profiles are read from FOLDER/NAME.icc, which the test writes first.

Usage: camera_files.py FOLDER
"""

import io
import os
import struct
import sys
import zlib

from PIL import Image, ImageCms

TYPES = {"ascii": 2, "short": 3, "long": 4, "rational": 5}


def scene(width, height, shift=0):
    """Saturated colours all over, and a different one in each corner."""
    img = Image.new("RGB", (width, height))
    px = img.load()
    for y in range(height):
        for x in range(width):
            px[x, y] = ((x * 255 // (width - 1) + shift * 17) % 256,
                        (y * 255 // (height - 1) + shift * 5) % 256,
                        (x * 37 + y * 91 + shift * 3) % 256)
    for (cx, cy), colour in {(0, 0): (255, 0, 0), (1, 0): (0, 255, 0),
                             (0, 1): (0, 0, 255),
                             (1, 1): (255, 255, 0)}.items():
        for y in range(3):
            for x in range(3):
                px[cx * (width - 3) + x, cy * (height - 3) + y] = colour
    return img


def value_bytes(kind, value):
    if kind == "ascii":
        return value.encode() + b"\0"
    if kind == "short":
        return b"".join(struct.pack(">H", v) for v in value)
    if kind == "long":
        return b"".join(struct.pack(">I", v) for v in value)
    return b"".join(struct.pack(">II", n, d) for n, d in value)


def count_of(kind, value):
    return len(value) + 1 if kind == "ascii" else len(value)


def tiff(ifd0, exif, gps, thumbnail=None):
    """A big-endian TIFF structure: IFD0 leading to an EXIF and a GPS IFD,
    and with `thumbnail` (JPEG bytes) an IFD1 that holds it. Each IFD is a
    list of (tag, kind, value)."""
    ifds = [list(ifd0), list(exif), list(gps)]
    ifds[0] += [(0x8769, "long", [0]), (0x8825, "long", [0])]
    if thumbnail:
        ifds.append([(0x0103, "short", [6]), (0x0201, "long", [0]),
                     (0x0202, "long", [len(thumbnail)])])
    for ifd in ifds:
        ifd.sort()
    sizes = [2 + 12 * len(ifd) + 4 for ifd in ifds]
    starts = [8]
    for size in sizes[:-1]:
        starts.append(starts[-1] + size)
    data_at = starts[-1] + sizes[-1]
    # Values longer than 4 bytes follow the IFDs, then the thumbnail.
    extra = b""
    for ifd in ifds:
        for _, kind, value in ifd:
            if len(value_bytes(kind, value)) > 4:
                extra += value_bytes(kind, value)
    thumbnail_at = data_at + len(extra)
    pointers = {0x8769: starts[1], 0x8825: starts[2], 0x0201: thumbnail_at}
    out = b"MM\0*" + struct.pack(">I", 8)
    extra = b""
    for i, ifd in enumerate(ifds):
        out += struct.pack(">H", len(ifd))
        for tag, kind, value in ifd:
            if tag in pointers:
                value = [pointers[tag]]
            raw = value_bytes(kind, value)
            if len(raw) > 4:
                field = struct.pack(">I", data_at + len(extra))
                extra += raw
            else:
                field = raw.ljust(4, b"\0")
            out += struct.pack(">HHI", tag, TYPES[kind],
                               count_of(kind, value)) + field
        following = starts[3] if i == 0 and thumbnail else 0
        out += struct.pack(">I", following)
    return out + extra + (thumbnail or b"")


def camera_exif(model, date, orientation, thumbnail=True):
    thumb = io.BytesIO()
    scene(8, 6).save(thumb, "JPEG", quality=60)
    return tiff(
        [(0x010F, "ascii", "Lumivex"), (0x0110, "ascii", model),
         (0x0112, "short", [orientation])],
        [(0x9003, "ascii", date), (0xA002, "long", [4000]),
         (0xA003, "long", [3000])],
        [(0x0000, "long", [0x02020000]), (0x0001, "ascii", "N"),
         (0x0002, "rational", [(48, 1), (51, 1), (2900, 100)]),
         (0x0003, "ascii", "E"),
         (0x0004, "rational", [(2, 1), (17, 1), (4000, 100)])],
        thumb.getvalue() if thumbnail else None)


def damaged(block):
    """The block with its EXIF IFD's offset past its end."""
    at = block.index(struct.pack(">HHI", 0x8769, 4, 1)) + 8
    return block[:at] + struct.pack(">I", len(block) + 64) + block[at + 4:]


def profile(folder, name):
    with open(os.path.join(folder, name + ".icc"), "rb") as f:
        return f.read()


def save_ppm(folder, name, img):
    img.convert("RGB").save(os.path.join(folder, name + ".ppm"))


def save_jpeg(folder, name, img, exif=None, icc=None):
    options = dict(quality=95, subsampling=0)
    if exif is not None:
        options["exif"] = b"Exif\0\0" + exif
    if icc is not None:
        options["icc_profile"] = icc
    path = os.path.join(folder, name)
    img.save(path, "JPEG", **options)
    return path


def save_png(folder, name, img, exif=None, icc=None):
    options = {}
    if exif is not None:
        options["exif"] = b"Exif\0\0" + exif
    if icc is not None:
        options["icc_profile"] = icc
    path = os.path.join(folder, name)
    img.save(path, "PNG", **options)
    return path


def segments(jpeg):
    """The JPEG's marker segments before its first scan, as (start, end)."""
    found = []
    at = 2
    while jpeg[at + 1] != 0xDA:
        length = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        found.append((at, at + 2 + length))
        at += 2 + length
    return found


def without_segment(path, out, number):
    """The JPEG at `path` without its ICC_PROFILE segment `number`."""
    with open(path, "rb") as f:
        jpeg = f.read()
    for start, end in segments(jpeg):
        if jpeg[start + 4:start + 16] == b"ICC_PROFILE\0" and \
                jpeg[start + 16] == number:
            jpeg = jpeg[:start] + jpeg[end:]
            break
    with open(out, "wb") as f:
        f.write(jpeg)


def with_bad_chunk_crc(path, kind):
    """The PNG at `path` with the CRC of its first `kind` chunk wrong."""
    with open(path, "rb") as f:
        png = bytearray(f.read())
    at = 8
    while png[at + 4:at + 8] != kind:
        at += 12 + struct.unpack(">I", png[at:at + 4])[0]
    end = at + 8 + struct.unpack(">I", png[at:at + 4])[0]
    png[end] ^= 0xFF
    with open(path, "wb") as f:
        f.write(png)


def mpo(frames):
    """JPEG pictures one after another with an MP index of two pictures in
    an APP2 segment after the first one's start marker."""
    count = len(frames)
    ifd = struct.pack("<H", 3)
    ifd += struct.pack("<HHI4s", 0xB000, 7, 4, b"0100")
    ifd += struct.pack("<HHII", 0xB001, 4, 1, count)
    entries_at = 8 + len(ifd) + 12 + 4
    ifd += struct.pack("<HHII", 0xB002, 7, 16 * count, entries_at) + bytes(4)
    header_bytes = 8 + len(ifd) + 16 * count
    first_size = len(frames[0]) + 2 + 2 + 4 + header_bytes
    entries = b""
    at = first_size
    for i, frame in enumerate(frames):
        size = first_size if i == 0 else len(frame)
        offset = 0 if i == 0 else at - (2 + 4 + 4)
        kind = 0x030000 if i == 0 else 0x020002
        entries += struct.pack("<IIIHH", kind, size, offset, 0, 0)
        if i > 0:
            at += len(frame)
    mp = b"II*\x00" + struct.pack("<I", 8) + ifd + entries
    app2 = b"\xff\xe2" + struct.pack(">H", 2 + 4 + len(mp)) + b"MPF\x00" + mp
    return frames[0][:2] + app2 + frames[0][2:] + b"".join(frames[1:])


def to_srgb(img, icc):
    """`img` in profile `icc` converted to sRGB by Little CMS through
    Pillow, perceptually."""
    source = ImageCms.ImageCmsProfile(io.BytesIO(icc))
    target = ImageCms.createProfile("sRGB")
    return ImageCms.profileToProfile(img, source, target, renderingIntent=0)


def write_camera_pair(folder):
    large = profile(folder, "largep3")
    left_exif = camera_exif("TestCam 3D L", "2024:05:17 10:20:30", 6)
    right_exif = camera_exif("TestCam 3D R", "2023:01:02 03:04:05", 6)
    left, right = scene(48, 32), scene(48, 32, shift=1)
    save_jpeg(folder, "cam_L.jpg", left, left_exif, large)
    save_jpeg(folder, "cam_R.jpg", right, right_exif, large)
    upright_exif = camera_exif("TestCam 3D L", "2024:05:17 10:20:30", 1)
    save_png(folder, "cam_L.png", left, upright_exif, large)
    save_png(folder, "cam_R.png", right,
             camera_exif("TestCam 3D R", "2023:01:02 03:04:05", 1), large)

    frames = []
    for img, exif in ((left, left_exif), (right, right_exif)):
        out = io.BytesIO()
        img.save(out, "JPEG", quality=95, exif=b"Exif\0\0" + exif,
                 icc_profile=large)
        frames.append(out.getvalue())
    with open(os.path.join(folder, "cam.mpo"), "wb") as f:
        f.write(mpo(frames))
    both = Image.new("RGB", (96, 32))
    both.paste(right, (0, 0))
    both.paste(left, (48, 0))
    save_jpeg(folder, "cam.jps", both, left_exif, large)


def write_damaged(folder):
    p3 = profile(folder, "p3")
    large = profile(folder, "largep3")
    exif = camera_exif("TestCam 3D L", "2024:05:17 10:20:30", 1)
    img = scene(48, 32)
    save_jpeg(folder, "plain.jpg", scene(48, 32, shift=1))
    save_jpeg(folder, "exifdamaged.jpg", img, damaged(exif), p3)
    save_png(folder, "exifdamaged.png", img, damaged(exif), p3)
    wrong_size = struct.pack(">I", len(p3) + 100) + p3[4:]
    save_jpeg(folder, "profilesize.jpg", img, exif, wrong_size)
    save_png(folder, "profilesize.png", img, exif, wrong_size)
    save_jpeg(folder, "profilesignature.jpg", img, exif,
              p3[:36] + b"xxxx" + p3[40:])
    whole = save_jpeg(folder, "largep3.jpg", img, exif, large)
    without_segment(whole, os.path.join(folder, "profilesegment.jpg"), 2)
    crc = save_png(folder, "profilecrc.png", img, exif, p3)
    with_bad_chunk_crc(crc, b"iCCP")
    crc = save_png(folder, "exifcrc.png", img, exif, p3)
    with_bad_chunk_crc(crc, b"eXIf")


def write_colour_pairs(folder):
    """PNG eyes, lossless, and JPEG ones, in the profiles their names say
    ("none": no profile), with Pillow's sRGB conversion of each."""
    for name, icc_name, shift in (("p3_L", "p3", 0), ("p3_R", "p3", 1),
                                  ("adobe_L", "adobe", 0),
                                  ("othersrgb_R", "othersrgb", 1),
                                  ("none_L", None, 0), ("none_R", None, 1)):
        img = scene(40, 24, shift)
        icc = profile(folder, icc_name) if icc_name else None
        save_png(folder, name + ".png", img, icc=icc)
        save_jpeg(folder, name + ".jpg", img, icc=icc)
        save_ppm(folder, name, img)
        converted = to_srgb(img, icc) if icc else img
        save_ppm(folder, name + ".srgb", converted)
        # The converted eye as a file of its own, with no profile.
        save_png(folder, name + ".srgb.png", converted)


def main():
    folder = sys.argv[1]
    write_camera_pair(folder)
    write_damaged(folder)
    write_colour_pairs(folder)


if __name__ == "__main__":
    main()
