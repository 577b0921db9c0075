#!/bin/bash
# Scripted stand-in for an ffmpeg run that ends without a word: it prints nothing and exits with
# FAKE_EXIT_CODE (default 0). It writes no output file, or with FAKE_EMPTY_OUTPUT=1 an empty one
# (the last argument). The real ffmpeg always explains a failure and always writes media on
# success, so it cannot show these outcomes.
if [ -n "$FAKE_EMPTY_OUTPUT" ]; then
    : > "${@: -1}"
fi
exit "${FAKE_EXIT_CODE:-0}"
