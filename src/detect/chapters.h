#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>
#include <vector>

namespace torvix {

struct Chapter {
    double start = 0.0;
    double end = 0.0;
    QString title;
    bool operator==(const Chapter&) const = default;
};

// The chapters of ffmpeg's ffmetadata output (`ffmpeg -i f -f ffmetadata -`), in file order.
std::vector<Chapter> parse_ffmetadata_chapters(const QString& text);

// What a chapter title names: an opening ("OP", "OP1", "Opening", "Intro", "片头", …), an ending
// ("ED", "Ending", "Credits", "End Credits", "Outro", "片尾", …) or neither.
enum class ChapterKind { Other, Opening, Ending };
ChapterKind chapter_kind(const QString& title);

// The file's chapters; empty when it has none or they cannot be read.
std::vector<Chapter> read_chapters(const QString& ffmpeg, const QString& path,
                                   const std::atomic<bool>& cancel);

}  // namespace torvix
