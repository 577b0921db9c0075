#!/usr/bin/env python3
"""Measures the SVT-AV1 CRF that matches each x264 CRF of the program's quality scale at equal
SSIM, for a few SVT-AV1 speed presets, on generated 720p clips with motion, grain and texture.

    python3 bench/av1_mapping.py [work_dir] [ffmpeg]

Prints, per clip and preset, the x264 CRF, its SSIM, size and time, and the interpolated SVT-AV1
CRF of the same SSIM with the size and time it takes there, then the mean over the clips. The
table in the README comes from this run. Plain timing: run it on an otherwise quiet machine."""
import json, math, os, subprocess, sys, time

WORK = sys.argv[1] if len(sys.argv) > 1 else "av1_mapping_work"
FFMPEG = sys.argv[2] if len(sys.argv) > 2 else "ffmpeg"
SECONDS = 4
# Grain moves every frame (allf=t): what a phone's low light and a film scan show.
CLIPS = {
    "testsrc2+grain": ["-f", "lavfi", "-i",
                       f"testsrc2=s=1280x720:r=30:d={SECONDS},noise=alls=12:allf=t+u"],
    "mandelbrot": ["-f", "lavfi", "-i", f"mandelbrot=s=1280x720:r=30,trim=duration={SECONDS}"],
    "cellauto": ["-f", "lavfi", "-i",
                 f"cellauto=s=640x360:r=30:rule=110,scale=1280:720:flags=bicubic,"
                 f"trim=duration={SECONDS}"],
    "blend": ["-f", "lavfi", "-i",
              f"gradients=s=1280x720:r=30:speed=0.03,noise=alls=8:allf=t[g];"
              f"testsrc2=s=1280x720:r=30,hue=H=t/2[t];"
              f"[g][t]blend=all_mode=softlight,trim=duration={SECONDS}"],
}
X264_CRFS = [18, 23, 26, 28, 30, 34]
SVT_PRESETS = [6, 8, 10]
SVT_CRFS = [22, 28, 34, 40, 46, 52, 58]


def run(args):
    t = time.monotonic()
    subprocess.run([FFMPEG, "-y", "-hide_banner", "-loglevel", "error", *args], check=True)
    return time.monotonic() - t


# The source's frames are stored in milliseconds and the encodes' in thirtieths of a second: the
# frames are paired by their number, not by times that round differently.
FRAMES = "setpts=N/(30*TB)"


def ssim(ref, out):
    p = subprocess.run([FFMPEG, "-hide_banner", "-nostats", "-i", out, "-i", ref,
                        "-lavfi", f"[0:v]{FRAMES}[a];[1:v]{FRAMES}[b];[a][b]ssim",
                        "-f", "null", "-"],
                       capture_output=True, text=True, check=True)
    line = [l for l in p.stderr.splitlines() if "SSIM" in l and "All:" in l][-1]
    return float(line.split("All:")[1].split()[0])


def db(s):
    return -10.0 * math.log10(max(1e-9, 1.0 - s))


def encode(ref, out, codec_args):
    secs = run(["-i", ref, *codec_args, "-pix_fmt", "yuv420p", "-an", out])
    return os.path.getsize(out), secs, ssim(ref, out)


def interpolate(points, target):
    """points: (crf, ssim_db, size, secs) sorted by crf; the crf where ssim_db == target."""
    for a, b in zip(points, points[1:]):
        if (a[1] - target) * (b[1] - target) <= 0 and a[1] != b[1]:
            f = (a[1] - target) / (a[1] - b[1])
            return tuple(a[i] + f * (b[i] - a[i]) for i in range(4))
    return None


def main():
    os.makedirs(WORK, exist_ok=True)
    results = {}
    for name, source in CLIPS.items():
        ref = os.path.join(WORK, name + ".mkv")
        if not os.path.exists(ref):
            run([*source, "-c:v", "ffv1", "-pix_fmt", "yuv420p", ref])
        x264 = {}
        for crf in X264_CRFS:
            out = os.path.join(WORK, f"{name}_x264_{crf}.mp4")
            x264[crf] = encode(ref, out, ["-c:v", "libx264", "-crf", str(crf), "-preset", "medium"])
        out = os.path.join(WORK, f"{name}_x264slow_30.mp4")
        x264["30slow"] = encode(ref, out, ["-c:v", "libx264", "-crf", "30", "-preset", "slow"])
        svt = {}
        for preset in SVT_PRESETS:
            pts = []
            for crf in SVT_CRFS:
                out = os.path.join(WORK, f"{name}_svt{preset}_{crf}.mp4")
                size, secs, s = encode(ref, out, ["-c:v", "libsvtav1", "-crf", str(crf),
                                                  "-preset", str(preset)])
                pts.append((crf, db(s), size, secs))
            svt[preset] = pts
        results[name] = {"x264": {str(k): v for k, v in x264.items()}, "svt": svt}
        print(json.dumps({name: results[name]}), flush=True)
    with open(os.path.join(WORK, "results.json"), "w") as f:
        json.dump(results, f)
    print("\nclip            x264crf  ssim     size_kB  secs | preset svtcrf  size_kB  secs")
    for name, r in results.items():
        for crf, (size, secs, s) in r["x264"].items():
            for preset, pts in r["svt"].items():
                m = interpolate(pts, db(s))
                tail = (f"{preset:>6} {m[0]:6.1f} {m[2] / 1024:8.0f} {m[3]:5.1f}" if m
                        else f"{preset:>6}   out of range")
                print(f"{name:15} {crf:>7} {s:.5f} {size / 1024:8.0f} {secs:5.1f} | {tail}")


if __name__ == "__main__":
    main()
