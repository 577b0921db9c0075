#!/bin/bash
# Scripted stand-in for an ffmpeg run that ends without a word: it prints nothing, writes no
# output file and exits with FAKE_EXIT_CODE (default 0). The real ffmpeg always explains a failure
# and always writes its output on success, so it cannot show these two outcomes.
exit "${FAKE_EXIT_CODE:-0}"
