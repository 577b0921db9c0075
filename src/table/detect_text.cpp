/*
 * Turns the values of a detection into sentences for the reader. In reason_text the note's kind
 * picks a translated template, whose placeholders are filled from the note's counts, seconds, name
 * or failure; detect_note_text then puts the not-found wording around that reason when the note
 * asks for it. cue_text does the same for the kind of a boundary cue. No state is kept, and each
 * text is looked up when it is asked for.
 */
#include "table/detect_text.h"

#include "table/failure_text.h"

#include <QCoreApplication>

namespace torvix {

namespace {

QString reason_text(const DetectNote& n) {
    switch (n.kind) {
        case DetectNoteKind::None:
            return {};
        case DetectNoteKind::Cancelled:
            return QCoreApplication::translate("DetectText", "已取消");
        case DetectNoteKind::SoundUnreadable:
            // The failure's own words for an exit code stay as the queue file keeps them; here
            // they are the reader's.
            if (n.failure.kind == FailureKind::ExitCode) {
                // The exit code is filled in before the words are appended, so a "%1" inside
                // ffmpeg's words is not taken for a placeholder. Without words the sentence points
                // to the log instead.
                return n.failure.words.isEmpty()
                           ? QCoreApplication::translate(
                                 "DetectText", "无法读取声音：ffmpeg 退出码 %1（详见日志）")
                                 .arg(n.failure.exit_code)
                           : QCoreApplication::translate("DetectText",
                                                         "无法读取声音：ffmpeg 退出码 %1")
                                     .arg(n.failure.exit_code) +
                                 QLatin1Char('\n') + n.failure.words;
            }
            return QCoreApplication::translate("DetectText", "无法读取声音：%1")
                .arg(failure_text(n.failure));
        case DetectNoteKind::NoSound:
            return QCoreApplication::translate("DetectText", "无法读取声音：没有声音");
        case DetectNoteKind::DurationUnknown:
            return QCoreApplication::translate("DetectText", "时长未知");
        case DetectNoteKind::NoneShared:
            return n.opening
                       ? QCoreApplication::translate("DetectText", "与其他文件没有共同的片头")
                       : QCoreApplication::translate("DetectText", "与其他文件没有共同的片尾");
        case DetectNoteKind::FewShared:
            // Both variants must keep the placeholders in this order: 2 matches among 5 other
            // files read "只与 2 个文件…（共 5 个其他文件）".
            return (n.opening ? QCoreApplication::translate(
                                    "DetectText", "只与 %1 个文件有共同的片头（共 %2 个其他文件）")
                              : QCoreApplication::translate(
                                    "DetectText", "只与 %1 个文件有共同的片尾（共 %2 个其他文件）"))
                .arg(n.count)
                .arg(n.others);
        case DetectNoteKind::Matched:
            // The tolerance is rounded to one decimal, so 0.27 seconds reads "≤ 0.3 秒".
            return (n.opening ? QCoreApplication::translate(
                                    "DetectText", "与 %1 个文件的片头吻合（误差 ≤ %2 秒）")
                              : QCoreApplication::translate(
                                    "DetectText", "与 %1 个文件的片尾吻合（误差 ≤ %2 秒）"))
                .arg(n.count)
                .arg(QString::number(n.seconds, 'f', 1));
        case DetectNoteKind::Similar:
            // Here `others` fills %1 and `count` fills %2, the reverse of FewShared: with others 4
            // and count 2 the text says 4 files are similar but only 2 agree within a second.
            return (n.opening ? QCoreApplication::translate(
                                    "DetectText",
                                    "与 %1 个文件的片头相似，但只有 %2 个的边界相差不超过 1 秒")
                              : QCoreApplication::translate(
                                    "DetectText",
                                    "与 %1 个文件的片尾相似，但只有 %2 个的边界相差不超过 1 秒"))
                .arg(n.others)
                .arg(n.count);
        case DetectNoteKind::ChapterWithBreak:
            return QCoreApplication::translate("DetectText", "章节「%1」，边界处有黑场和静音")
                .arg(n.name);
        case DetectNoteKind::Chapter:
            return QCoreApplication::translate("DetectText", "章节「%1」").arg(n.name);
        case DetectNoteKind::BreaksOnly:
            return n.opening
                       ? QCoreApplication::translate(
                             "DetectText", "黑场和静音处（没有可比较的文件和片头章节，仅供参考）")
                       : QCoreApplication::translate(
                             "DetectText", "黑场和静音处（没有可比较的文件和片尾章节，仅供参考）");
        case DetectNoteKind::NoChapterNorBreak:
            return n.opening ? QCoreApplication::translate(
                                   "DetectText", "没有可比较的文件，也没有片头章节或黑场静音")
                             : QCoreApplication::translate(
                                   "DetectText", "没有可比较的文件，也没有片尾章节或黑场静音");
    }
    // Reached only by a value outside the listed kinds, which then reads like None.
    return {};
}

}  // namespace

QString detect_note_text(const DetectNote& n) {
    const QString reason = reason_text(n);
    // A note of kind None that is not marked as not found therefore gives an empty text.
    if (!n.not_found) {
        return reason;
    }
    // The shorter form keeps a colon from standing with nothing after it when there is no reason
    // to give.
    return reason.isEmpty() ? QCoreApplication::translate("DetectText", "未找到")
                            : QCoreApplication::translate("DetectText", "未找到：%1").arg(reason);
}

QString cue_text(CueKind c) {
    switch (c) {
        case CueKind::None:
            return {};
        case CueKind::Silence:
            return QCoreApplication::translate("DetectText", "静音");
        case CueKind::Black:
            return QCoreApplication::translate("DetectText", "黑场");
        case CueKind::Cut:
            return QCoreApplication::translate("DetectText", "镜头切换");
    }
    return {};
}

}  // namespace torvix
