#!/bin/bash
# Scripted stand-in for a slow but working encode: FAKE_STEPS (default 12) progress reports,
# FAKE_STEP seconds apart (default 0.25). The frame count moves with every report, the output
# time only with every third one (an encoder filling its lookahead writes nothing for a while),
# and the output file (the last argument) is written at the end. The real ffmpeg cannot be
# slowed down to order.
# Called with an empty PATH, so every tool is named by its full path.
out="${@: -1}"
steps="${FAKE_STEPS:-12}"
for ((i = 1; i <= steps; i++)); do
    printf 'frame=%d\nout_time_us=%d\nspeed=0.01x\nprogress=continue\n' "$i" $((i / 3 * 100000))
    /bin/sleep "${FAKE_STEP:-0.25}"
done
printf 'slow but complete' > "$out"
printf 'progress=end\n'
exit 0
