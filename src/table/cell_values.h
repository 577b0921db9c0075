#pragma once

#include "core/batch_options.h"
#include "ffmpeg/failure_reason.h"
#include "palette/palette.h"
#include "queue/run_members.h"
#include "queue/run_state.h"
#include "queue/size_estimates.h"
#include "queue/task.h"
#include "queue/task_list.h"

#include <QHash>
#include <QString>
#include <optional>

namespace torvix {

// Displayed progress per task id (the smoothed value the bar shows).
using ProgressMap = QHash<QString, double>;

inline constexpr const char* RATIO_GREY = PAL_SLATE_L54;
inline constexpr const char* RATIO_GREEN = PAL_EMERALD_500;
inline constexpr const char* RATIO_RED = PAL_RED_500;
inline constexpr const char* TRIM_WARN_COLOR = PAL_AMBER_700;
inline constexpr const char* NAME_COLOR = PAL_GRAY_800;
inline constexpr const char* RUN_BADGE_QSS =
    "color:" PAL_INDIGO_500 ";background:" PAL_INDIGO_L95_2 ";border:1px solid " PAL_INDIGO_L91
    ";border-radius:12px;"
    "padding:2px 8px;font-weight:700;font-size:12px;";

// How a status badge looks; the painter draws it from these figures and the style sheet text
// says the same for anyone reading the cell's style.
struct BadgeLook {
    QString text;
    QString fg;
    QString bg;
    QString border;  // empty: none
    int weight = 600;
    int pad_y = 3;
    QString qss;
};

QString status_color(TaskStatus status);
QString status_qss(TaskStatus status);
QString status_label(const Task& t, const RunState& run);
// The status as the info dialog names it: the badge's label, written out where the badge is
// short ("已跳过：压缩后更大").
QString status_name(const Task& t, const RunState& run);
QString status_style(const Task& t, const RunState& run);
BadgeLook status_badge(const Task& t, const RunState& run);
// The badge during a queue jump's pulse: amber with the intensity as its opacity (0 to 1).
BadgeLook jump_flash_badge(const QString& text, double alpha);

// The estimate shown for a task: the measured one where `est` has it, else the formula's;
// scaled by the run's correction where there is one.
OutputEstimate output_estimate(const Task& t, const BatchOptions& o,
                               const SizeEstimates* est = nullptr);
// "≈ 12.3 MB" for a sure measured estimate, "~ 12 MB" (whole megabytes) for
// the formula's or a rough measured one; "—" for none.
QString estimate_text(const OutputEstimate& e);
// How the estimate was obtained: "按 4 段样本实测" or "按公式估算", then "，已按本批完成文件校正"
// when the run's correction applies.
QString estimate_method(const OutputEstimate& e);

// The output column: real size once completed, else the estimate.
QString out_text(const Task& t, const BatchOptions& o, const SizeEstimates* est = nullptr);
QString out_tip(const Task& t, const BatchOptions& o, const SizeEstimates* est = nullptr);
long long out_bytes(const Task& t, const BatchOptions& o, const SizeEstimates* est = nullptr);

double ratio_value(const Task& t);
QString ratio_text(const Task& t);
QString ratio_color(const Task& t);

// The source column: one decimal, "—" for an empty or unreadable file.
QString source_text(const Task& t);

// The folder of the source, as the system writes paths: the name cell's second line, so files of
// the same name from different folders are told apart.
QString folder_text(const Task& t);

// Why the head and tail cut cannot apply to this file, or nothing.
std::optional<QString> trim_skip_reason(const Task& t, const BatchOptions& o);
// The file's own cuts as its row and info dialog name them, with a note when the fast cut keeps
// the opening in the middle; nothing without cuts of its own.
std::optional<QString> cuts_note(const Task& t, const BatchOptions& o);
// The name cell's tooltip: the warning first when there is one.
QString name_tooltip(const Task& t, const std::optional<QString>& reason);

// Why a failed task failed, read from its failure message and whether its source is still on
// disk now; empty for a task that has not failed.
FailureReason failure_reason(const Task& t);
// The status badge's tooltip: the cause of a failure, or that the output came out larger than
// its source; empty otherwise.
QString status_tooltip(const Task& t);
// The ratio cell's tooltip: what the ratio means, and that the output is larger when it is.
QString ratio_tooltip(const Task& t);

// A completed task whose output came out larger than its source (kept or deleted).
bool output_larger(const Task& t);
// What happened to such an output, sizes included; empty for any other task.
QString larger_text(const Task& t);

// What the progress column shows: 1.0 once completed, else the displayed (or recorded) value.
double row_progress(const Task& t, const ProgressMap& disp);

// The texts below are in the "CellValues" context of the catalogue.
inline constexpr const char* LARGER_DROPPED_LABEL =
    QT_TRANSLATE_NOOP("CellValues", "已跳过：压缩后更大");
inline constexpr const char* LARGER_DROPPED_BADGE = QT_TRANSLATE_NOOP("CellValues", "已跳过");
inline constexpr const char* LARGER_DROPPED_COLOR = PAL_SLATE_500;
inline constexpr const char* RATIO_TIP =
    QT_TRANSLATE_NOOP("CellValues", "压缩后比源文件小了多少（绿色=变小，红色=变大）");
inline constexpr const char* TIP_REMOVE =
    QT_TRANSLATE_NOOP("CellValues", "从列表中移除这一行（不会删除磁盘上的文件）");
inline constexpr const char* CORRECTED_NOTE =
    QT_TRANSLATE_NOOP("CellValues", "已按本批完成文件校正");
// The output column of a file "目标体积" cannot hold; its tooltip says why.
inline constexpr const char* TARGET_REFUSED_TEXT = QT_TRANSLATE_NOOP("CellValues", "目标过小");
inline constexpr const char* TIP_CANCEL =
    QT_TRANSLATE_NOOP("CellValues", "立即取消当前文件的压缩（已产生的临时文件会被删除）");

}  // namespace torvix
