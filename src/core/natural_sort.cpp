#include "core/natural_sort.h"

#include <QCollator>
#include <QList>
#include <QLocale>
#include <QThreadStorage>
#include <algorithm>

namespace torvix {

namespace {

// Han characters by pinyin, as a Chinese reader looks them up, and letters alphabetically with
// accents beside their letter, whatever the system's own language. One collator per thread: a
// collator is not to be shared between threads. Kept in QThreadStorage, not in a thread_local
// object: with MinGW's emulated TLS a thread_local object is destroyed after its storage was
// freed when its thread ends (see platform/thread_exit.h).
int collate(const QString& a, const QString& b) {
    static QThreadStorage<QCollator> collators;
    if (!collators.hasLocalData()) {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        collators.setLocalData(c);
    }
    return collators.localData().compare(a, b);
}

// A name in runs of Han characters and of everything else.
struct Run {
    QString text;
    bool han = false;
};

QList<Run> runs_of(const QString& name) {
    QList<Run> runs;
    for (const char32_t c : name.toUcs4()) {
        const bool han = QChar::script(c) == QChar::Script_Han;
        if (runs.isEmpty() || runs.back().han != han) {
            runs.append({QString(), han});
        }
        runs.back().text += QString::fromUcs4(&c, 1);
    }
    return runs;
}

// Like the file manager of a Chinese desktop: letters, digits and signs before Han characters,
// each part in the collator's order. (The Chinese collation alone would put Han first.) Texts
// the collator takes as equal fall back to plain character order, so the order stays total.
std::strong_ordering collated(const QString& a, const QString& b) {
    const QList<Run> ra = runs_of(a);
    const QList<Run> rb = runs_of(b);
    for (qsizetype i = 0; i < std::min(ra.size(), rb.size()); ++i) {
        const Run& x = ra[i];
        const Run& y = rb[i];
        if (x.han != y.han) {
            return x.han ? std::strong_ordering::greater : std::strong_ordering::less;
        }
        if (x.text == y.text) {
            continue;
        }
        const bool x_shorter = y.text.startsWith(x.text);
        if (x_shorter || x.text.startsWith(y.text)) {
            // One run goes on where the other ends: there the shorter name ends (first), or goes
            // on in the other kind of run, which sorts first when it is the letters.
            const QList<Run>& shorter = x_shorter ? ra : rb;
            const bool shorter_first = i + 1 >= shorter.size() || x.han;
            return shorter_first == x_shorter ? std::strong_ordering::less
                                              : std::strong_ordering::greater;
        }
        if (const int c = collate(x.text, y.text); c != 0) {
            return c <=> 0;
        }
    }
    if (ra.size() != rb.size()) {
        return ra.size() <=> rb.size();
    }
    return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering CollatedName::operator<=>(const CollatedName& other) const {
    return collated(text, other.text);
}

std::strong_ordering NaturalKeyPart::operator<=>(const NaturalKeyPart& other) const {
    if (auto c = kind <=> other.kind; c != 0) {
        return c;
    }
    // Values without leading zeros: the longer run is the larger number.
    if (auto c = number.size() <=> other.number.size(); c != 0) {
        return c;
    }
    if (auto c = number <=> other.number; c != 0) {
        return c;
    }
    if (text == other.text) {
        return std::strong_ordering::equal;
    }
    return collated(QString::fromStdU32String(text), QString::fromStdU32String(other.text));
}

CollatedName collated_name(const QString& name) {
    return {name.toLower()};
}

NaturalKey natural_key(const QString& name) {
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
            flush();
            in_digits = is_digit;
        }
        piece.push_back(is_digit ? static_cast<char32_t>(U'0' + digit) : c);
    }
    flush();
    return key;
}

}  // namespace torvix
