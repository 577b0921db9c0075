#!/bin/bash
# Scripted stand-in for ffmpeg builds that refuse a subtitle stream of the source in the output
# container (newer builds pick picture subtitles for MP4; the installed one leaves them out).
# Every encode that keeps subtitles ("-sn" absent) fails the way ffmpeg does; the rest, the
# hardware encoder tests included, goes on.
#   FAKE_REFUSAL        the refusal printed, in place of the default picture-subtitle one
#   FAKE_REFUSE_AFTER   print a progress block with this output time (µs) before failing
#   FAKE_REFUSING_LOG   file that receives one line per call: the arguments joined by blanks
#   NEXT_FFMPEG         the program that runs every accepted command (default: ffmpeg on PATH)
if [ -n "$FAKE_REFUSING_LOG" ]; then
    printf '%s\n' "$*" >> "$FAKE_REFUSING_LOG"
fi
encode=""
for a in "$@"; do
    case "$a" in
        -sn) exec "${NEXT_FFMPEG:-ffmpeg}" "$@" ;;
        -progress) encode=1 ;;
    esac
done
if [ -z "$encode" ]; then
    exec "${NEXT_FFMPEG:-ffmpeg}" "$@"
fi
if [ -n "$FAKE_REFUSE_AFTER" ]; then
    printf 'out_time_us=%s\nprogress=continue\n' "$FAKE_REFUSE_AFTER"
fi
echo "${FAKE_REFUSAL:-[mp4 @ 0x5611] Could not find tag for codec hdmv_pgs_subtitle in stream #2, codec not currently supported in container}"
echo "Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument"
exit 1
