"""What the brand-mark scripts share, standard library only: antialiased coverage, compositing of
layers in straight alpha, and writing 8-bit RGBA rows as a PNG file."""
import struct
import zlib


def png(width, height, rows):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def coverage(d, half_width):
    """Antialiased coverage of a shape whose edge lies half_width from its centre line."""
    return max(0.0, min(1.0, half_width - d + 0.5))


def over(layers):
    """Layers of (coverage, colour, alpha) composited over each other in order, in straight alpha,
    as one RGBA pixel."""
    red = green = blue = alpha = 0.0
    for cov, colour, a in layers:
        sa = cov * a
        if sa <= 0:
            continue
        out = sa + alpha * (1 - sa)
        red = (colour[0] * sa + red * alpha * (1 - sa)) / out
        green = (colour[1] * sa + green * alpha * (1 - sa)) / out
        blue = (colour[2] * sa + blue * alpha * (1 - sa)) / out
        alpha = out
    if alpha <= 0:
        return (0, 0, 0, 0)
    return (int(red + 0.5), int(green + 0.5), int(blue + 0.5), int(255 * alpha + 0.5))


def render(pixel_at, path, size):
    """Writes the picture whose pixel centres pixel_at colours as a size x size PNG file."""
    rows = [[pixel_at(x + 0.5, y + 0.5) for x in range(size)] for y in range(size)]
    with open(path, "wb") as f:
        f.write(png(size, size, rows))
