#include "detect/print_cache.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <map>
#include <tuple>

namespace torvix {

namespace {

// A 10-minute window is ~4,800 values (19 KB): a few hundred files fit in a few MB.
constexpr std::size_t MAX_ENTRIES = 512;

using Key = std::tuple<QString, qint64, qint64, qint64, qint64>;

std::optional<Key> key_of(const QString& path, const PrintWindow& w) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return std::nullopt;
    }
    return Key{info.absoluteFilePath(), info.size(), info.lastModified().toMSecsSinceEpoch(),
               qRound64(w.start * 1000.0), qRound64(w.length * 1000.0)};
}

QMutex g_lock;
std::map<Key, AudioPrint>& entries() {
    static std::map<Key, AudioPrint> m;
    return m;
}

}  // namespace

std::optional<AudioPrint> cached_print(const QString& path, const PrintWindow& window) {
    const auto key = key_of(path, window);
    if (!key) {
        return std::nullopt;
    }
    QMutexLocker lock(&g_lock);
    const auto it = entries().find(*key);
    if (it == entries().end()) {
        return std::nullopt;
    }
    return it->second;
}

void keep_print(const QString& path, const PrintWindow& window, const AudioPrint& print) {
    const auto key = key_of(path, window);
    if (!key) {
        return;
    }
    QMutexLocker lock(&g_lock);
    if (entries().size() >= MAX_ENTRIES) {
        entries().clear();
    }
    entries()[*key] = print;
}

void clear_print_cache() {
    QMutexLocker lock(&g_lock);
    entries().clear();
}

}  // namespace torvix
