/*
 * Converts between cut lengths in seconds and their text in minutes, seconds and milliseconds.
 * Typed text is first brought to ASCII digits and colons, then read as colon-separated fields or
 * as plain seconds, and both paths meet in one clamp. Formatting has a clamp of its own, and
 * normalised_timecode() chains the two so that a length takes exactly the value its text stands
 * for.
 */
#include "core/timecode.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace torvix {

QString fmt_timecode(std::optional<double> seconds, const QString& sep_ms) {
    double v = seconds.value_or(0.0);
    // A NaN would pass through the clamp below, and casting it to an integer is undefined.
    if (std::isnan(v)) {
        v = 0.0;
    }
    // Rounding comes before the split so that a carry reaches the seconds and minutes: 59.9996
    // gives 60000 and reads 01:00:000. The clamp comes before the cast so that huge or infinite
    // values fit.
    const double total_ms = std::clamp(std::nearbyint(v * 1000.0), 0.0, 5999999.0);
    const auto total = static_cast<long long>(total_ms);
    const long long minutes = total / 60000;
    const long long secs = (total % 60000) / 1000;
    const long long millis = total % 1000;
    return QStringLiteral("%1:%2%3%4")
        .arg(minutes, 2, 10, QChar(u'0'))
        .arg(secs, 2, 10, QChar(u'0'))
        .arg(sep_ms)
        .arg(millis, 3, 10, QChar(u'0'));
}

namespace {

// A whole number, optionally signed; Unicode decimal digits count. Empty reads as 0.
std::optional<long long> whole_number(const QString& field) {
    if (field.isEmpty()) {
        return 0;
    }
    qsizetype i = 0;
    bool negative = false;
    if (field[0] == u'+' || field[0] == u'-') {
        negative = field[0] == u'-';
        i = 1;
    }
    if (i == field.size()) {
        return std::nullopt;
    }
    long long value = 0;
    for (; i < field.size(); ++i) {
        const int d = field[i].digitValue();
        if (d < 0) {
            return std::nullopt;
        }
        // Digits past the cap are still checked, so a bad character late in a long number is
        // refused.
        if (value > 1'000'000'000'000LL) {
            value = 1'000'000'000'000LL;  // far beyond the clamp; keeps the arithmetic finite
        } else {
            value = value * 10 + d;
        }
    }
    return negative ? -value : value;
}

std::optional<double> decimal_seconds(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!number.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    // A number too large for a double, such as 1e999, comes back as infinity with ok false; it is
    // kept and the caller clamps it.
    if (!ok && !std::isinf(v)) {
        return std::nullopt;
    }
    return v;
}

}  // namespace

std::optional<double> parse_timecode(const QString& input) {
    QString text = input.trimmed();
    if (text.isEmpty()) {
        return 0.0;
    }
    text.replace(u'：', u':').replace(u'，', u',').replace(u'．', u'.');
    // Digits typed with a Chinese input method ("３０") read like ASCII ones in both forms.
    for (QChar& ch : text) {
        // Needed for plain seconds, whose pattern matches ASCII digits only.
        if (ch.category() == QChar::Number_DecimalDigit && ch.unicode() > 0x7f) {
            ch = QChar(u'0' + ch.digitValue());
        }
    }
    text.remove(u'分').remove(u'秒').remove(u'毫');
    text = text.trimmed();
    if (text.isEmpty()) {
        return 0.0;
    }

    double total = 0.0;
    if (text.contains(u':')) {
        QStringList fields = text.split(u':');
        for (QString& f : fields) {
            f = f.trimmed();
        }
        if (fields.size() == 2) {
            fields.append(QStringLiteral("0"));
        }
        // The third field is read as a decimal fraction: "5" becomes "500", half a second, and
        // digits past the third are cut.
        const QString ms_text = fields[2].leftJustified(3, u'0', /*truncate=*/true);
        const auto minutes = whole_number(fields[0]);
        const auto secs = whole_number(fields[1]);
        const auto millis = whole_number(ms_text);
        if (!minutes || !secs || !millis) {
            return std::nullopt;
        }
        // Seconds may exceed 59: "1:90" gives 150.
        total = static_cast<double>(*minutes) * 60.0 + static_cast<double>(*secs) +
                static_cast<double>(*millis) / 1000.0;
    } else {
        const auto v = decimal_seconds(text);
        if (!v) {
            return std::nullopt;
        }
        total = *v;
    }
    return std::clamp(total, 0.0, TIMECODE_MAX_SECS);
}

std::optional<QString> whole_typed_timecode(const QString& typed) {
    QString text = typed;
    text.replace(u'：', u':');
    for (QChar& ch : text) {
        if (ch.category() == QChar::Number_DecimalDigit && ch.unicode() > 0x7f) {
            ch = QChar(u'0' + ch.digitValue());
        }
    }
    static const QRegularExpression whole(
        QStringLiteral(R"(^(?:([0-9]{2}):([0-9]{2}):([0-9]{3})|([0-9]{2})([0-9]{2})([0-9]{3}))$)"));
    const QRegularExpressionMatch m = whole.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    // Only one alternative of the pattern takes part in a match: "00:02:500" fills groups 1 to 3,
    // "0002500" groups 4 to 6.
    const int first = m.capturedLength(1) > 0 ? 1 : 4;
    return m.captured(first) + u':' + m.captured(first + 1) + u':' + m.captured(first + 2);
}

double normalised_timecode(double seconds) {
    const double v = parse_timecode(fmt_timecode(seconds)).value_or(0.0);
    if (v == 0.0) {
        return 0.0;
    }
    // Adding up the fields can leave a tiny binary error; rounding again gives equal timecodes
    // equal doubles.
    return std::round(v * 1000.0) / 1000.0;
}

}  // namespace torvix
