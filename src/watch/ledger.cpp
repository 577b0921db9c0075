/*
 * Keeps a ledger of file turns on disk as JSON lines and answers from memory what has been done.
 * reload() passes each line it accepts through from_line() and add(), which fill the lookup
 * tables; record() turns a record into a line, appends it and then calls add() too, so both ways
 * in leave the same state. The queries look at those tables alone, so another writer's lines count
 * once reload() has run. Writing needs a claimed file, which claim() picks at first use and holds
 * by a lock file.
 */
#include "watch/ledger.h"

#include "core/app_paths.h"
#include "core/json.h"
#include "core/normal_path.h"
#include "core/own_file.h"
#include "watch/log_category.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <cstdlib>

namespace torvix {

namespace {

constexpr const char* LEDGER_EXT = ".jsonl";
// Far more than any record; a bigger ledger file is not the program's.
constexpr qint64 MAX_LEDGER_BYTES = qint64{1} << 30;

// add(), is_done() and recover() must all build their keys here, or lookups would miss. A new size
// or time gives a new key, so a changed file is not found as done.
QString done_key(const QString& path, qint64 size, qint64 mtime_ms) {
    return file_version_key(path, size, mtime_ms);
}

// from_line() compares against these same words, so a change here must be made there too, and old
// ledgers must stay readable.
const char* result_word(LedgerResult r) {
    switch (r) {
        case LedgerResult::Done:
            return "done";
        case LedgerResult::Failed:
            return "failed";
        case LedgerResult::Started:
            return "started";
    }
    return "failed";
}

// The output's time may be rounded by its file system (FAT and some shares keep two seconds).
constexpr qint64 OUTPUT_TIME_SLACK_MS = 2000;

// Different texts can come out alike: "my host" and "my_host" both give "my_host". claim() keeps
// such writers apart by numbering their files.
QString safe_file_name(const QString& text) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    QString name = text;
    name.replace(unsafe, QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("run") : name;
}

}  // namespace

QString ledger_dir() {
    return QDir(contents_dir()).filePath(QStringLiteral("ledger"));
}

// "reason" is left out when empty, and "at" is the time of writing, which from_line() does not
// read back.
QByteArray Ledger::to_line(const LedgerRecord& r) {
    Json j;
    j["path"] = u8(r.path);
    j["size"] = r.size;
    j["mtime"] = r.mtime_ms;
    j["output"] = u8(r.output);
    j["result"] = result_word(r.result);
    if (!r.reason.isEmpty()) {
        j["reason"] = u8(r.reason);
    }
    j["at"] = u8(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    const std::string text = j.dump();  // one line: dump() escapes every newline
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The last argument of parse() turns off exceptions: broken text gives a discarded value, which
// is_object() turns away. Path, result, size and time are required; output and reason stay empty
// when missing or not strings.
std::optional<LedgerRecord> Ledger::from_line(const QByteArray& line) {
    const Json j = Json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (!j.is_object()) {
        return std::nullopt;
    }
    const auto path = j.find("path");
    const auto result = j.find("result");
    if (path == j.end() || !path->is_string() || path->get<std::string>().empty() ||
        result == j.end() || !result->is_string()) {
        return std::nullopt;
    }
    const std::optional<long long> size = j.contains("size") ? to_integer(j["size"]) : std::nullopt;
    const std::optional<long long> mtime =
        j.contains("mtime") ? to_integer(j["mtime"]) : std::nullopt;
    if (!size || !mtime) {
        return std::nullopt;
    }
    LedgerRecord r;
    r.path = qstr(path->get<std::string>());
    r.size = *size;
    r.mtime_ms = *mtime;
    if (const auto out = j.find("output"); out != j.end() && out->is_string()) {
        r.output = qstr(out->get<std::string>());
    }
    const std::string word = result->get<std::string>();
    if (word == "done") {
        r.result = LedgerResult::Done;
    } else if (word == "failed") {
        r.result = LedgerResult::Failed;
    } else if (word == "started") {
        r.result = LedgerResult::Started;
    } else {
        // An unknown word is refused, since LedgerRecord starts out as Done and would otherwise
        // count as such.
        return std::nullopt;
    }
    if (const auto why = j.find("reason"); why != j.end() && why->is_string()) {
        r.reason = qstr(why->get<std::string>());
    }
    return r;
}

// file_ is only the first candidate until claim() has run; building a Ledger reads the folder but
// takes no lock.
Ledger::Ledger(QString dir, const QString& writer)
    : dir_(std::move(dir)),
      base_(safe_file_name(QSysInfo::machineHostName() + u'-' + writer)),
      file_(QDir(dir_).filePath(base_ + QString::fromUtf8(LEDGER_EXT))) {
    reload();
}

Ledger::~Ledger() = default;

bool Ledger::claim() const {
    if (claim_ != nullptr) {
        return true;
    }
    if (!QDir().mkpath(dir_)) {
        return false;
    }
    // Far more writers of one role on one host than ever run at once.
    constexpr int MAX_NAMES = 1000;
    // For a base of "nas-watch" the names tried are "nas-watch.jsonl", "nas-watch-2.jsonl" and so
    // on, up to 1000.
    for (int n = 1; n <= MAX_NAMES; ++n) {
        const QString name =
            (n == 1 ? base_ : base_ + u'-' + QString::number(n)) + QString::fromUtf8(LEDGER_EXT);
        const QString file = QDir(dir_).filePath(name);
        // The added ".lock" ending keeps lock files out of the "*.jsonl" pattern reload() reads.
        auto lock = std::make_unique<QLockFile>(file + QStringLiteral(".lock"));
        // Held as long as the writer lives, however long that is: only a lock whose process is
        // gone is taken over, never one that is merely old.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            file_ = file;
            claim_ = std::move(lock);
            return true;
        }
        // These errors concern the folder and not one name, so further numbers are not tried. A
        // lock held by another writer falls through to the next.
        if (lock->error() == QLockFile::PermissionError ||
            lock->error() == QLockFile::UnknownError) {
            return false;
        }
    }
    return false;
}

// Asking can create the folder and a lock file. When the claim fails, the unclaimed first
// candidate is returned.
QString Ledger::file_path() const {
    claim();
    return file_;
}

// An output is noted whatever the result, so one planned by a Started record already counts for
// is_output(). A later Started record for the same version replaces the earlier planned output.
void Ledger::add(const LedgerRecord& r) {
    if (r.result == LedgerResult::Done) {
        done_.insert(done_key(r.path, r.size, r.mtime_ms));
        ++done_counts_[normal_path(r.path)];
    }
    if (r.result == LedgerResult::Started) {
        started_.insert(done_key(r.path, r.size, r.mtime_ms), r.output);
    }
    if (!r.output.isEmpty()) {
        outputs_.insert(normal_path(r.output));
    }
    records_.push_back(r);
}

// Everything is cleared first because add() counts up: reading twice without it would double
// done_counts_.
void Ledger::reload() {
    records_.clear();
    done_.clear();
    outputs_.clear();
    done_counts_.clear();
    started_.clear();
    const QDir dir(dir_);
    const QStringList names = dir.entryList({QStringLiteral("*") + QString::fromUtf8(LEDGER_EXT)},
                                            QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (!own_file_within(path, MAX_LEDGER_BYTES)) {
            qCWarning(log_watch).noquote() << "not a ledger file of the program's:" << path;
            continue;
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            qCWarning(log_watch).noquote()
                << "a ledger file cannot be read:" << path << f.errorString();
            continue;
        }
        const QByteArray text = f.readAll();
        // Text ending in a newline splits into an empty last piece, which is skipped below;
        // "a\nb\n" gives "a", "b" and "".
        const QList<QByteArray> lines = text.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray& line = lines[i];
            if (line.trimmed().isEmpty()) {
                continue;
            }
            const std::optional<LedgerRecord> r = from_line(line);
            // The last piece has no newline after it: a write cut short. Only a whole object
            // counts (cut just before its newline).
            if (i == lines.size() - 1 && !r) {
                qCInfo(log_watch).noquote() << "a torn last line of a ledger is ignored:" << path;
                break;
            }
            if (r) {
                add(*r);
            } else {
                qCWarning(log_watch).noquote()
                    << "a ledger line is not a record:" << path << "line" << (i + 1);
            }
        }
    }
}

bool Ledger::is_done(const QString& path, qint64 size, qint64 mtime_ms) const {
    return done_.contains(done_key(path, size, mtime_ms));
}

bool Ledger::is_output(const QString& path) const {
    return outputs_.contains(normal_path(path));
}

bool Ledger::recover(const QString& path, qint64 size, qint64 mtime_ms) {
    const QString key = done_key(path, size, mtime_ms);
    const auto it = started_.constFind(key);
    if (it == started_.constEnd() || it->isEmpty() || done_.contains(key)) {
        return false;
    }
    const QFileInfo out(*it);
    // With a source time of 5000 ms, an output at 4000 passes and one at 7001 does not.
    if (!out.isFile() || out.isSymLink() || out.size() <= 0 ||
        std::abs(out.lastModified().toMSecsSinceEpoch() - mtime_ms) > OUTPUT_TIME_SLACK_MS) {
        return false;
    }
    qCInfo(log_watch).noquote() << "an output kept before a kill is written down:" << *it;
    LedgerRecord r{path, size, mtime_ms, *it, LedgerResult::Done, {}};
    // add() runs only after a successful write, so if this one fails is_done() stays false for the
    // file.
    if (const std::optional<QString> error = record(r)) {
        qCWarning(log_watch).noquote() << "the ledger cannot be written:" << *error;
    }
    return true;
}

int Ledger::done_count(const QString& path) const {
    return done_counts_.value(normal_path(path), 0);
}

// The claim must come before file_ is used, as it may change the name. Memory is updated last, so
// a failed write leaves the tables as they were.
std::optional<QString> Ledger::record(const LedgerRecord& r) {
    if (!QDir().mkpath(dir_)) {
        return QStringLiteral("the folder %1 cannot be made").arg(dir_);
    }
    if (!claim()) {
        return QStringLiteral("no ledger file in %1 can be claimed").arg(dir_);
    }
    if (!drop_link(file_)) {
        return QStringLiteral("a link stands in place of %1").arg(file_);
    }
    // Unbuffered: the line goes to the system in one write, so a kill leaves it whole or torn
    // at its end, never interleaved with another record.
    QFile f(file_);
    // Reading is needed for the look at the last byte; appending puts the write at the end
    // wherever that look left the position.
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        return f.errorString();
    }
    QByteArray line = to_line(r);
    line.append('\n');
    if (f.size() > 0) {
        // A torn line left by a killed writer is closed off, so this record starts a line.
        char last = 0;
        // The newline joins the same buffer, so closing off the torn piece and adding the record
        // stay one write.
        if (f.seek(f.size() - 1) && f.getChar(&last) && last != '\n') {
            line.prepend('\n');
        }
    }
    // A short write is a failure too; what it left behind is closed off by the next record.
    if (f.write(line) != line.size()) {
        return f.errorString();
    }
    add(r);
    return std::nullopt;
}

}  // namespace torvix
