/*
 * Builds sort keys under which "clip2" comes before "clip10". A name is cut into alternating text
 * and digit pieces, and the resulting vectors compare piece by piece, a key that is a prefix of
 * another coming first. The comparison relies on the digits being stored as ASCII without leading
 * zeros, so both halves must change together.
 */
#include "core/natural_sort.h"

namespace torvix {

std::strong_ordering NaturalKeyPart::operator<=>(const NaturalKeyPart& other) const {
    if (auto c = kind <=> other.kind; c != 0) {
        return c;
    }
    // Values without leading zeros: the longer run is the larger number.
    if (auto c = number.size() <=> other.number.size(); c != 0) {
        return c;
    }
    // At equal length, code-point order of ASCII digits is numeric order: "19" before "21".
    if (auto c = number <=> other.number; c != 0) {
        return c;
    }
    return text <=> other.text;
}

NaturalKey _natural_key(const QString& name) {
    NaturalKey key;
    const std::u32string all = name.toStdU32String();
    std::u32string piece;
    bool in_digits = false;
    auto flush = [&] {
        if (piece.empty()) {
            return;
        }
        NaturalKeyPart part;
        if (in_digits) {
            part.kind = 1;
            std::size_t first = 0;
            // Stops before the last digit, so "007" gives "7" and "000" still keeps one "0".
            while (first + 1 < piece.size() && piece[first] == U'0') {
                ++first;
            }
            part.number = piece.substr(first);
        } else {
            part.text = QString::fromStdU32String(piece).toLower().toStdU32String();
        }
        key.push_back(std::move(part));
        piece.clear();
    };
    for (char32_t c : all) {
        const int digit = QChar::digitValue(c);
        const bool is_digit = digit >= 0 && QChar::category(c) == QChar::Number_DecimalDigit;
        if (is_digit != in_digits) {
            // flush() reads in_digits to label the finished piece, so the flag may change only
            // afterwards.
            flush();
            in_digits = is_digit;
        }
        piece.push_back(is_digit ? static_cast<char32_t>(U'0' + digit) : c);
    }
    flush();
    return key;
}

}  // namespace torvix
