/*
 * Judges whether a finished output is complete, testing its size before its length.
 */
#include "queue/output_check.h"

#include <algorithm>

namespace torvix {

double allowed_shortfall(double expected, RunMode mode) {
    if (mode == RunMode::FastCut) {
        return std::max(10.0, 0.10 * expected);
    }
    // The two limits meet at 50 s: a 30 s encode may lose 1 s, a 200 s one 4 s.
    return std::max(1.0, 0.02 * expected);
}

std::optional<QString> output_shortfall(long long size, double output_seconds, double expected,
                                        RunMode mode) {
    if (size <= 0) {
        return QStringLiteral("输出文件为空");
    }
    if (expected > 0 && output_seconds < expected - allowed_shortfall(expected, mode)) {
        return QStringLiteral("源文件不完整：只压缩了 %1 秒 / %2 秒")
            .arg(std::max(output_seconds, 0.0), 0, 'f', 1)
            .arg(expected, 0, 'f', 1);
    }
    return std::nullopt;
}

}  // namespace torvix
