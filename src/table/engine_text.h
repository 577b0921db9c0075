#pragma once

#include "queue/notice.h"
#include "queue/run_summary.h"
#include "queue/task_status.h"

#include <QString>

namespace torvix {

// The words of what the intake and the scheduler report, made from their values: every such
// message the user reads is made here.

// The badge text of a status ("排队", "压缩中").
QString status_label(TaskStatus s);
// The badge of a queued row that has its place in the running order ("排队2").
QString queued_badge(int place);

// The notice as its toast says it.
QString notice_text(const Notice& n);

// The intake's messages, built from the parts that apply; `irregular` counts the video names
// that were not regular files, `unreadable` the names that could not be read (not UTF-8 on
// Linux), `own_outputs` this program's outputs lying beside their sources.
QString files_message(int added, int dup, int non_video, int irregular = 0, int unreadable = 0,
                      int own_outputs = 0);
QString folder_message(int added, int dup, int irregular = 0, int unreadable = 0,
                       int own_outputs = 0);
QString nothing_dropped_message();
// A request's one message: the files' or the folder's message when it had only one kind, else
// the total with the share that came from folders.
QString request_message(const IntakeCounts& c);

// "完成 2 个，跳过 1 个（压缩后更大），失败 1 个，节省 12.3 MB": the parts that apply, the
// saving left out when not `with_saving`.
QString run_outcome_text(const RunSummary& s, bool with_saving = true);
// The toast at the end of a run: "本轮压缩完成：…" when nothing failed or was cancelled, else
// "本轮压缩结束：…"; the list's count of finished files follows when earlier runs added to it.
QString run_end_message(const RunSummary& s, int completed_in_list);
// The stop's message: what the run did before it, and how many of its files went back to the
// queue.
QString stop_message(const RunSummary& s, int requeued);
// The countdown's text under "即将自动关机": the counts when something failed or was cancelled;
// its spaces do not break.
QString shutdown_note(const RunSummary& s);

}  // namespace torvix
