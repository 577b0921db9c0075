#!/usr/bin/env python3
# Which tone-mapping curve takes an HDR picture to SDR best, measured with ffmpeg's own zscale
# and tonemap filters (the chain the program runs, tone_map_filter()).
#
# 1. Round trip: SDR test pictures (testsrc2, smptehdbars, mandelbrot; 640x360) taken to PQ and
#    to HLG with their white at 100 cd/m² (10-bit, BT.2020), then back to SDR by each curve. The
#    mean absolute RGB difference from the original (8-bit levels) says how much of the range an
#    SDR screen shows the curve changes; "clip" (no curve) is the floor the conversions themselves
#    cost.
# 2. Highlights: a PQ ramp from 0 to 999 cd/m² (one column per cd/m²) with a 1000 cd/m² peak:
#    distinct output levels above 100 cd/m² (detail kept in the highlights), columns clipped to
#    white, and where 10, 50, 100 and 203 cd/m² (the reference white of BT.2408) land.
# 3. HLG grey levels: 50 %, 75 % (the reference white) and 100 % HLG.
#   python3 bench/tonemap_operators.py  (needs ffmpeg with zscale on PATH)
import struct
import subprocess
import sys
import tempfile
import os

OPS = ["clip", "reinhard", "hable", "mobius"]


def ff(args, out=False):
    r = subprocess.run(["ffmpeg", "-v", "error", "-y"] + args, capture_output=True, check=True)
    return r.stdout if out else None


def chain(op, transfer):
    return (f"zscale=tin={transfer}:pin=bt2020:min=bt2020nc:rin=tv:t=linear:p=bt2020:npl=100,"
            f"format=gbrpf32le,zscale=p=bt709,tonemap=tonemap={op}:desat=0,"
            "zscale=t=bt709:m=bt709:r=tv,format=yuv420p")


def rgb(path, vf):
    return ff(["-i", path, "-frames:v", "1", "-vf",
               vf + ",scale=in_color_matrix=bt709:in_range=tv:out_range=pc,format=rgb24",
               "-f", "rawvideo", "-"], out=True)


def mad(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


def pq_code(nits):
    m1, m2, c1, c2, c3 = 0.1593017578125, 78.84375, 0.8359375, 18.8515625, 18.6875
    y = (nits / 10000) ** m1
    return round(64 + 876 * ((c1 + c2 * y) / (1 + c3 * y)) ** m2)


def main():
    d = tempfile.mkdtemp()
    pictures = {"bars": "testsrc2=s=640x360", "hdbars": "smptehdbars=s=640x360",
                "fractal": "mandelbrot=s=640x360:end_pts=1"}
    print("1. round trip, mean |RGB difference| in 8-bit levels")
    print("   " + " ".join(f"{n + '/' + t[:4]:>14}" for t in ("smpte2084", "arib-std-b67")
                          for n in pictures))
    results = {op: [] for op in OPS}
    for transfer in ("smpte2084", "arib-std-b67"):
        for name, src in pictures.items():
            sdr = os.path.join(d, name + ".png")
            ff(["-f", "lavfi", "-i", src, "-frames:v", "1", sdr])
            hdr = os.path.join(d, f"{name}.{transfer}.mkv")
            ff(["-f", "lavfi", "-i", src, "-frames:v", "1", "-vf",
                "format=yuv444p,zscale=tin=bt709:pin=bt709:min=bt709:rin=tv:t=linear:p=bt709:"
                f"npl=100,format=gbrpf32le,zscale=t={transfer}:p=bt2020:m=bt2020nc:r=tv:npl=100,"
                "format=yuv420p10le", "-c:v", "ffv1", hdr])
            ref = ff(["-i", sdr, "-vf", "format=rgb24", "-f", "rawvideo", "-"], out=True)
            for op in OPS:
                results[op].append(mad(ref, rgb(hdr, chain(op, transfer))))
    for op in OPS:
        print(f"   {op:<9}" + " ".join(f"{v:14.2f}" for v in results[op]))

    print("2. PQ ramp 0-999 cd/m², peak 1000 cd/m²")
    w, h = 1000, 8
    y = b"".join(struct.pack("<H", pq_code(x)) for x in range(w)) * h
    c = struct.pack("<H", 512) * (w // 2 * h // 2)
    ramp = os.path.join(d, "ramp.yuv")
    with open(ramp, "wb") as f:
        f.write(y + c + c)
    for op in OPS:
        out = ff(["-f", "rawvideo", "-pix_fmt", "yuv420p10le", "-s", f"{w}x{h}", "-i", ramp,
                  "-vf", chain(op, "smpte2084").replace("tonemap=" + op, f"tonemap={op}:peak=10"),
                  "-f", "rawvideo", "-"], out=True)
        row = out[:w]
        print(f"   {op:<9} levels above 100: {len(set(row[100:])):3d}  clipped columns: "
              f"{sum(1 for v in row if v >= 235):3d}  Y at 10/50/100/203 cd/m²: "
              f"{row[10]}/{row[50]}/{row[100]}/{row[203]}")

    print("3. HLG grey, 8-bit Y (limited range: 235 is white)")
    for op in OPS:
        ys = []
        for share in (0.5, 0.75, 1.0):
            grey = os.path.join(d, "grey.yuv")
            code = round(64 + share * 876)
            with open(grey, "wb") as f:
                f.write(struct.pack("<H", code) * 512 + struct.pack("<H", 512) * 256)
            out = ff(["-f", "rawvideo", "-pix_fmt", "yuv420p10le", "-s", "32x16", "-i", grey,
                      "-vf", chain(op, "arib-std-b67"), "-f", "rawvideo", "-"], out=True)
            ys.append(out[0])
        print(f"   {op:<9} 50 %: {ys[0]}  75 %: {ys[1]}  100 %: {ys[2]}")


if __name__ == "__main__":
    sys.exit(main())
