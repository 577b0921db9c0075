/*
 * Saves the task list as a whole snapshot plus a journal of the changes made since, and plays such
 * a journal back onto the snapshot's rows. The store holds each row's text and the row order in
 * memory. A small change updates that memory and appends checksummed lines; a new order, a journal
 * grown too large or an earlier failed write leads to a fresh snapshot with an empty journal. Both
 * carry the same generation number, and replay applies a journal only when the numbers match.
 * Replay must follow the order of the lines, since a later one can replace or undo an earlier one.
 */
#include "queue/queue_journal.h"

#include "queue/log_category.h"
#include "queue/queue_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <array>
#include <unordered_map>

namespace torvix {

namespace {

// Builds the lookup table for the reflected CRC-32 that zlib and PNG use: each entry is its index
// after eight single-bit steps, so crc32_of() can take a whole byte at a time. It is evaluated at
// compile time.
constexpr std::array<std::uint32_t, 256> crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> CRC_TABLE = crc_table();
constexpr std::size_t CRC_CHARS = 8;

// Fixed width with leading zeros, so the checksum can be cut from the end of a line by length
// alone. The lowest four bits go to the last place: 0x1A gives "0000001a".
std::string hex8(std::uint32_t v) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out(CRC_CHARS, '0');
    for (std::size_t i = 0; i < CRC_CHARS; ++i) {
        out[CRC_CHARS - 1 - i] = DIGITS[(v >> (4 * i)) & 0xFU];
    }
    return out;
}

std::string dump(const Json& j) {
    // Text that is not valid UTF-8 is written with replacement characters rather than making
    // every later write fail.
    return j.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

// A number for a new snapshot, so a journal is only ever applied to the snapshot it follows;
// positive and exact as a JSON number.
long long new_generation() {
    // The shift leaves 52 bits, below the 2^53 up to which a double holds integers exactly. The
    // lowest bit is set so the number is never 0, which replay_journal() takes as "no generation".
    return static_cast<long long>(QRandomGenerator::system()->generate64() >> 12U) | 1LL;
}

std::string row_id(const Json& row) {
    if (const auto it = row.find("id"); it != row.end() && it->is_string()) {
        return it->get<std::string>();
    }
    return {};
}

}  // namespace

// Only the last suffix is replaced, in the same folder: "queue.json" gives "queue.journal".
QString queue_journal_path(const QString& queue_path) {
    const QFileInfo info(queue_path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".journal"));
}

std::uint32_t crc32_of(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFU;
    for (const char ch : bytes) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // sign-extended before the XOR.
        c = CRC_TABLE[(c ^ static_cast<unsigned char>(ch)) & 0xFFU] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFU;
}

// The line is the JSON, a tab, eight hex digits and a newline. The JSON must hold no raw newline,
// because replay splits on it; dump() writes compactly and escapes those inside strings.
std::string journal_line(const std::string& json) {
    std::string line;
    line.reserve(json.size() + CRC_CHARS + 2);
    line += json;
    line += '\t';
    line += hex8(crc32_of(json));
    line += '\n';
    return line;
}

// Takes the line without its newline. The shortest accepted has 10 characters: one of text, the
// tab and the checksum. In a line of 12 the tab must be at index 3, and the text is the first 3.
// The result points into the caller's buffer and is valid only as long as that is.
std::optional<std::string_view> journal_line_text(std::string_view line) {
    if (line.size() < CRC_CHARS + 2 || line[line.size() - CRC_CHARS - 1] != '\t') {
        return std::nullopt;
    }
    const std::string_view text = line.substr(0, line.size() - CRC_CHARS - 1);
    if (hex8(crc32_of(text)) != line.substr(line.size() - CRC_CHARS)) {
        return std::nullopt;
    }
    return text;
}

JournalReplay replay_journal(const QString& path, long long generation, std::vector<Json>& rows,
                             long long& seq) {
    JournalReplay out;
    QFile file(path);
    // A snapshot from queue_document() names no generation, so restore_queue() passes 0 and no
    // journal is applied to it.
    if (generation <= 0 || !file.open(QIODevice::ReadOnly)) {
        return out;
    }
    const QByteArray bytes = file.readAll();
    const std::string_view all(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::unordered_map<std::string, std::size_t> where;
    bool header = false;
    std::size_t at = 0;
    try {
        while (at < all.size()) {
            const std::size_t end = all.find('\n', at);
            if (end == std::string_view::npos) {
                out.torn = true;  // the last line never got its end
                break;
            }
            const std::optional<std::string_view> text =
                journal_line_text(all.substr(at, end - at));
            at = end + 1;
            const Json j = text ? Json::parse(*text, nullptr, false) : Json();
            // Reading stops here instead of skipping the line: the changes after it may build on
            // the one that was lost.
            if (!text || !j.is_object()) {
                out.torn = true;
                break;
            }
            if (!header) {
                const auto g = j.find("generation");
                if (!j.contains("journal") || g == j.end() ||
                    to_integer(*g).value_or(0) != generation) {
                    return out;  // it follows another snapshot: that snapshot holds it all
                }
                header = true;
                // emplace() keeps the first position of a repeated id, the same row
                // restore_queue() keeps, so a later "put" updates the one that survives.
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    where.emplace(row_id(rows[i]), i);
                }
                continue;
            }
            if (const auto it = j.find("seq"); it != j.end()) {
                seq = std::max(seq, to_integer(*it).value_or(0));
            } else if (const auto put = j.find("put"); put != j.end() && put->is_object()) {
                const std::string id = row_id(*put);
                if (const auto known = where.find(id); known != where.end()) {
                    rows[known->second] = *put;
                } else {
                    where.emplace(id, rows.size());
                    rows.push_back(*put);
                }
            } else if (const auto del = j.find("del"); del != j.end() && del->is_array()) {
                for (const Json& id : *del) {
                    if (!id.is_string()) {
                        continue;
                    }
                    if (const auto known = where.find(id.get<std::string>());
                        known != where.end()) {
                        // Blanked in place because `where` holds positions, which an erase would
                        // shift. With rows a, b, c, a "del" of b and then a "put" of b give a,
                        // blank, c, b, and finally a, c, b, the order write_changes() has in
                        // memory.
                        rows[known->second] = Json();  // dropped below, after the last line
                        where.erase(known);
                    }
                }
            }
            ++out.lines_applied;
        }
    } catch (const std::exception& e) {
        qCWarning(log_queue).noquote()
            << "queue journal read up to a line it could not use:" << e.what();
        out.torn = true;
    }
    std::erase_if(rows, [](const Json& row) { return row.is_null(); });
    if (out.torn) {
        qCWarning(log_queue).noquote() << "queue journal: read up to a damaged or cut line,"
                                       << out.lines_applied << "changes applied:" << path;
    }
    return out;
}

// journal_path_ is made from the member path_, since the parameter has been moved from by then;
// path_ must therefore stay declared before it.
QueueStore::QueueStore(QString path, qint64 compact_min_bytes)
    : path_(std::move(path)),
      journal_path_(queue_journal_path(path_)),
      compact_min_bytes_(compact_min_bytes) {}

bool QueueStore::write_all(const std::vector<Task>& rows, long long seq) {
    order_.clear();
    rows_.clear();
    order_.reserve(rows.size());
    rows_.reserve(static_cast<qsizetype>(rows.size()));
    for (const Task& t : rows) {
        if (rows_.contains(t.id)) {
            continue;
        }
        order_.push_back(t.id);
        rows_.insert(t.id, dump(queue_record(t)));
    }
    seq_ = seq;
    return compact();
}

// Memory is changed first and the disk second, so after a failed write the next snapshot still
// contains these changes. Removals go before puts, in memory and in the journal alike: an id in
// both lists moves to the end.
bool QueueStore::write_changes(const std::vector<QString>& removed, const std::vector<Task>& put,
                               long long seq) {
    std::string lines;
    if (!removed.empty()) {
        QSet<QString> gone;
        Json ids = Json::array();
        for (const QString& id : removed) {
            // An id the store does not hold adds nothing to the journal.
            if (rows_.remove(id) > 0) {
                gone.insert(id);
                ids.push_back(u8(id));
            }
        }
        if (!gone.isEmpty()) {
            std::erase_if(order_, [&gone](const QString& id) { return gone.contains(id); });
            lines += journal_line(dump(Json{{"del", std::move(ids)}}));
        }
    }
    for (const Task& t : put) {
        std::string text = dump(queue_record(t));
        const auto known = rows_.find(t.id);
        if (known != rows_.end()) {
            if (*known == text) {
                continue;  // nothing the file keeps changed
            }
            *known = text;
        } else {
            order_.push_back(t.id);
            rows_.insert(t.id, text);
        }
        // The record as text already: the line is built around it, not dumped a second time.
        lines += journal_line("{\"put\":" + text + "}");
    }
    if (seq != seq_) {
        seq_ = seq;
        lines += journal_line(dump(Json{{"seq", seq}}));
    }
    // Out of step, even a call without changes writes a snapshot. Otherwise the journal may grow
    // to the larger of the two limits: with a minimum of 1,000,000 and a snapshot of 3,000,000
    // bytes, a journal of 2,999,900 plus 200 new bytes is compacted. `lines` is then dropped, as
    // the snapshot already includes it.
    if (!in_step_ || journal_bytes_ + static_cast<qint64>(lines.size()) >
                         std::max(compact_min_bytes_, snapshot_bytes_)) {
        return compact();
    }
    return lines.empty() || append(lines);
}

// The journal has no line for a new order, so this writes a snapshot. `put` is stored first so
// that `order` can name new rows; a repeated id keeps its first place, and rows `order` does not
// name are forgotten.
bool QueueStore::write_order(const std::vector<QString>& order, const std::vector<Task>& put,
                             long long seq) {
    for (const Task& t : put) {
        rows_.insert(t.id, dump(queue_record(t)));
    }
    QSet<QString> kept;
    kept.reserve(static_cast<qsizetype>(order.size()));
    order_.clear();
    order_.reserve(order.size());
    for (const QString& id : order) {
        if (!rows_.contains(id)) {
            qCWarning(log_queue).noquote() << "queue: a row without a record left out:" << id;
        } else if (!kept.contains(id)) {
            kept.insert(id);
            order_.push_back(id);
        }
    }
    rows_.removeIf([&kept](const auto& row) { return !kept.contains(row.key()); });
    seq_ = seq;
    return compact();
}

bool QueueStore::append(const std::string& lines) {
    const auto size = static_cast<qint64>(lines.size());
    // One write for the whole batch; a crash in the middle of it leaves a cut last line, which
    // the reader drops.
    if (!journal_.isOpen() || journal_.write(lines.data(), size) != size || !journal_.flush()) {
        qCWarning(log_queue).noquote()
            << "queue journal not written:" << journal_path_ << journal_.errorString();
        journal_.close();
        in_step_ = false;  // what reached the disk is unknown: the next write is a snapshot
        return false;
    }
    journal_bytes_ += size;
    return true;
}

bool QueueStore::compact() {
    // Closed first: Windows does not replace a file that is open.
    journal_.close();
    // Stays false until the last step below, so any early return makes the next write try a
    // snapshot again.
    in_step_ = false;
    const long long generation = new_generation();
    const std::string head = "{\"version\":" + std::to_string(QUEUE_FILE_VERSION) +
                             ",\"seq\":" + std::to_string(seq_) +
                             ",\"generation\":" + std::to_string(generation) + ",\"tasks\":[";
    qint64 written = 0;
    // Row by row from the text already held: a list of 100,000 rows is not copied into one
    // string first.
    const auto write = [&](QIODevice& file) {
        const auto put = [&](std::string_view piece) {
            const auto size = static_cast<qint64>(piece.size());
            written += size;
            return file.write(piece.data(), size) == size;
        };
        if (!put(head)) {
            return false;
        }
        for (std::size_t i = 0; i < order_.size(); ++i) {
            const auto row = rows_.constFind(order_[i]);
            // An id without text still gets an empty object, which keeps the commas and so the
            // whole document valid JSON.
            if (!put(i == 0 ? "\n" : ",\n") ||
                !put(row != rows_.constEnd() ? std::string_view(*row) : std::string_view("{}"))) {
                return false;
            }
        }
        return put("\n]}\n");
    };
    // The snapshot goes first: until the new journal replaces the old one, the old journal
    // names the old snapshot and is not applied to this one, which holds all of it.
    if (!write_queue_file(path_, write)) {
        return false;
    }
    ++snapshots_;
    generation_ = generation;
    snapshot_bytes_ = written;
    const std::string header = journal_line(dump(Json{{"journal", 1}, {"generation", generation}}));
    if (!write_queue_file(journal_path_, header)) {
        return false;
    }
    journal_.setFileName(journal_path_);
    // Append keeps the header just written; WriteOnly alone would truncate it.
    if (!journal_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(log_queue).noquote()
            << "queue journal not opened:" << journal_path_ << journal_.errorString();
        return false;
    }
    journal_bytes_ = static_cast<qint64>(header.size());
    in_step_ = true;
    return true;
}

}  // namespace torvix
