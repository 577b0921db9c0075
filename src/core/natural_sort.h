#pragma once

#include <QString>
#include <compare>
#include <string>
#include <vector>

namespace torvix {

// One piece of a file name for natural ordering: text sorts before a number at the same place,
// numbers compare by value (any length; leading zeros do not count), text case-insensitively in
// Chinese order (Han characters by pinyin, letters alphabetically).
struct NaturalKeyPart {
    int kind = 0;           // 0 text, 1 digit run
    std::u32string number;  // the digit run's value as ASCII digits without leading zeros
    std::u32string text;    // the text piece in lower case

    std::strong_ordering operator<=>(const NaturalKeyPart& other) const;
    bool operator==(const NaturalKeyPart& other) const = default;
};

using NaturalKey = std::vector<NaturalKeyPart>;

// Splits at runs of decimal digits (Unicode digits such as full-width ones count).
NaturalKey natural_key(const QString& name);

// A whole name in the same Chinese order, with digits taken as characters (第10课 before 第2课).
struct CollatedName {
    QString text;  // in lower case
    std::strong_ordering operator<=>(const CollatedName& other) const;
    bool operator==(const CollatedName& other) const = default;
};
CollatedName collated_name(const QString& name);

}  // namespace torvix
