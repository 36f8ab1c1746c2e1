#!/usr/bin/python3
"""Draws the application icon, the Windows icon group and the maker's logo.

Run it from anywhere with the distribution's Python (it needs PIL from
python3-pil and the DejaVu fonts from fonts-dejavu-core); it rewrites
resources/icon/velmor-256.png, resources/icon/velmor.ico,
"resources/Quornel Logo - Black.png" and its double-size twin for displays
scaled beyond 100 % ("...@2x.png"). The build only uses the committed files.
"""

import io
import struct
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

REPO = Path(__file__).resolve().parent.parent
ICON_PNG = REPO / "resources" / "icon" / "velmor-256.png"
ICON_ICO = REPO / "resources" / "icon" / "velmor.ico"
LOGO_PNG = REPO / "resources" / "Quornel Logo - Black.png"
LOGO_2X_PNG = REPO / "resources" / "Quornel Logo - Black@2x.png"

ICO_SIZES = (256, 128, 64, 48, 32, 16)
LOGO_SIZE = (381, 130)

# Shapes are drawn this many times larger and scaled down, for smooth edges.
SUPERSAMPLE = 4

GRADIENT_TOP = (38, 198, 218)
GRADIENT_BOTTOM = (40, 72, 178)
FILM = (245, 248, 252)
PLAY = (255, 122, 38)
WORDMARK = (232, 238, 244)

FONT_DIRS = (
    Path("/usr/share/fonts/truetype/dejavu"),
    Path("/usr/share/fonts/dejavu"),
)


def find_font(file_name):
    for folder in FONT_DIRS:
        candidate = folder / file_name
        if candidate.is_file():
            return candidate
    sys.exit(f"{file_name} not found; install fonts-dejavu-core")


def vertical_gradient(size, top, bottom):
    width, height = size
    column = Image.new("RGBA", (1, height))
    for y in range(height):
        t = y / max(1, height - 1)
        column.putpixel((0, y), tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,))
    return column.resize(size)


def rounded_tile(size, box, radius):
    """The gradient tile that every mark stands on, clipped to a rounded square."""
    mask = Image.new("L", size, 0)
    ImageDraw.Draw(mask).rounded_rectangle(box, radius=radius, fill=255)
    tile = Image.new("RGBA", size, (0, 0, 0, 0))
    tile.paste(vertical_gradient(size, GRADIENT_TOP, GRADIENT_BOTTOM), (0, 0), mask)
    return tile


def play_triangle(cx, cy, height):
    # Shifted right by a sixth of its width so that it looks centred to the eye.
    half = height / 2
    width = height * 0.866
    left = cx - width / 2 + width / 6
    return [(left, cy - half), (left, cy + half), (left + width, cy)]


def draw_icon(size):
    """One icon image; small sizes drop the sprocket holes, which would only blur."""
    detailed = size >= 48
    s = size * SUPERSAMPLE
    margin = s * (0.04 if detailed else 0.0)
    radius = s * 0.2
    image = rounded_tile((s, s), (margin, margin, s - margin - 1, s - margin - 1), radius)
    draw = ImageDraw.Draw(image)

    strip_top = s * (0.26 if detailed else 0.2)
    strip_bottom = s - strip_top
    draw.rectangle((0, strip_top, s, strip_bottom), fill=FILM)

    if detailed:
        hole_h = s * 0.055
        hole_w = s * 0.075
        inset = s * 0.035
        pitch = s * 0.125
        count = 7
        first = (s - (count - 1) * pitch - hole_w) / 2
        for row_top in (strip_top + inset, strip_bottom - inset - hole_h):
            for i in range(count):
                x = first + i * pitch
                draw.rounded_rectangle((x, row_top, x + hole_w, row_top + hole_h),
                                       radius=hole_h * 0.3, fill=GRADIENT_BOTTOM + (255,))

    # The strip runs out of the tile; cut it back to the rounded square.
    mask = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mask).rounded_rectangle((margin, margin, s - margin - 1, s - margin - 1),
                                           radius=radius, fill=255)
    image.putalpha(mask)

    triangle_h = s * (0.27 if detailed else 0.46)
    draw = ImageDraw.Draw(image)
    draw.polygon(play_triangle(s / 2, s / 2, triangle_h), fill=PLAY + (255,))
    return image.resize((size, size), Image.LANCZOS)


def bmp_entry(image):
    """32-bpp DIB as an icon stores it: double height, bottom-up BGRA, then the AND mask."""
    width, height = image.size
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = image.transpose(Image.FLIP_TOP_BOTTOM).tobytes("raw", "BGRA")
    mask_stride = ((width + 31) // 32) * 4
    and_mask = bytes(mask_stride * height)
    return header + pixels + and_mask


def png_entry(image):
    buffer = io.BytesIO()
    image.save(buffer, "PNG", optimize=True)
    return buffer.getvalue()


def write_ico(path, images):
    # 256 px as PNG keeps the file small; the rest as BMP for every icon reader.
    entries = [(image, png_entry(image) if image.width == 256 else bmp_entry(image))
               for image in images]
    directory = struct.pack("<HHH", 0, 1, len(entries))
    offset = len(directory) + 16 * len(entries)
    blobs = b""
    for image, data in entries:
        side = image.width if image.width < 256 else 0
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    path.write_bytes(directory + blobs)


def draw_mark(s, box):
    """The maker's mark: a ring with a tail, a 'Q' that also reads as a lens."""
    left, top, right, bottom = box
    d = right - left
    ring = Image.new("L", (s[0], s[1]), 0)
    ring_draw = ImageDraw.Draw(ring)
    ring_draw.ellipse(box, fill=255)
    stroke = d * 0.17
    ring_draw.ellipse((left + stroke, top + stroke, right - stroke, bottom - stroke), fill=0)
    layer = Image.new("RGBA", s, (0, 0, 0, 0))
    layer.paste(vertical_gradient(s, GRADIENT_TOP, GRADIENT_BOTTOM), (0, 0), ring)

    draw = ImageDraw.Draw(layer)
    cx, cy = (left + right) / 2, (top + bottom) / 2
    dot = d * 0.14
    draw.ellipse((cx - dot, cy - dot, cx + dot, cy + dot), fill=PLAY + (255,))
    tail_w = stroke * 0.95
    # A short stroke across the ring at the lower right, so it reads as a Q, not a magnifier.
    start = (cx + d * 0.2, cy + d * 0.2)
    end = (cx + d * 0.47, cy + d * 0.47)
    draw.line((start, end), fill=PLAY + (255,), width=round(tail_w))
    draw.ellipse((end[0] - tail_w / 2, end[1] - tail_w / 2, end[0] + tail_w / 2, end[1] + tail_w / 2),
                 fill=PLAY + (255,))
    return layer


def draw_logo(scale=1):
    """The logo at its size times scale, drawn afresh rather than enlarged."""
    k = SUPERSAMPLE * scale
    s = (LOGO_SIZE[0] * k, LOGO_SIZE[1] * k)
    mark_d = 96 * k
    mark_left = 10 * k
    mark_top = (s[1] - mark_d) // 2
    image = draw_mark(s, (mark_left, mark_top, mark_left + mark_d, mark_top + mark_d))
    draw = ImageDraw.Draw(image)

    text_left = mark_left + mark_d + 18 * k
    font = ImageFont.truetype(str(find_font("DejaVuSans-Bold.ttf")), 52 * k)
    word = "Quornel"
    # The cap height is centred on the mark; the Q's tail may hang below.
    cap = draw.textbbox((0, 0), "H", font=font)
    word_box = draw.textbbox((0, 0), word, font=font)
    cap_top = (s[1] - (cap[3] - cap[1])) / 2
    draw.text((text_left - word_box[0], cap_top - cap[1]), word, font=font, fill=WORDMARK)

    if text_left + word_box[2] - word_box[0] > s[0]:
        sys.exit("the wordmark does not fit the logo's width")
    return image.resize((LOGO_SIZE[0] * scale, LOGO_SIZE[1] * scale), Image.LANCZOS)


def main():
    icons = [draw_icon(size) for size in ICO_SIZES]
    ICON_PNG.parent.mkdir(parents=True, exist_ok=True)
    icons[0].save(ICON_PNG, optimize=True)
    write_ico(ICON_ICO, icons)
    draw_logo().save(LOGO_PNG, optimize=True)
    draw_logo(2).save(LOGO_2X_PNG, optimize=True)


if __name__ == "__main__":
    main()
