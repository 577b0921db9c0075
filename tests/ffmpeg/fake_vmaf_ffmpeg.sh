#!/bin/bash
# Scripted stand-in for an ffmpeg built with libvmaf (Debian's is not): its filter listing names
# libvmaf; every other command goes to the real program unchanged.
#   FAKE_VMAF_LOG  file that receives one line per call: the arguments joined by blanks
#   REAL_FFMPEG    the real program (default: ffmpeg on PATH)
if [ -n "$FAKE_VMAF_LOG" ]; then
    printf '%s\n' "$*" >> "$FAKE_VMAF_LOG"
fi
if [ "$2" = "-filters" ] || [ "$1" = "-filters" ]; then
    cat <<'LIST'
Filters:
  T.. = Timeline support
  .S. = Slice threading
  ..C = Command support
  A = Audio input/output
  V = Video input/output
  N = Dynamic number and/or type of input/output
  | = Source or sink filter
 ... libvmaf           VV->V      Calculate the VMAF between two video streams.
 TS. ssim              VV->V      Calculate the SSIM between two video streams.
 ... vmafmotion        V->V       Calculate the VMAF Motion score.
LIST
    exit 0
fi
exec "${REAL_FFMPEG:-ffmpeg}" "$@"
