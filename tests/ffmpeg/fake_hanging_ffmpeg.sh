#!/bin/bash
# Scripted stand-in for an ffmpeg that hangs in the middle of an encode (a dead network share, a
# driver that stopped answering): it prints its start and one progress report, then waits for
# ever without another word. With FAKE_SILENT=1 it hangs before printing anything. The real
# ffmpeg cannot be made to hang on demand.
# Called with an empty PATH, so every tool is named by its full path.
if [ -z "$FAKE_SILENT" ]; then
    echo "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'in.mp4':"
    echo "  Duration: 00:00:02.00, start: 0.000000, bitrate: 300 kb/s"
    printf 'frame=5\nout_time_us=200000\ntotal_size=4096\nspeed=1.0x\nprogress=continue\n'
fi
# The shell becomes the sleeper, so killing this process leaves nothing behind.
exec /bin/sleep 3600
