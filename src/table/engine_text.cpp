/*
 * Makes the messages about intake and runs out of plain counts and summaries. notice_text is the
 * dispatcher: an intake notice goes to request_message, which picks the files', the folders' or
 * its own mixed wording, while the end and the stop of a run go to functions that share
 * run_outcome_text with the shutdown note. The composed messages collect one part per count that
 * applies, in a fixed order, and join the parts last. Nothing is stored between calls.
 */
#include "table/engine_text.h"

#include "table/formatting.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdlib>

namespace torvix {

namespace {

// The separator is itself looked up in the catalogue, so a language can use its own. An empty list
// gives an empty text, which the callers that need a sentence must catch first.
QString join_parts(const QStringList& parts) {
    return parts.join(QCoreApplication::translate("EngineText", "、"));
}

// The reasons a file was skipped, in the order the messages give them.
void add_skip_parts(QStringList& parts, int irregular, int unreadable, int own_outputs) {
    // The count is passed as translate()'s number: it replaces %n and chooses the plural form
    // where a translation has several. A zero count adds no part.
    if (irregular > 0) {
        parts << QCoreApplication::translate("EngineText", "%n 个文件不是普通文件，已跳过", nullptr,
                                             irregular);
    }
    if (unreadable > 0) {
        parts << QCoreApplication::translate("EngineText", "%n 个文件名无法识别，已跳过", nullptr,
                                             unreadable);
    }
    if (own_outputs > 0) {
        parts << QCoreApplication::translate("EngineText", "%n 个是本程序的压缩结果，已跳过",
                                             nullptr, own_outputs);
    }
}

}  // namespace

// With every count at zero the result is empty, for unlike folder_message there is no fallback
// sentence. Three added and one duplicate read "已加入 3 个视频、1 个已在列表中".
QString files_message(int added, int dup, int non_video, int irregular, int unreadable,
                      int own_outputs) {
    QStringList parts;
    if (added > 0) {
        parts << QCoreApplication::translate("EngineText", "已加入 %n 个视频", nullptr, added);
    }
    if (dup > 0) {
        parts << QCoreApplication::translate("EngineText", "%n 个已在列表中", nullptr, dup);
    }
    if (non_video > 0) {
        parts << QCoreApplication::translate("EngineText", "%n 个非视频已忽略", nullptr, non_video);
    }
    add_skip_parts(parts, irregular, unreadable, own_outputs);
    return join_parts(parts);
}

// There is no parameter for files that are not videos, so this message cannot mention them.
QString folder_message(int added, int dup, int irregular, int unreadable, int own_outputs) {
    QStringList parts;
    if (added > 0) {
        parts << QCoreApplication::translate("EngineText", "已加入 %n 个视频（来自文件夹）",
                                             nullptr, added);
    }
    if (dup > 0) {
        parts << QCoreApplication::translate("EngineText", "%n 个已在列表中", nullptr, dup);
    }
    add_skip_parts(parts, irregular, unreadable, own_outputs);
    // The fallback shows only when every count is zero: a folder whose videos are all in the list
    // already reports them as duplicates instead.
    return parts.isEmpty()
               ? QCoreApplication::translate("EngineText", "这个文件夹里没有找到视频文件")
               : join_parts(parts);
}

QString request_message(const IntakeCounts& c) {
    // Without folders the plain files' message fits. `from_folders` is not looked at on this path.
    if (c.folders == 0) {
        return files_message(c.added, c.dup, c.non_video, c.irregular, c.unreadable, c.own_outputs);
    }
    if (c.file_parts == 0) {
        // The plural sentence needs more than one folder and nothing to report; a single empty
        // folder gets the singular one from folder_message. `non_video` is left out of the sum
        // because folder_message does not report it either, so a count there does not hold the
        // sentence back.
        if (c.folders > 1 && c.added + c.dup + c.irregular + c.unreadable + c.own_outputs == 0) {
            return QCoreApplication::translate("EngineText", "这些文件夹里没有找到视频文件");
        }
        return folder_message(c.added, c.dup, c.irregular, c.unreadable, c.own_outputs);
    }
    // From here on the request held both folders and other parts, so the parts are built again
    // with the folders' share in the first one.
    QStringList parts;
    if (c.added > 0) {
        // translate() fills %n with the total and arg() then fills %1 with the share: 5 added, 2
        // of them from folders, read "已加入 5 个视频（2 个来自文件夹）". A share of zero drops the bracket.
        parts << (c.from_folders > 0
                      ? QCoreApplication::translate(
                            "EngineText", "已加入 %n 个视频（%1 个来自文件夹）", nullptr, c.added)
                            .arg(c.from_folders)
                      : QCoreApplication::translate("EngineText", "已加入 %n 个视频", nullptr,
                                                    c.added));
    }
    if (c.dup > 0) {
        parts << QCoreApplication::translate("EngineText", "%n 个已在列表中", nullptr, c.dup);
    }
    if (c.non_video > 0) {
        parts << QCoreApplication::translate("EngineText", "%n 个非视频已忽略", nullptr,
                                             c.non_video);
    }
    add_skip_parts(parts, c.irregular, c.unreadable, c.own_outputs);
    // A neutral sentence, since neither "这个文件夹" nor "这些文件夹" would cover a request that also held
    // single files.
    return parts.isEmpty() ? QCoreApplication::translate("EngineText", "没有找到视频文件")
                           : join_parts(parts);
}

QString nothing_dropped_message() {
    return QCoreApplication::translate(
        "EngineText", "没有识别到可加入的文件（请从资源管理器拖入本地文件或文件夹）");
}

QString run_outcome_text(const RunSummary& s, bool with_saving) {
    QStringList parts;
    // "完成 0 个" only when nothing else happened either.
    if (s.done > 0 || s.empty()) {
        parts << QCoreApplication::translate("EngineText", "完成 %n 个", nullptr, s.done);
    }
    if (s.skipped > 0) {
        parts << QCoreApplication::translate("EngineText", "跳过 %n 个（压缩后更大）", nullptr,
                                             s.skipped);
    }
    if (s.failed > 0) {
        parts << QCoreApplication::translate("EngineText", "失败 %n 个", nullptr, s.failed);
    }
    if (s.cancelled > 0) {
        parts << QCoreApplication::translate("EngineText", "取消 %n 个", nullptr, s.cancelled);
    }
    // Leaves before the size part is added; shutdown_note asks for this shorter form.
    if (!with_saving) {
        return parts.join(QCoreApplication::translate("EngineText", "，"));
    }
    // The words carry the sign: a negative saving is shown as growth with its absolute value, so
    // no minus sign appears. A saving of exactly zero adds no part at all.
    if (s.saved > 0) {
        parts << QCoreApplication::translate("EngineText", "节省 ") +
                     fmt_mb(static_cast<double>(s.saved));
    } else if (s.saved < 0) {
        // Kept outputs that came out larger than their sources.
        parts << QCoreApplication::translate("EngineText", "体积增加 ") +
                     fmt_mb(static_cast<double>(std::llabs(s.saved)));
    }
    return parts.join(QCoreApplication::translate("EngineText", "，"));
}

QString run_end_message(const RunSummary& s, int completed_in_list) {
    QString text = (s.clean() ? QCoreApplication::translate("EngineText", "本轮压缩完成：")
                              : QCoreApplication::translate("EngineText", "本轮压缩结束：")) +
                   run_outcome_text(s);
    // Skipped files stand beside the finished ones in this comparison. With 2 done, 1 skipped and
    // 3 in the list nothing is added, as the total would only repeat the run; with 5 in the list
    // the text ends in "（累计完成 5 个）".
    if (completed_in_list > s.done + s.skipped) {
        text += QCoreApplication::translate("EngineText", "（累计完成 %n 个）", nullptr,
                                            completed_in_list);
    }
    return text;
}

QString stop_message(const RunSummary& s, int requeued) {
    // Built first because both forms of the message end with it.
    const QString left = QCoreApplication::translate(
        "EngineText", "%n 个未完成已回到排队，临时文件已清理", nullptr, requeued);
    // An empty run would make run_outcome_text say "完成 0 个", so the bracket holds only what went
    // back to the queue.
    if (s.empty()) {
        return QCoreApplication::translate("EngineText", "已停止压缩（") + left +
               QCoreApplication::translate("EngineText", "）");
    }
    return QCoreApplication::translate("EngineText", "已停止压缩：") + run_outcome_text(s) +
           QCoreApplication::translate("EngineText", "；") + left;
}

QString shutdown_note(const RunSummary& s) {
    // A clean run needs no counts, so the text is one fixed sentence and the summary's numbers are
    // not shown.
    if (s.clean()) {
        return QCoreApplication::translate("EngineText",
                                           "全部任务已完成。如无需关机，请点击取消。");
    }
    // The dialog is narrow: the counts, each number on the line of its unit, and the advice on
    // a line of its own.
    QString outcome = run_outcome_text(s, false);
    // Every ordinary space becomes a no-break space, which keeps a number and its unit together
    // when the dialog wraps. It is done before the surrounding sentences are joined on, so only
    // the counts are affected.
    outcome.replace(u' ', QChar(0x00A0));
    return QCoreApplication::translate("EngineText", "本轮已结束：") + outcome +
           QCoreApplication::translate("EngineText", "。\n如无需关机，请点击取消。");
}

QString queued_badge(int place) {
    return QCoreApplication::translate("EngineText", "排队%1").arg(place);
}

// Knows the bare status only: the place of a queued task has to come from queued_badge.
QString status_label(TaskStatus s) {
    switch (s) {
        case TaskStatus::Queued:
            return QCoreApplication::translate("EngineText", "排队");
        case TaskStatus::Probing:
            return QCoreApplication::translate("EngineText", "探测中");
        case TaskStatus::Paused:
            return QCoreApplication::translate("EngineText", "已暂停");
        case TaskStatus::Cancelled:
            return QCoreApplication::translate("EngineText", "已取消");
        case TaskStatus::Encoding:
            return QCoreApplication::translate("EngineText", "压缩中");
        case TaskStatus::Failed:
            return QCoreApplication::translate("EngineText", "失败");
        case TaskStatus::Completed:
            return QCoreApplication::translate("EngineText", "完成");
        case TaskStatus::Retrying:
            return QCoreApplication::translate("EngineText", "重试中");
    }
    // Reached only by a value that is not one of the listed statuses.
    return {};
}

// Which fields of the notice count depends on its kind. The sender must fill the ones its case
// reads here, because nothing is checked beyond the optional byte count.
QString notice_text(const Notice& n) {
    switch (n.kind) {
        case NoticeKind::IntakeRequest:
            return request_message(n.intake);
        case NoticeKind::NothingDropped:
            return nothing_dropped_message();
        case NoticeKind::AlreadyRunning:
            return QCoreApplication::translate("EngineText", "正在压缩中…");
        case NoticeKind::NothingToRun:
            return QCoreApplication::translate(
                "EngineText", "请先开启「压缩」，或在「压缩」关闭时勾选「去片头片尾」极速剪切");
        case NoticeKind::NoPendingTasks:
            return QCoreApplication::translate("EngineText",
                                               "没有可压缩的任务（已完成的不会重复压缩）");
        case NoticeKind::NotRunning:
            return QCoreApplication::translate("EngineText", "当前没有正在进行的压缩");
        case NoticeKind::Paused:
            return QCoreApplication::translate("EngineText", "已暂停压缩");
        case NoticeKind::Resumed:
            return QCoreApplication::translate("EngineText", "已继续压缩");
        case NoticeKind::Stopping:
            return QCoreApplication::translate("EngineText", "正在停止…");
        case NoticeKind::StoppedIdle:
            return QCoreApplication::translate("EngineText", "已停止压缩");
        case NoticeKind::Stopped:
            // For this kind `count` is the number of files that went back to the queue.
            return stop_message(n.summary, n.count);
        case NoticeKind::CancellingFile:
            return QCoreApplication::translate("EngineText", "正在取消当前文件的压缩…");
        case NoticeKind::FileCancelled:
            return QCoreApplication::translate("EngineText", "已取消：") + n.name;
        case NoticeKind::FileDone:
        case NoticeKind::FileSkippedLarger: {
            // Both outcomes show the output's size. A missing byte count is handed on as an empty
            // optional, so it is never dereferenced and not mistaken for 0 bytes.
            const QString size = fmt_mb(
                n.bytes ? std::optional<double>(static_cast<double>(*n.bytes)) : std::nullopt);
            // Name and size go in with one arg() call, which replaces both placeholders in a
            // single pass. Two chained calls would put the size into a file name that contains
            // "%2".
            return n.kind == NoticeKind::FileSkippedLarger
                       ? QCoreApplication::translate(
                             "EngineText", "已跳过：%1（压缩后 %2，比源文件大，已保留原文件）")
                             .arg(n.name, size)
                       : QCoreApplication::translate("EngineText", "完成：%1（%2）")
                             .arg(n.name, size);
        }
        case NoticeKind::FileFailed:
            return QCoreApplication::translate("EngineText", "失败：") + n.name;
        case NoticeKind::RunEnded:
            // Here `count` means the finished files in the whole list, not those of this run, as
            // run_end_message compares the two.
            return run_end_message(n.summary, n.count);
        case NoticeKind::ListEmpty:
            return QCoreApplication::translate("EngineText", "任务列表为空");
        case NoticeKind::RequeueAllEncoding:
            return QCoreApplication::translate("EngineText",
                                               "选中的任务正在压缩中，请先「停止」再重新列队");
        case NoticeKind::Requeued: {
            // A count of 0 stands for the whole list. With 3 the scope is "选中的 3 个", which gives
            // "已把选中的 3 个任务重新列队…"; the sentence around it then depends on whether a run is going
            // on.
            const QString scope = n.count > 0 ? QCoreApplication::translate(
                                                    "EngineText", "选中的 %n 个", nullptr, n.count)
                                              : QCoreApplication::translate("EngineText", "全部");
            return n.running ? QCoreApplication::translate(
                                   "EngineText",
                                   "已把%1任务重新列队（进行中的任务不受影响，会自动接着压）")
                                   .arg(scope)
                             : QCoreApplication::translate(
                                   "EngineText", "已把%1任务重新列队，可调整参数后再次开始")
                                   .arg(scope);
        }
        case NoticeKind::ListCleared:
            return QCoreApplication::translate("EngineText", "已清空任务列表");
        case NoticeKind::JumpNotRunning:
            return QCoreApplication::translate("EngineText",
                                               "请先开始压缩，才能插队到「压缩中」下方");
        case NoticeKind::JumpNothingEncoding:
            return QCoreApplication::translate("EngineText", "当前没有正在压缩的任务，无法插队");
        case NoticeKind::JumpNotQueued:
            return QCoreApplication::translate("EngineText", "只有「排队中」的任务可以插队");
        case NoticeKind::JumpAlreadyNext:
            return QCoreApplication::translate("EngineText", "「%1」已经是下一条，无需插队")
                .arg(n.name);
        case NoticeKind::Jumped:
            return QCoreApplication::translate("EngineText", "已插队：「%1」将紧接当前任务压缩")
                .arg(n.name);
    }
    return {};
}

}  // namespace torvix
