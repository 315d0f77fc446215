#!/usr/bin/env python3
"""Draws the toolbar pictures of this folder (24 x 24 pixel, 24-bit BMP files) and
the two images of the interface page's device tree, "gateway.ico" and "ko.ico" in the
program folder (16 x 16 pixel icons with a transparent background).

Run it from anywhere: /usr/bin/python3 resources/bmp/draw_icons.py
"""
import os
import struct

N = 24
BG = (240, 240, 240)


def canvas():
    return [[BG for _ in range(N)] for _ in range(N)]


def rect(img, x0, y0, x1, y1, c):
    n = len(img)
    for y in range(max(0, y0), min(n, y1 + 1)):
        for x in range(max(0, x0), min(n, x1 + 1)):
            img[y][x] = c


def frame(img, x0, y0, x1, y1, c):
    rect(img, x0, y0, x1, y0, c)
    rect(img, x0, y1, x1, y1, c)
    rect(img, x0, y0, x0, y1, c)
    rect(img, x1, y0, x1, y1, c)


def line(img, x0, y0, x1, y1, c, w=1):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        x = round(x0 + (x1 - x0) * i / steps)
        y = round(y0 + (y1 - y0) * i / steps)
        rect(img, x - w // 2, y - w // 2, x + (w - 1) // 2, y + (w - 1) // 2, c)


def arrow(img, x, y0, y1, c):
    """Vertical arrow from y0 to y1 (pointing at y1) centred on column x."""
    step = 1 if y1 > y0 else -1
    rect(img, x - 1, min(y0, y1 - 3 * step), x + 1, max(y0, y1 - 3 * step), c)
    for k in range(5):
        yy = y1 - step * k
        rect(img, x - k, yy, x + k, yy, c)


BLACK, WHITE, GREY, DARK = (0, 0, 0), (255, 255, 255), (160, 160, 160), (90, 90, 90)
BLUE, YELLOW, GREEN, RED = (40, 80, 200), (235, 190, 40), (30, 150, 60), (200, 40, 40)


def page(img):
    rect(img, 5, 2, 18, 21, WHITE)
    frame(img, 5, 2, 18, 21, DARK)
    rect(img, 14, 2, 18, 6, BG)
    line(img, 14, 2, 18, 6, DARK)
    rect(img, 14, 2, 14, 6, DARK)
    rect(img, 14, 6, 18, 6, DARK)


def icon_new(img):
    page(img)


def icon_open(img):
    rect(img, 2, 7, 21, 19, YELLOW)
    rect(img, 2, 5, 9, 7, YELLOW)
    frame(img, 2, 7, 21, 19, DARK)
    line(img, 2, 19, 6, 11, DARK)
    line(img, 6, 11, 22, 11, DARK)


def icon_save(img):
    rect(img, 3, 3, 20, 20, BLUE)
    rect(img, 7, 3, 16, 9, WHITE)
    rect(img, 13, 4, 15, 8, DARK)
    rect(img, 6, 13, 17, 20, GREY)
    frame(img, 3, 3, 20, 20, DARK)


def device(img):
    rect(img, 4, 14, 19, 21, GREY)
    frame(img, 4, 14, 19, 21, DARK)
    rect(img, 7, 16, 12, 18, (120, 200, 120))


def icon_download(img):  # configuration to the device
    device(img)
    arrow(img, 11, 1, 12, GREEN)


def icon_upload(img):  # configuration from the device
    device(img)
    arrow(img, 11, 12, 1, RED)


def icon_print(img):
    rect(img, 6, 2, 17, 9, WHITE)
    frame(img, 6, 2, 17, 9, DARK)
    rect(img, 2, 9, 21, 17, GREY)
    frame(img, 2, 9, 21, 17, DARK)
    rect(img, 6, 15, 17, 21, WHITE)
    frame(img, 6, 15, 17, 21, DARK)
    rect(img, 18, 11, 19, 12, GREEN)


def icon_return(img):
    line(img, 4, 11, 19, 11, BLUE, 3)
    line(img, 19, 11, 19, 3, BLUE, 3)
    for k in range(6):
        rect(img, 3 + k, 11 - k, 3 + k, 11 + k, BLUE)


def icon_graphic(img):
    rect(img, 3, 20, 21, 20, DARK)
    rect(img, 3, 3, 3, 20, DARK)
    for x, h in ((6, 6), (10, 11), (14, 8), (18, 14)):
        rect(img, x, 20 - h, x + 2, 19, BLUE)
    line(img, 5, 15, 10, 8, RED)
    line(img, 10, 8, 14, 12, RED)
    line(img, 14, 12, 20, 4, RED)


def icon_excel(img):
    rect(img, 3, 3, 20, 20, WHITE)
    for y in (7, 11, 15):
        rect(img, 3, y, 20, y, GREY)
    for x in (9, 15):
        rect(img, x, 3, x, 20, GREY)
    frame(img, 3, 3, 20, 20, GREEN)
    line(img, 6, 6, 17, 17, GREEN, 3)
    line(img, 17, 6, 6, 17, GREEN, 3)


def icon_find(img):
    for y in range(N):
        for x in range(N):
            d = ((x - 9) ** 2 + (y - 9) ** 2) ** 0.5
            if d <= 5:
                img[y][x] = (200, 230, 255)
            elif d <= 7:
                img[y][x] = DARK
    line(img, 14, 14, 21, 21, DARK, 3)


ICONS = {
    "new": icon_new, "open": icon_open, "save": icon_save, "download": icon_download,
    "upload": icon_upload, "print": icon_print, "return": icon_return, "graphic": icon_graphic,
    "excel": icon_excel, "find": icon_find,
}


def write_bmp(path, img):
    row = N * 3
    pad = (4 - row % 4) % 4
    size = (row + pad) * N
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + size, 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, N, N, 1, 24, 0, size, 2835, 2835, 0, 0))
        for y in range(N - 1, -1, -1):  # bottom row first
            for r, g, b in img[y]:
                f.write(bytes((b, g, r)))
            f.write(b"\0" * pad)


# ---- tree images: 16 x 16, None = transparent ----
T = 16


def tree_gateway(img):
    """A gateway: a box with link lights, a network plug on top and a bus line below."""
    rect(img, 1, 5, 14, 11, GREY)
    frame(img, 1, 5, 14, 11, DARK)
    for x in (3, 6, 9):
        rect(img, x, 8, x + 1, 9, GREEN)
    rect(img, 12, 8, 12, 9, YELLOW)
    rect(img, 6, 1, 9, 4, BLUE)
    rect(img, 7, 0, 8, 0, BLUE)
    rect(img, 7, 12, 8, 13, DARK)
    rect(img, 2, 14, 13, 15, DARK)


def tree_ko(img):
    """A Kolv meter: a panel instrument with its display and two keys."""
    rect(img, 1, 1, 14, 14, GREY)
    frame(img, 1, 1, 14, 14, DARK)
    rect(img, 3, 3, 12, 8, (120, 200, 120))
    frame(img, 3, 3, 12, 8, DARK)
    for x in (4, 7, 10):
        rect(img, x, 5, x + 1, 6, DARK)
    rect(img, 4, 11, 6, 12, BLUE)
    rect(img, 9, 11, 11, 12, BLUE)


TREE_IMAGES = {"gateway": tree_gateway, "ko": tree_ko}


def write_ico(path, img):
    """One 32-bit image with alpha; the AND mask is all 0 (the alpha decides)."""
    n = len(img)
    xor = b"".join(bytes((0, 0, 0, 0)) if p is None else bytes((p[2], p[1], p[0], 255))
                   for y in range(n - 1, -1, -1) for p in img[y])
    mask = b"\0" * (((n + 31) // 32) * 4 * n)
    dib = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0) + xor + mask
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1))
        f.write(struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(dib), 6 + 16))
        f.write(dib)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, draw in ICONS.items():
        img = canvas()
        draw(img)
        write_bmp(os.path.join(here, name + ".bmp"), img)
    for name, draw in TREE_IMAGES.items():
        img = [[None] * T for _ in range(T)]
        draw(img)
        write_ico(os.path.join(os.path.dirname(here), name + ".ico"), img)


if __name__ == "__main__":
    main()
