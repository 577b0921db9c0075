/*
 * Turns a framecrc text listing into packet records and per-stream totals.
 * parse_framecrc_packets() goes through the lines once, remembering each stream's time base and
 * applying it to the packets that follow. parse_framecrc() adds those records up by stream index.
 * A "#tb" line therefore has to precede its stream's packets, or their times stay 0.
 */
#include "ffmpeg/packet_sizes.h"

#include <QList>
#include <map>
#include <optional>
#include <utility>

namespace torvix {

namespace {

// Bounds the index read from the text, because parse_framecrc() sizes its result by the highest
// index it meets.
constexpr int MAX_STREAMS = 1024;
constexpr unsigned KEY_FLAG = 0x1;  // AV_PKT_FLAG_KEY

// "#tb 0: 1/12800": the stream's time base, in seconds.
std::optional<std::pair<int, double>> time_base(const QByteArray& line) {
    const qsizetype colon = line.indexOf(':');
    const qsizetype slash = line.indexOf('/');
    // With colon at least 0, slash < colon also covers a missing slash, which is -1.
    if (!line.startsWith("#tb ") || colon < 0 || slash < colon) {
        return std::nullopt;
    }
    bool ok_index = false;
    bool ok_num = false;
    bool ok_den = false;
    const int index = line.mid(4, colon - 4).trimmed().toInt(&ok_index);
    const double num = line.mid(colon + 1, slash - colon - 1).trimmed().toDouble(&ok_num);
    const double den = line.mid(slash + 1).trimmed().toDouble(&ok_den);
    // Written as !(den > 0.0) so that a NaN is refused along with zero and negative values.
    if (!ok_index || !ok_num || !ok_den || index < 0 || index >= MAX_STREAMS || !(den > 0.0)) {
        return std::nullopt;
    }
    return std::pair{index, num / den};
}

}  // namespace

std::vector<PacketEntry> parse_framecrc_packets(const QByteArray& listing) {
    std::vector<PacketEntry> packets;
    std::map<int, double> bases;
    for (const QByteArray& raw : listing.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (const auto tb = time_base(line)) {
            bases[tb->first] = tb->second;
            continue;
        }
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const QList<QByteArray> fields = line.split(',');
        // Six fields run up to the checksum; flags and anything else after it are optional.
        if (fields.size() < 6) {
            continue;
        }
        bool ok_index = false;
        bool ok_size = false;
        const int index = fields[0].trimmed().toInt(&ok_index);
        const long long size = fields[4].trimmed().toLongLong(&ok_size);
        if (!ok_index || !ok_size || index < 0 || index >= MAX_STREAMS || size < 0) {
            continue;
        }
        // Without a flags field the packet is a keyframe and nothing else.
        unsigned flags = KEY_FLAG;
        for (qsizetype i = 6; i < fields.size(); ++i) {
            const QByteArray f = fields[i].trimmed();
            if (f.startsWith("F=")) {
                // A value that is not valid hexadecimal gives 0, so such a packet counts as no
                // keyframe.
                flags = f.mid(2).toUInt(nullptr, 16);
            }
        }
        PacketEntry p;
        p.stream = index;
        p.bytes = size;
        p.key = (flags & KEY_FLAG) != 0;
        const auto base = bases.find(index);
        if (base != bases.end()) {
            // With a base of 1/12800, a pts of 512 becomes 0.04 seconds. A field that is not a
            // number counts as 0.
            p.pts = static_cast<double>(fields[2].trimmed().toLongLong()) * base->second;
            const long long duration = fields[3].trimmed().toLongLong();
            p.duration = duration > 0 ? static_cast<double>(duration) * base->second : 0.0;
        }
        packets.push_back(p);
    }
    return packets;
}

std::vector<StreamPackets> parse_framecrc(const QByteArray& listing) {
    std::vector<StreamPackets> streams;
    for (const PacketEntry& p : parse_framecrc_packets(listing)) {
        // Growing to index + 1 fills the gaps with zeroed entries: a first packet of stream 2
        // makes three.
        if (static_cast<std::size_t>(p.stream) >= streams.size()) {
            streams.resize(static_cast<std::size_t>(p.stream) + 1);
        }
        StreamPackets& s = streams[static_cast<std::size_t>(p.stream)];
        // Tests the packet count before it is raised, so only the stream's first packet can set
        // this; a later keyframe does not.
        if (s.packets == 0 && p.key) {
            s.first_key_bytes = p.bytes;
        }
        s.bytes += p.bytes;
        ++s.packets;
        s.seconds += p.duration;
    }
    return streams;
}

}  // namespace torvix
