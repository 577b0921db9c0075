#pragma once

#include <QByteArray>
#include <vector>

namespace torvix {

// What one stream of a file holds, counted packet by packet.
struct StreamPackets {
    long long bytes = 0;  // every packet's payload, container overhead excluded
    int packets = 0;
    long long first_key_bytes = 0;  // the first packet when it is a keyframe, else 0
    double seconds = 0.0;           // the packets' durations added up: the time they cover
};

// One packet of a framecrc listing, its time in seconds (the stream's time base applied).
struct PacketEntry {
    int stream = 0;
    double pts = 0.0;
    double duration = 0.0;
    long long bytes = 0;
    bool key = false;
};

// Every packet of a framecrc listing in listing order (see below for the format).
std::vector<PacketEntry> parse_framecrc_packets(const QByteArray& listing);

// Reads ffmpeg's framecrc listing (one line per packet: stream index, dts, pts, duration, size,
// checksum, then ", F=0x.." for packets that are not plain keyframes), durations in the time base
// its "#tb" comment gives each stream. The result is indexed by stream; a stream without packets
// is all zeros. Other comment lines and malformed lines are skipped.
std::vector<StreamPackets> parse_framecrc(const QByteArray& listing);

}  // namespace torvix
