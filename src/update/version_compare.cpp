#include "update/update_client.h"

#include <algorithm>
#include <limits>

namespace torvix {

namespace {

// A plain integer is a run of ASCII digits and nothing else; beyond the range it saturates, so a
// huge piece still compares as large.
long long piece_value(const QString& piece) {
    if (piece.isEmpty()) {
        return 0;
    }
    long long value = 0;
    for (const QChar c : piece) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return 0;
        }
        const int digit = c.unicode() - '0';
        if (value > (std::numeric_limits<long long>::max() - digit) / 10) {
            value = std::numeric_limits<long long>::max();
        } else {
            value = value * 10 + digit;
        }
    }
    return value;
}

}  // namespace

std::vector<long long> parse_version(const QString& version) {
    std::vector<long long> parts;
    for (const QString& piece : version.split(QLatin1Char('.'))) {
        parts.push_back(piece_value(piece));
    }
    return parts;
}

bool is_newer(const QString& a, const QString& b) {
    std::vector<long long> pa = parse_version(a);
    std::vector<long long> pb = parse_version(b);
    const size_t n = std::max(pa.size(), pb.size());
    pa.resize(n, 0);
    pb.resize(n, 0);
    return pa > pb;
}

}  // namespace torvix
