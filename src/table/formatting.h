#pragma once

#include <QString>
#include <optional>

namespace torvix {

// The placeholder for a value that cannot be shown.
inline constexpr const char* PLACEHOLDER = "—";

// Inputs are optional numbers: nothing stands for a missing value or one that is not a number.
// NaN and infinities count as "not a number" too.

// Percent with two decimals; from 0.99995 up it reads 100.00%. Missing counts as 0.
QString fmt_pct(std::optional<double> v);
// hh:mm:ss.ss (hours at least two digits), or "—" for missing, zero or negative.
QString fmt_duration(std::optional<double> secs);
// "1.50 Mbps" from a million up, "317 kbps" below, "—" for missing, zero or negative.
QString fmt_bps(std::optional<double> bps);
// "732,954,624 字节" (fraction truncated), "—" when there is no number.
QString fmt_bytes_exact(std::optional<double> n);
// Mebibytes "16.0 MB", from 1024 MB up gibibytes "2.0 GB"; "—" for missing, zero or negative.
// Below 0.1 MB, where megabytes would read "0.0 MB", kibibytes: "51 KB", under 10 KB with one
// decimal ("3.2 KB"), and under 1 KB whole bytes ("20 字节"), so no size ever reads as zero;
// `decimals` applies to megabytes and gibibytes only.
QString fmt_size(std::optional<double> bytes, int decimals = 1);
// The size with one decimal, as the table, the status bar and the messages show it. Every size
// the program shows goes through fmt_size.
QString fmt_mb(std::optional<double> bytes);

}  // namespace torvix
