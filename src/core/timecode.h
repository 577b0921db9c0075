#pragma once

#include <QString>
#include <optional>

namespace torvix {

inline constexpr int TIMECODE_MAX_MINUTES = 99;
inline constexpr double TIMECODE_MAX_SECS = TIMECODE_MAX_MINUTES * 60 + 59 + 0.999;

// "mm:ss:mmm" (minutes two digits, at most 99:59:999; negative values read 00:00:000).
QString fmt_timecode(std::optional<double> seconds, const QString& sep_ms = QStringLiteral(":"));

// Reads what a person types for a cut length: "01:30:500", "1:30", full-width colons, the units
// 分/秒/毫, or plain seconds ("12.5"). Nothing when the text cannot be read; the result is clamped
// to 0..TIMECODE_MAX_SECS.
std::optional<double> parse_timecode(const QString& text);

// A whole timecode typed key by key into the masked field: "MM:SS:mmm" with both colons, or its
// seven digits alone (full-width digits and colons read as ASCII ones). Gives the text as the
// field's mask shows it ("00:02:500"); nothing for anything shorter, longer or else.
std::optional<QString> whole_typed_timecode(const QString& typed);

// A cut length as the timecode box holds it: through the formatter and back, so limited to
// 0..TIMECODE_MAX_SECS and rounded to whole milliseconds.
double normalised_timecode(double seconds);

}  // namespace torvix
