#!/bin/bash
# Scripted stand-in for a program gone wrong: prints FAKE_LINES (default 20000) numbered lines,
# then FAKE_LONG (default 1000000) bytes without a line end, and fails.
# Called with an empty PATH, so every tool is named by its full path.
/usr/bin/seq -f "flood line %.0f" 1 "${FAKE_LINES:-20000}"
/usr/bin/head -c "${FAKE_LONG:-1000000}" /dev/zero | /usr/bin/tr '\0' 'x'
exit 1
