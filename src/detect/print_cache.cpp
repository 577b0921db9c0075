#include "detect/print_cache.h"

#include "core/own_file.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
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
    // Seconds become whole milliseconds so that keys compare exactly: a start of 12.3456 s is
    // stored as 12346.
    return Key{info.absoluteFilePath(), info.size(), info.lastModified().toMSecsSinceEpoch(),
               qRound64(w.start * 1000.0), qRound64(w.length * 1000.0)};
}

QMutex g_lock;
std::map<Key, AudioPrint>& entries() {
    static std::map<Key, AudioPrint> m;
    return m;
}
QString& folder_path() {
    static QString f;
    return f;
}

constexpr quint32 FILE_MAGIC = 0x54565850;  // "TVXP"
constexpr quint32 FILE_VERSION = 1;
// magic, version, start, step, span, count
constexpr qint64 FILE_HEADER_BYTES = 4 + 4 + 8 + 8 + 8 + 4;
// A window is at most 10 minutes (~4,800 values): a file holding 16 times that is no print of
// ours, and is not read, whatever its header says.
constexpr qint64 MAX_FILE_VALUES = 16 * 4800;
constexpr qint64 MAX_FILE_BYTES = FILE_HEADER_BYTES + 4 * MAX_FILE_VALUES;

// The name is the SHA-1 of the path and the four numbers, joined by newlines. A video that changes
// therefore gets a new name, and its old print stays behind until pruning removes it.
QString file_of(const QString& folder, const Key& key) {
    QByteArray text = std::get<0>(key).toUtf8();
    for (qint64 n : {std::get<1>(key), std::get<2>(key), std::get<3>(key), std::get<4>(key)}) {
        text += '\n' + QByteArray::number(n);
    }
    return QDir(folder).filePath(QString::fromLatin1(
        QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex() + ".print"));
}

std::optional<AudioPrint> read_file(const QString& path) {
    if (!own_file_within(path, MAX_FILE_BYTES)) {
        return std::nullopt;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QDataStream in(&f);
    quint32 magic = 0;
    quint32 version = 0;
    quint32 count = 0;
    AudioPrint p;
    in >> magic >> version >> p.start >> p.step >> p.span >> count;
    // A count other than what the file holds is damage, not a reason to allocate.
    if (in.status() != QDataStream::Ok || magic != FILE_MAGIC || version != FILE_VERSION ||
        FILE_HEADER_BYTES + static_cast<qint64>(count) * 4 != f.size()) {
        return std::nullopt;
    }
    p.values.resize(count);
    for (auto& v : p.values) {
        quint32 x = 0;
        in >> x;
        v = x;
    }
    if (in.status() != QDataStream::Ok || !(p.step > 0.0)) {
        return std::nullopt;
    }
    return p;
}

void write_file(const QString& path, const AudioPrint& p) {
    // QSaveFile writes through a link, and a linked folder is another folder: both go first.
    const QString folder = QFileInfo(path).path();
    if (!drop_link(folder) || !QDir().mkpath(folder) || !drop_link(path)) {
        return;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        return;
    }
    QDataStream out(&f);
    out << FILE_MAGIC << FILE_VERSION << p.start << p.step << p.span
        << static_cast<quint32>(p.values.size());
    for (std::uint32_t v : p.values) {
        out << static_cast<quint32>(v);
    }
    f.commit();  // a failure only costs the next run a decode
}

}  // namespace

std::optional<AudioPrint> cached_print(const QString& path, const PrintWindow& window) {
    const auto key = key_of(path, window);
    if (!key) {
        return std::nullopt;
    }
    QString folder;
    {
        QMutexLocker lock(&g_lock);
        const auto it = entries().find(*key);
        if (it != entries().end()) {
            return it->second;
        }
        folder = folder_path();
    }
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    // Two threads may load the same key at once, as the lock is not held here; the later one
    // simply overwrites the entry.
    auto from_disk = read_file(file_of(folder, *key));
    if (from_disk) {
        QMutexLocker lock(&g_lock);
        entries()[*key] = *from_disk;
    }
    return from_disk;
}

void keep_print(const QString& path, const PrintWindow& window, const AudioPrint& print) {
    const auto key = key_of(path, window);
    if (!key) {
        return;
    }
    QString folder;
    {
        QMutexLocker lock(&g_lock);
        // A full map is emptied as a whole, with no order of use to keep. With a folder set, the
        // dropped prints can be read back from there.
        if (entries().size() >= MAX_ENTRIES) {
            entries().clear();
        }
        entries()[*key] = print;
        folder = folder_path();
    }
    if (!folder.isEmpty()) {
        write_file(file_of(folder, *key), print);
    }
}

void set_print_cache_folder(const QString& folder) {
    QMutexLocker lock(&g_lock);
    folder_path() = folder;
}

void prune_print_cache_folder(int max_age_days) {
    QString folder;
    {
        QMutexLocker lock(&g_lock);
        folder = folder_path();
    }
    if (folder.isEmpty()) {
        return;
    }
    if (QFileInfo(folder).isSymLink()) {
        return;  // someone else's folder: nothing there is ours to remove
    }
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addDays(-max_age_days);
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.print")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : files) {
        if (f.lastModified().toUTC() < oldest) {
            QFile::remove(f.filePath());
        }
    }
}

void clear_print_cache() {
    QMutexLocker lock(&g_lock);
    entries().clear();
}

}  // namespace torvix
