"""How alike two renderings of one line of text are, whatever drew them.

Each rendering becomes a map of ink coverage (0..1), cropped to its ink. Two
renderings are alike when their inked boxes have about the same width and
height and, scaled onto one grid and softened by a pixel (the rasterisers
differ in hinting and sub-pixel placement), their coverage maps correlate
strongly. Letters in another order, unjoined, or with marks and conjuncts not
formed move ink by whole letter widths, which the correlation sees.
"""

import re
import subprocess

MAX_SIZE_RATIO = 1.12   # of the inked widths and heights
MIN_CORRELATION = 0.8


class Coverage:
    def __init__(self, width, height, values):
        self.width, self.height, self.values = width, height, values  # row by row, 0..1

    def at(self, x, y):
        return self.values[y * self.width + x]

    def cropped(self, threshold=0.2):
        """The part that holds ink (coverage above threshold), or None."""
        xs = [x for x in range(self.width) if any(self.at(x, y) > threshold for y in range(self.height))]
        ys = [y for y in range(self.height) if any(self.at(x, y) > threshold for x in range(self.width))]
        if not xs or not ys:
            return None
        x0, x1, y0, y1 = xs[0], xs[-1] + 1, ys[0], ys[-1] + 1
        return Coverage(x1 - x0, y1 - y0,
                        [self.at(x, y) for y in range(y0, y1) for x in range(x0, x1)])

    def resampled(self, width, height):
        """Bilinear samples onto a width x height grid."""
        out = []
        for j in range(height):
            fy = (j + 0.5) * self.height / height - 0.5
            y0 = min(max(int(fy), 0), self.height - 1)
            y1 = min(y0 + 1, self.height - 1)
            wy = min(max(fy - y0, 0.0), 1.0)
            for i in range(width):
                fx = (i + 0.5) * self.width / width - 0.5
                x0 = min(max(int(fx), 0), self.width - 1)
                x1 = min(x0 + 1, self.width - 1)
                wx = min(max(fx - x0, 0.0), 1.0)
                top = self.at(x0, y0) * (1 - wx) + self.at(x1, y0) * wx
                bottom = self.at(x0, y1) * (1 - wx) + self.at(x1, y1) * wx
                out.append(top * (1 - wy) + bottom * wy)
        return Coverage(width, height, out)

    def softened(self):
        """Each value the mean of its 3x3 neighbourhood."""
        out = []
        for y in range(self.height):
            for x in range(self.width):
                total, n = 0.0, 0
                for yy in range(max(y - 1, 0), min(y + 2, self.height)):
                    for xx in range(max(x - 1, 0), min(x + 2, self.width)):
                        total += self.at(xx, yy)
                        n += 1
                out.append(total / n)
        return Coverage(self.width, self.height, out)


def from_image(image, x, y, width, height, ink, paper, off_line=40):
    """Coverage of the rectangle of a harness Image drawn in colour `ink` on
    `paper`: how far each pixel lies from paper towards ink. A pixel far off
    that line (another colour: a border, other text) is no ink."""
    span = [i - p for i, p in zip(ink, paper)]
    norm = sum(s * s for s in span) or 1
    values = []
    for yy in range(y, y + height):
        for xx in range(x, x + width):
            rgb = image.at(xx, yy)
            a = sum((c - p) * s for c, p, s in zip(rgb, paper, span)) / norm
            off = sum((c - p - a * s) ** 2 for c, p, s in zip(rgb, paper, span)) ** 0.5
            values.append(min(max(a, 0.0), 1.0) if off <= off_line else 0.0)
    return Coverage(width, height, values)


def from_file(path):
    """Coverage of dark ink on light paper in an image file (through ImageMagick)."""
    blob = subprocess.run(["convert", path, "-colorspace", "Gray", "-depth", "8", "pgm:-"],
                          capture_output=True, check=True, timeout=60).stdout
    m = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", blob)
    w, h = int(m.group(1)), int(m.group(2))
    data = blob[m.end():m.end() + w * h]
    return Coverage(w, h, [1.0 - b / 255.0 for b in data])


def compare(a, b):
    """(alike, why): whether the two renderings show the same text alike."""
    a, b = a.cropped(), b.cropped()
    if a is None or b is None:
        return False, "no ink"
    width_ratio = max(a.width, b.width) / min(a.width, b.width)
    height_ratio = max(a.height, b.height) / min(a.height, b.height)
    w, h = (a.width + b.width) // 2, (a.height + b.height) // 2
    p = a.resampled(w, h).softened().values
    q = b.resampled(w, h).softened().values
    mp, mq = sum(p) / len(p), sum(q) / len(q)
    cov = sum((x - mp) * (y - mq) for x, y in zip(p, q))
    var = (sum((x - mp) ** 2 for x in p) * sum((y - mq) ** 2 for y in q)) ** 0.5
    correlation = cov / var if var else 0.0
    why = "inked %dx%d against %dx%d, correlation %.3f" % (a.width, a.height, b.width, b.height, correlation)
    alike = width_ratio <= MAX_SIZE_RATIO and height_ratio <= MAX_SIZE_RATIO and correlation >= MIN_CORRELATION
    return alike, why
