/*
 * Builds an uncompressed zip archive in memory. One pass over the members appends each header and
 * its data to the output while a matching directory record gathers in a second buffer. That buffer
 * and a closing record follow at the end, and numbers are written low byte first, as the format
 * requires.
 */
#include "update/zip_writer.h"

#include <array>

namespace torvix::test {

namespace {

quint32 crc32_of(const QByteArray& data) {
    // Filled once, on first use, so the loop below handles a whole byte per step instead of eight
    // single bits.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        crc = table[(crc ^ static_cast<quint8>(ch)) & 0xFFu] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

void put16(QByteArray& out, quint32 v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& out, quint32 v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

QByteArray make_zip(const std::vector<ZipMember>& members) {
    constexpr quint32 UTF8_NAMES = 0x0800;
    constexpr quint32 DOS_DATE_1980 = 0x0021;
    QByteArray out;
    QByteArray central;
    for (const ZipMember& m : members) {
        const bool folder = m.name.endsWith('/');
        const quint32 crc = crc32_of(m.data);
        // Read before the header is appended, because the directory record must point at the
        // header's first byte; the first member gets 0.
        const quint32 offset = quint32(out.size());

        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, UTF8_NAMES);
        put16(out, 0);  // stored
        put16(out, 0);
        put16(out, DOS_DATE_1980);
        put32(out, crc);
        // Stored data has equal packed and unpacked sizes, hence the same value twice.
        put32(out, quint32(m.data.size()));
        put32(out, quint32(m.data.size()));
        put16(out, quint32(m.name.size()));
        put16(out, 0);
        out.append(m.name);
        out.append(m.data);

        const quint32 type = folder ? 0040000u : 0100000u;
        put32(central, 0x02014b50);
        put16(central, (3u << 8) | 20u);  // made on Unix
        put16(central, 20);
        put16(central, UTF8_NAMES);
        put16(central, 0);
        put16(central, 0);
        put16(central, DOS_DATE_1980);
        put32(central, crc);
        put32(central, quint32(m.data.size()));
        put32(central, quint32(m.data.size()));
        put16(central, quint32(m.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // The Unix mode sits in the upper 16 bits: a file with 0644 gives 0100644 there. The low
        // 0x10 is the DOS folder flag.
        put32(central, ((type | m.mode) << 16) | (folder ? 0x10u : 0u));
        put32(central, offset);
        central.append(m.name);
    }
    // Must be taken before the directory is appended, as it marks where the directory starts.
    const quint32 central_offset = quint32(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count field has 16 bits, so it can express at most 65535 members.
    put16(out, quint32(members.size()));
    put16(out, quint32(members.size()));
    put32(out, quint32(central.size()));
    put32(out, central_offset);
    put16(out, 0);
    return out;
}

}  // namespace torvix::test
