#!/usr/bin/env python3
"""Measures fitted pictures against their source, both taken to 15-bit
colour ((c5 << 3) | (c5 >> 2) for each component):

  fit_measure.py png SOURCE.png OUT.rgba     -> raw RGBA of the source, 8 bits
  fit_measure.py bmp SOURCE.rgba W H OUT.bmp -> the same as a 24-bit BMP
  fit_measure.py rgba IN.bmp OUT.rgba        -> a BMP read back as raw RGBA
  fit_measure.py metrics SOURCE.rgba RESULT.rgba W H
      -> one JSON line: PSNR (peak 255), mean CIEDE2000, and PSNR after a
         Gaussian blur of 1 pixel of both pictures.
  fit_measure.py table RESULTS.jsonl
      -> the table that run_fit.sh prints, from its lines of results.
"""
import json
import math
import sys

from PIL import Image


def q15(v):
    v5 = (v * 31 + 127) // 255
    return (v5 << 3) | (v5 >> 2)


def pixels(path, w, h):
    data = open(path, "rb").read()
    assert len(data) >= w * h * 4, path
    return [(q15(data[i]), q15(data[i + 1]), q15(data[i + 2])) for i in range(0, w * h * 4, 4)]


def psnr(a, b):
    se = sum((x - y) ** 2 for p, q in zip(a, b) for x, y in zip(p, q))
    return float("inf") if se == 0 else 10 * math.log10(255 ** 2 * 3 * len(a) / se)


def lab(p):
    def lin(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(c) for c in p)
    x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047
    y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b
    z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883
    def f(t):
        return t ** (1 / 3) if t > (6 / 29) ** 3 else t / (3 * (6 / 29) ** 2) + 4 / 29
    return 116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))


def ciede2000(l1, l2):
    L1, a1, b1 = l1
    L2, a2, b2 = l2
    c1, c2 = math.hypot(a1, b1), math.hypot(a2, b2)
    cm = (c1 + c2) / 2
    g = 0.5 * (1 - math.sqrt(cm ** 7 / (cm ** 7 + 25 ** 7)))
    a1p, a2p = a1 * (1 + g), a2 * (1 + g)
    c1p, c2p = math.hypot(a1p, b1), math.hypot(a2p, b2)
    h1p = math.degrees(math.atan2(b1, a1p)) % 360 if c1p else 0
    h2p = math.degrees(math.atan2(b2, a2p)) % 360 if c2p else 0
    dl, dc = L2 - L1, c2p - c1p
    if c1p * c2p == 0:
        dh = 0
    else:
        dh = h2p - h1p
        if dh > 180:
            dh -= 360
        elif dh < -180:
            dh += 360
    dH = 2 * math.sqrt(c1p * c2p) * math.sin(math.radians(dh / 2))
    lm, cmp_ = (L1 + L2) / 2, (c1p + c2p) / 2
    if c1p * c2p == 0:
        hm = h1p + h2p
    elif abs(h1p - h2p) <= 180:
        hm = (h1p + h2p) / 2
    else:
        hm = (h1p + h2p + 360) / 2 if h1p + h2p < 360 else (h1p + h2p - 360) / 2
    t = (1 - 0.17 * math.cos(math.radians(hm - 30)) + 0.24 * math.cos(math.radians(2 * hm))
         + 0.32 * math.cos(math.radians(3 * hm + 6)) - 0.20 * math.cos(math.radians(4 * hm - 63)))
    d_theta = 30 * math.exp(-(((hm - 275) / 25) ** 2))
    rc = 2 * math.sqrt(cmp_ ** 7 / (cmp_ ** 7 + 25 ** 7))
    sl = 1 + 0.015 * (lm - 50) ** 2 / math.sqrt(20 + (lm - 50) ** 2)
    sc = 1 + 0.045 * cmp_
    sh = 1 + 0.015 * cmp_ * t
    rt = -math.sin(math.radians(2 * d_theta)) * rc
    return math.sqrt((dl / sl) ** 2 + (dc / sc) ** 2 + (dH / sh) ** 2 + rt * (dc / sc) * (dH / sh))


def blurred(p, w, h):
    k = [math.exp(-(i * i) / 2) for i in range(-3, 4)]
    s = sum(k)
    k = [v / s for v in k]
    def clamp(v, n):
        return 0 if v < 0 else n - 1 if v >= n else v
    rows = [tuple(sum(k[i + 3] * p[y * w + clamp(x + i, w)][c] for i in range(-3, 4)) for c in range(3))
            for y in range(h) for x in range(w)]
    return [tuple(sum(k[i + 3] * rows[clamp(y + i, h) * w + x][c] for i in range(-3, 4)) for c in range(3))
            for y in range(h) for x in range(w)]


def main():
    what = sys.argv[1]
    if what == "png":
        img = Image.open(sys.argv[2]).convert("RGBA")
        open(sys.argv[3], "wb").write(img.tobytes())
    elif what == "bmp":
        w, h = int(sys.argv[3]), int(sys.argv[4])
        Image.frombytes("RGBA", (w, h), open(sys.argv[2], "rb").read()).convert("RGB").save(sys.argv[5])
    elif what == "rgba":
        open(sys.argv[3], "wb").write(Image.open(sys.argv[2]).convert("RGBA").tobytes())
    elif what == "table":
        table(sys.argv[2])
    elif what == "metrics":
        w, h = int(sys.argv[4]), int(sys.argv[5])
        a, b = pixels(sys.argv[2], w, h), pixels(sys.argv[3], w, h)
        labs = {}
        def lab_of(p):
            if p not in labs:
                labs[p] = lab(p)
            return labs[p]
        de = sum(ciede2000(lab_of(p), lab_of(q)) for p, q in zip(a, b)) / len(a)
        print(json.dumps({"psnr": round(psnr(a, b), 3), "de2000": round(de, 4),
                          "blur_psnr": round(psnr(blurred(a, w, h), blurred(b, w, h)), 3)}))


def table(path):
    rows = {}
    for line in open(path):
        r = json.loads(line)
        rows.setdefault(r["picture"], {})[r["tool"]] = r
    print("| picture | fit PSNR | tpq PSNR | qualetize PSNR | PSNR gain over tpq | fit dE2000 | tpq dE2000 |"
          " qualetize dE2000 | dE2000 fit/tpq | fit blur-PSNR | tpq blur-PSNR | fit ms | tpq ms | qualetize ms |"
          " time fit/qualetize | goals |")
    print("|" + "---|" * 16)
    for name, r in sorted(rows.items()):
        f, t, q = r["fit"], r["tpq"], r["qualetize"]
        gain = f["m"]["psnr"] - t["m"]["psnr"] if f["m"]["psnr"] != float("inf") or t["m"]["psnr"] != float("inf") else 0
        de_ratio = f["m"]["de2000"] / t["m"]["de2000"] if t["m"]["de2000"] else (1.0 if f["m"]["de2000"] == 0 else float("inf"))
        time_ratio = f["ms"] / q["ms"]
        met = []
        met.append("PSNR" if gain >= 0.5 or f["m"]["psnr"] == float("inf") else "no PSNR")
        met.append("dE" if f["m"]["de2000"] <= t["m"]["de2000"] else "no dE")
        met.append("time" if time_ratio <= 1 else "no time")
        print(f"| {name} | {f['m']['psnr']:.2f} | {t['m']['psnr']:.2f} | {q['m']['psnr']:.2f} | {gain:+.2f} dB |"
              f" {f['m']['de2000']:.3f} | {t['m']['de2000']:.3f} | {q['m']['de2000']:.3f} | {de_ratio:.3f} |"
              f" {f['m']['blur_psnr']:.2f} | {t['m']['blur_psnr']:.2f} | {f['ms']:.1f} | {t['ms']:.0f} | {q['ms']:.1f} |"
              f" {time_ratio:.2f} | {', '.join(met)} |")


if __name__ == "__main__":
    main()
