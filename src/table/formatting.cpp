/*
 * Turns raw numbers into the short texts a user reads: percentages, durations, bit rates and
 * sizes. The public functions first sort out values that cannot be shown, then pick a unit, and
 * hand the digits to one locale-free helper, so rounding is the same throughout. They share no
 * state and can be called in any order.
 */
#include "table/formatting.h"

#include <QCoreApplication>
#include <charconv>
#include <cmath>

namespace torvix {

namespace {

// Fixed-point text of the binary value, rounded to nearest with ties to even. to_chars never
// looks at the locale, so a comma-decimal system still shows "16.0 MB".
QString fixed(double v, int decimals) {
    char buf[512];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (ec != std::errc()) {
        return QStringLiteral("0");
    }
    return QString::fromLatin1(buf, static_cast<qsizetype>(end - buf));
}

// Folds missing, NaN, infinite, zero and negative input into nullopt, so a caller needs a single
// test before it divides or compares.
std::optional<double> positive(std::optional<double> v) {
    if (!v || !std::isfinite(*v) || *v <= 0.0) {
        return std::nullopt;
    }
    return v;
}

QString placeholder() {
    return QString::fromUtf8(PLACEHOLDER);
}

}  // namespace

QString fmt_pct(std::optional<double> v) {
    double x = v.value_or(0.0);
    if (std::isnan(x)) {
        x = 0.0;
    }
    // Caps ratios above 1 as well: 1.2 reads 100.00%, while 0.99994 still reads 99.99%.
    if (x >= 0.99995) {
        x = 1.0;
    }
    return fixed(x * 100.0, 2) + u'%';
}

QString fmt_duration(std::optional<double> secs) {
    const auto s = positive(secs);
    if (!s) {
        return placeholder();
    }
    // 3725.5 gives 1 hour, a rest of 125.5, hence 2 minutes, and 5.5 seconds: "01:02:05.50".
    const double hours = std::floor(*s / 3600.0);
    const double rest = std::fmod(*s, 3600.0);
    const double minutes = std::floor(rest / 60.0);
    const double seconds = std::fmod(*s, 60.0);
    QString sec_text = fixed(seconds, 2);
    // Width 5 covers two digits, the point and two decimals, so "5.50" becomes "05.50".
    sec_text = sec_text.rightJustified(5, u'0');
    return fixed(hours, 0).rightJustified(2, u'0') + u':' +
           fixed(minutes, 0).rightJustified(2, u'0') + u':' + sec_text;
}

QString fmt_bps(std::optional<double> bps) {
    const auto b = positive(bps);
    if (!b) {
        return placeholder();
    }
    if (*b >= 1000000.0) {
        return fixed(*b / 1000000.0, 2) + QStringLiteral(" Mbps");
    }
    return fixed(*b / 1000.0, 0) + QStringLiteral(" kbps");
}

// Zero is a real count here and reads "0", unlike in fmt_size, where it gives the placeholder.
QString fmt_bytes_exact(std::optional<double> n) {
    if (!n || !std::isfinite(*n)) {
        return placeholder();
    }
    const QString digits = fixed(std::trunc(*n) + 0.0, 0);  // + 0.0 turns -0 into 0
    const bool negative = digits.startsWith(u'-');
    // The sign is set aside before grouping; counted as a digit, it would turn -123 into "-,123".
    const QString body = negative ? digits.mid(1) : digits;
    QString grouped;
    for (qsizetype i = 0; i < body.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three: for 1234567 that is at
        // i = 1 and i = 4, giving 1,234,567.
        if (i > 0 && (body.size() - i) % 3 == 0) {
            grouped += u',';
        }
        grouped += body[i];
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped +
           QCoreApplication::translate("Formatting", " 字节");
}

QString fmt_size(std::optional<double> bytes, int decimals) {
    const auto b = positive(bytes);
    if (!b) {
        return placeholder();
    }
    const int places = std::max(0, decimals);
    const double mb = *b / 1024.0 / 1024.0;
    if (*b < 1024.0) {
        return fixed(std::floor(*b), 0) +
               QCoreApplication::translate("Formatting", " 字节");  // never "0.0 KB"
    }
    if (mb < 0.1) {
        const double kb = *b / 1024.0;
        return fixed(kb, kb < 10.0 ? 1 : 0) + QStringLiteral(" KB");
    }
    if (mb >= 1024.0) {
        return fixed(mb / 1024.0, places) + QStringLiteral(" GB");
    }
    return fixed(mb, places) + QStringLiteral(" MB");
}

QString fmt_mb(std::optional<double> bytes) {
    return fmt_size(bytes, 1);
}

}  // namespace torvix
