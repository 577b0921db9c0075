#!/bin/bash
# Scripted stand-in for an ffmpeg build whose hardware encoders pass the three-frame encoder test
# but whose hardware features fail in a real encode. The real ffmpeg on a machine without a GPU
# cannot show the fallback chain; every command without hardware options goes to it unchanged.
#   FAKE_HW_PASS         encoders that pass the encoder test, e.g. "h264_nvenc h264_qsv"
#   FAKE_HW_PROBE_SLEEP  seconds an encoder test takes (default 0)
#   FAKE_HW_LOG          file that receives one line per call: the arguments joined by blanks
#   REAL_FFMPEG          the real program (default: ffmpeg on PATH)
real="${REAL_FFMPEG:-ffmpeg}"
if [ -n "$FAKE_HW_LOG" ]; then
    printf '%s\n' "$*" >> "$FAKE_HW_LOG"
fi
args=("$@")
probe=""
enc=""
for ((i = 0; i < ${#args[@]}; i++)); do
    case "${args[$i]}" in
        color=c=black:s=256x256:d=0.3) probe=1 ;;
        -c:v) enc="${args[$((i + 1))]}" ;;
    esac
done
if [ -n "$probe" ]; then
    sleep "${FAKE_HW_PROBE_SLEEP:-0}"
    for e in $FAKE_HW_PASS; do
        if [ "$e" = "$enc" ]; then
            exit 0
        fi
    done
    exit 1
fi
for a in "$@"; do
    case "$a" in
        -hwaccel | -hwaccel_output_format | *_nvenc | *_qsv | *_amf | *_cuvid | *scale_cuda*)
            echo "fake_hw_ffmpeg: hardware feature refused: $a"
            exit 1
            ;;
    esac
done
exec "$real" "$@"
