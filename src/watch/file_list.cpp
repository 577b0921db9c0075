/*
 * Reads a list of paths and works out which of them one of several parallel runs takes.
 * read_file_list checks the bytes and leaves the lines to parse_file_list, while take_shard
 * compares each file's shard_of with the index that parse_shard can supply. Runs split a list
 * without gaps or overlaps only if they use the same count and spell the paths alike.
 */
#include "watch/file_list.h"

#include "core/normal_path.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace torvix {

namespace {

// Lamping and Veach, "A Fast, Minimal Memory, Consistent Hash Algorithm" (2014).
int jump_consistent_hash(quint64 key, int buckets) {
    qint64 b = -1;
    qint64 j = 0;
    while (j < buckets) {
        b = j;
        key = key * 2862933555777941757ULL + 1;
        // The divisor is at most 2^31, so the ratio is at least 1 and j lands beyond b. The loop
        // therefore ends, with b the last bucket below `buckets`.
        j = static_cast<qint64>(
            static_cast<double>(b + 1) *
            (static_cast<double>(1LL << 31) / static_cast<double>((key >> 33) + 1)));
    }
    return static_cast<int>(b);
}

}  // namespace

std::optional<Shard> parse_shard(const QString& text) {
    static const QRegularExpression shape(
        QStringLiteral("^\\s*([0-9]{1,6})\\s*/\\s*([0-9]{1,6})\\s*$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const int k = m.captured(1).toInt();
    const int n = m.captured(2).toInt();
    // "3/4" passes and "4/4" does not; the pattern admits no sign, and six digits cannot overflow
    // an int.
    if (n < 1 || k >= n) {
        return std::nullopt;
    }
    return Shard{k, n};
}

int shard_of(const QString& path, int count) {
    if (count <= 1) {
        return 0;
    }
    const QByteArray digest =
        QCryptographicHash::hash(normal_path(path).toUtf8(), QCryptographicHash::Sha256);
    quint64 key = 0;
    for (int i = 0; i < 8; ++i) {
        // High byte first, whatever the machine's byte order; without the cast, a signed char of
        // 0x80 or more would overwrite the higher bits with ones.
        key = (key << 8) | static_cast<quint8>(digest[i]);
    }
    return jump_consistent_hash(key, count);
}

bool in_shard(const QString& path, const Shard& shard) {
    return shard_of(path, shard.count) == shard.index;
}

QStringList take_shard(const QStringList& paths, const Shard& shard) {
    QStringList mine;
    for (const QString& p : paths) {
        if (QFileInfo(p).isDir() || in_shard(p, shard)) {
            mine.append(p);
        }
    }
    return mine;
}

QStringList parse_file_list(const QString& text, const QString& base_dir) {
    QString all = text;
    if (all.startsWith(QChar(0xFEFF))) {
        all.remove(0, 1);
    }
    QStringList paths;
    const QDir base(base_dir);
    for (QString line : all.split(u'\n')) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        const QString bare = line.trimmed();
        if (bare.isEmpty() || bare.startsWith(u'#')) {
            continue;
        }
        // The untrimmed line is used, so " /a" with its leading blank counts as relative.
        paths.append(QDir::isAbsolutePath(line) ? QDir::cleanPath(line)
                                                : QDir::cleanPath(base.absoluteFilePath(line)));
    }
    return paths;
}

std::optional<QStringList> read_file_list(const QString& path, QString* error) {
    QFile f;
    bool opened = false;
    if (path == u"-") {
        opened = f.open(stdin, QIODevice::ReadOnly);
    } else {
        f.setFileName(path);
        opened = f.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        if (error != nullptr) {
            *error = f.errorString();
        }
        return std::nullopt;
    }
    const QByteArray text = f.readAll();
    // Stateless makes a character cut off at the end of the input an error instead of being held
    // for a further call.
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = strict.decode(text);
    if (strict.hasError()) {
        if (error != nullptr) {
            *error = QStringLiteral("not UTF-8");
        }
        return std::nullopt;
    }
    return parse_file_list(decoded, QDir::currentPath());
}

}  // namespace torvix
