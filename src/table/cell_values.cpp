/*
 * Works out what the task table shows for one row, its texts, colours, tooltips and numbers, from
 * the task's record, the batch options, the run's state and the size estimates. The output
 * column's functions look at a finished task's recorded size first and turn to an estimate after
 * that. has_real_output, output_dropped and output_larger are the shared tests that keep cell,
 * tooltip and colour in agreement. Estimates go through output_estimate, which catches exceptions,
 * and a row's label and style are both read from status_badge.
 */
#include "table/cell_values.h"

#include "core/profiles.h"
#include "core/quality_target.h"
#include "core/target_size.h"
#include "core/timecode.h"
#include "ffmpeg/stall_watch.h"
#include "palette/palette.h"
#include "table/engine_text.h"
#include "table/failure_text.h"
#include "table/formatting.h"
#include "table/label_text.h"
#include "table/log_category.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <exception>

namespace torvix {

namespace {

bool completed(const Task& t) {
    return t.status == TaskStatus::Completed;
}

// A larger output that was deleted is no output: its size lives on in the tooltips only.
bool has_real_output(const Task& t) {
    // A recorded size of 0 counts as no output, so no ratio is worked out from it.
    return completed(t) && !t.larger_dropped && t.output_size && *t.output_size != 0;
}

bool output_dropped(const Task& t) {
    return completed(t) && t.larger_dropped;
}

// Two sizes as far apart as they are: one decimal more, up to three, while they read alike,
// then exact bytes.
std::pair<QString, QString> distinct_sizes(double a, double b) {
    for (int decimals = 1; decimals <= 3; ++decimals) {
        const QString x = fmt_size(a, decimals);
        const QString y = fmt_size(b, decimals);
        if (x != y) {
            return {x, y};
        }
    }
    return {fmt_bytes_exact(a), fmt_bytes_exact(b)};
}

// An encode that shows no progress: an alarm colour of its own, apart from a failure's red
// and a cancel's orange.
constexpr const char* STALLED_COLOR = PAL_ROSE_600;

// PAL_WHITE is joined to its neighbours as an adjacent string literal, so it has to stay a macro;
// a constexpr pointer would not compile here.
QString badge_qss(const QString& color) {
    return QStringLiteral("color:" PAL_WHITE ";background:") + color +
           QStringLiteral(";border-radius:12px;padding:3px 8px;font-weight:600;font-size:12px;");
}

}  // namespace

QString status_color(TaskStatus status) {
    return QString::fromLatin1(status_info(status).badge_color);
}

QString status_qss(TaskStatus status) {
    return badge_qss(status_color(status));
}

// The order of the tests is the order of precedence: membership in the run, then a paused run,
// then a stalled encode, then a deleted larger output, and last the plain status. A paused run is
// tested before `stalled`, so an encode that stands still because of the pause reads as paused.
BadgeLook status_badge(const Task& t, const RunState& run) {
    BadgeLook b;
    if (is_run_member(t, run)) {
        b.text = queued_badge(t.run_index.value_or(0));
        b.fg = QStringLiteral(PAL_INDIGO_500);
        b.bg = QStringLiteral(PAL_INDIGO_L95_2);
        b.border = QStringLiteral(PAL_INDIGO_L91);
        b.weight = 700;
        b.pad_y = 2;
        b.qss = QString::fromLatin1(RUN_BADGE_QSS);
        return b;
    }
    if (is_encoding(t.status) && run.paused && run.running.load()) {
        // The whole run holds still: its encodes are not compressing.
        b.text = status_label(TaskStatus::Paused);
        b.fg = QStringLiteral(PAL_WHITE);
        b.bg = status_color(TaskStatus::Paused);
        b.qss = status_qss(TaskStatus::Paused);
        return b;
    }
    if (is_encoding(t.status) && t.stalled) {
        // The encode runs but ffmpeg shows no progress: the row says so in its own colour.
        b.text = stalled_label();
        b.fg = QStringLiteral(PAL_WHITE);
        b.bg = QString::fromLatin1(STALLED_COLOR);
        b.qss = badge_qss(b.bg);
        return b;
    }
    b.fg = QStringLiteral(PAL_WHITE);
    if (output_dropped(t)) {
        // The column is too narrow for the whole label; the tooltip and the info dialog say why.
        b.text = QCoreApplication::translate("CellValues", LARGER_DROPPED_BADGE);
        b.bg = QString::fromLatin1(LARGER_DROPPED_COLOR);
        b.qss = badge_qss(b.bg);
        return b;
    }
    b.text = status_label(t.status);
    b.bg = status_color(t.status);
    b.qss = status_qss(t.status);
    return b;
}

BadgeLook jump_flash_badge(const QString& text, double alpha) {
    // Scales the opacity to 0..255 and cuts off the fraction: 0.5 gives 127, and values outside
    // 0..1 are clamped first.
    const int b = static_cast<int>(std::clamp(alpha, 0.0, 1.0) * 255);
    BadgeLook look;
    look.text = text;
    look.fg = QStringLiteral(PAL_WHITE);
    // Qt reads eight hex digits as alpha, then red, green and blue, so 127 gives "#7ff59e0b". The
    // padding to two digits matters: an alpha of 5 must become "05", or the string would be a
    // digit short. The colour is the same as 245,158,11 in the style sheet below; change both
    // together.
    look.bg = QStringLiteral("#%1f59e0b").arg(b, 2, 16, QLatin1Char('0'));
    look.weight = 700;
    look.pad_y = 2;
    look.qss = QStringLiteral("background:rgba(245,158,11,%1);color:" PAL_WHITE
                              ";border-radius:12px;padding:2px 8px;"
                              "font-weight:700;font-size:12px;")
                   .arg(b);
    return look;
}

QString status_label(const Task& t, const RunState& run) {
    return status_badge(t, run).text;
}

QString status_name(const Task& t, const RunState& run) {
    // The badge carries a short form for a deleted larger output; here the full label is given.
    return output_dropped(t) ? QCoreApplication::translate("CellValues", LARGER_DROPPED_LABEL)
                             : status_label(t, run);
}

QString status_style(const Task& t, const RunState& run) {
    return status_badge(t, run).qss;
}

OutputEstimate output_estimate(const Task& t, const BatchOptions& o, const SizeEstimates* est) {
    static const SizeEstimates none;
    try {
        // Without estimates to read, one shared empty SizeEstimates answers instead, so callers
        // may pass null.
        return (est != nullptr ? *est : none).estimate(t, o);
    } catch (const std::exception& e) {
        qCWarning(log_table).noquote() << "no output size for" << t.input_path << "-" << e.what();
    } catch (...) {
        // The estimates read the measurer's results, whatever it stored; a cell shows no estimate
        // rather than throw into painting.
        qCWarning(log_table).noquote()
            << "no output size for" << t.input_path << "- unknown exception";
    }
    return {};
}

QString estimate_text(const OutputEstimate& e) {
    if (e.bytes <= 0) {
        return QString::fromUtf8(PLACEHOLDER);
    }
    const auto bytes = static_cast<double>(e.bytes);
    // "≈" is kept for a measurement with enough frames behind it; a formula's figure and a thin
    // sample both get "~" below.
    if (e.measured && e.sure) {
        return QStringLiteral("≈ ") + fmt_mb(bytes);
    }
    // The formula cannot know the content, nor can samples that were too thin: whole megabytes
    // say how rough it is. Below one megabyte and from a gigabyte up the usual figures stay, so
    // nothing reads "0 MB".
    const double mb = bytes / 1024.0 / 1024.0;
    // An estimate of 5.7 MB lies within 1 to 1024 and is shown without decimals. One of 300 KB is
    // about 0.29 MB, below the range, and keeps the decimals of fmt_mb, as does one of 1536 MB
    // above it.
    return QStringLiteral("~ ") + (mb >= 1.0 && mb < 1024.0 ? fmt_size(bytes, 0) : fmt_mb(bytes));
}

QString estimate_method(const OutputEstimate& e) {
    QString text = e.measured ? QCoreApplication::translate("CellValues", "按 %n 段样本实测",
                                                            nullptr, e.samples)
                              : QCoreApplication::translate("CellValues", "按公式估算");
    // The note on thin samples applies to a measurement alone, while the note on a correction can
    // follow either method.
    if (e.measured && !e.sure) {
        text += QCoreApplication::translate("CellValues", "（样本所含帧数不足，仅为粗略估算）");
    }
    if (e.corrected) {
        text += QCoreApplication::translate("CellValues", "，") +
                QCoreApplication::translate("CellValues", CORRECTED_NOTE);
    }
    return text;
}

namespace {

// Why "目标体积" cannot hold a file not done yet, as its encode would say at its start.
std::optional<QString> target_refusal(const Task& t, const BatchOptions& o) {
    // Without a probe there is no length or picture size to plan with, so such a file is not
    // called refused. A completed one has its result already.
    if (!target_size_applies(o) || !t.media || completed(t)) {
        return std::nullopt;
    }
    const MediaInfo& m = *t.media;
    // The values are passed by position, and neighbours such as width and height would change
    // places unnoticed; keep them in step with TargetSource.
    const TargetSource src{t.source_size, m.duration,  m.width,        m.height,
                           m.fps,         m.has_audio, sound_tracks(m)};
    // The plan is made with the file's own cuts, since they change how much is left to encode.
    const TargetPlan plan = plan_target(options_for(o, t), src);
    // A source already under the target is encoded by the preset instead, so a refusal in its plan
    // does not count.
    if (plan.source_under || !plan.refusal) {
        return std::nullopt;
    }
    return failure_text(*plan.refusal);
}

}  // namespace

QString out_text(const Task& t, const BatchOptions& o, const SizeEstimates* est) {
    if (has_real_output(t)) {
        return fmt_size(static_cast<double>(*t.output_size), 2);
    }
    // Both cases have no size to show: the output was deleted, or the options would not process
    // the file at all. They must come before the estimate, which would otherwise fill the cell.
    if (output_dropped(t) || run_mode(o) == RunMode::Nothing) {
        return QString::fromUtf8(PLACEHOLDER);
    }
    // A file the target cannot hold says so before the run, not when its encode is refused.
    if (target_refusal(t, o)) {
        return QCoreApplication::translate("CellValues", TARGET_REFUSED_TEXT);
    }
    return estimate_text(output_estimate(t, o, est));
}

QString out_tip(const Task& t, const BatchOptions& o, const SizeEstimates* est) {
    // Comes before the plain size because a larger output also has one; the text covers both the
    // kept and the deleted case.
    if (output_larger(t)) {
        return larger_text(t);
    }
    if (completed(t) && t.output_size) {
        const double size = static_cast<double>(*t.output_size);
        return QCoreApplication::translate("CellValues", "压缩后真实大小：") + fmt_mb(size) +
               QCoreApplication::translate("CellValues", "（") + fmt_bytes_exact(size) +
               QCoreApplication::translate("CellValues", "）");
    }
    if (completed(t)) {
        return QCoreApplication::translate("CellValues", "已完成，但未记录输出体积");
    }
    // From here on the task is not completed. The fast cut and the idle mode return their own
    // tips, and an encode goes on below the switch.
    switch (run_mode(o)) {
        case RunMode::FastCut: {
            QString tip = QCoreApplication::translate(
                "CellValues", "极速剪切（未压缩）预估：约等于源大小减去剪掉的部分");
            if (output_estimate(t, o, est).corrected) {
                tip += u'\n' + QCoreApplication::translate("CellValues", CORRECTED_NOTE);
            }
            return tip;
        }
        case RunMode::Nothing:
            return QCoreApplication::translate(
                "CellValues", "未开启「压缩」且未勾选「去片头片尾」：不会处理文件，故无预估");
        case RunMode::Encode:
            break;
    }
    // The cell shows a short fixed text for a refusal; the tooltip gives the plan's actual reason.
    if (const auto why = target_refusal(t, o)) {
        return *why;
    }
    const OutputEstimate e = output_estimate(t, o, est);
    QString tip =
        QCoreApplication::translate("CellValues", "预估输出大小（压缩完成后会替换为真实大小）");
    // The source's size is tested before the target itself: for a file already below the target
    // the preset applies, so the promise of the next branch, that the output stays within it, must
    // not be made. Without an estimate none of the branches runs and the first sentence stands
    // alone.
    if (e.bytes > 0 && source_under_target(o, t.source_size)) {
        tip +=
            QCoreApplication::translate("CellValues", "\n源文件已小于「目标体积」：按预设正常压缩");
    } else if (e.bytes > 0 && target_size_applies(o)) {
        tip += QCoreApplication::translate("CellValues", "\n按「目标体积」：输出不会超过这个大小");
    } else if (e.bytes > 0) {
        tip += u'\n' + estimate_method(e);
        if (!e.measured) {
            tip += QCoreApplication::translate("CellValues", "；后台样本实测完成后显示为「≈」");
        }
        // With a measurement, the samples were encoded at the chosen CRF; without one, the figure
        // rests on the preset's typical CRF, which is named so that the reader knows it may
        // change.
        if (target_quality_applies(o) && e.measured) {
            tip += QCoreApplication::translate(
                "CellValues",
                "\n按「智能画质」：用压缩前选 CRF 时分析的同一批样本，按选出的 CRF 实测");
        } else if (target_quality_applies(o)) {
            tip += QCoreApplication::translate(
                       "CellValues",
                       "\n按「智能画质」：按该档位的典型 CRF %1 预估，实际 CRF 压缩前逐个选定")
                       .arg(video_params(o).crf);
        }
    }
    return tip;
}

// Gives the output column as a number of bytes. A deleted larger output counts as 0 although its
// size is still on record, since it takes no room on disk.
long long out_bytes(const Task& t, const BatchOptions& o, const SizeEstimates* est) {
    if (has_real_output(t)) {
        return *t.output_size;
    }
    if (output_dropped(t)) {
        return 0;
    }
    return output_estimate(t, o, est).bytes;
}

// The share of the source that was saved: 1000 bytes down to 400 gives 0.6, and up to 1500 gives
// -0.5. Rows without a ratio return -999, which puts them below the real ones in an ascending sort
// and is recognised by ratio_color.
double ratio_value(const Task& t) {
    if (has_real_output(t) && t.source_size != 0) {
        return 1.0 - static_cast<double>(*t.output_size) / static_cast<double>(t.source_size);
    }
    return -999.0;
}

QString ratio_text(const Task& t) {
    // Repeats the test of ratio_value, so that its -999 is not printed as -99900.0%.
    if (!(has_real_output(t) && t.source_size != 0)) {
        return QString::fromUtf8(PLACEHOLDER);
    }
    const double pct = ratio_value(t) * 100.0;
    return QString::number(pct, 'f', 1) + u'%';
}

QString ratio_color(const Task& t) {
    const double v = ratio_value(t);
    // Catches the -999 of ratio_value. A real ratio gets this low when the output is at least 901
    // times the source. Equal sizes give 0 and count as green below.
    if (v <= -900.0) {
        return QString::fromLatin1(RATIO_GREY);
    }
    return QString::fromLatin1(v >= 0.0 ? RATIO_GREEN : RATIO_RED);
}

QString folder_text(const Task& t) {
    return QDir::toNativeSeparators(QFileInfo(t.input_path).absolutePath());
}

QString source_text(const Task& t) {
    // A size of 0 is shown as the placeholder, not as a figure.
    if (t.source_size == 0) {
        return QString::fromUtf8(PLACEHOLDER);
    }
    return fmt_mb(static_cast<double>(t.source_size));
}

std::optional<QString> trim_skip_reason(const Task& t, const BatchOptions& o) {
    if (t.cuts) {
        return std::nullopt;  // its own cuts stand in for the batch's
    }
    const auto [head, tail] = trim_offsets(o);
    // A missing probe and a length that is not finite both become 0, which the next test takes as
    // unknown and gives no warning for. With a head of 60 s and a tail of 30 s on an 80 s file,
    // the message sets 80 s against 90 s.
    const double d = t.media && std::isfinite(t.media->duration) ? t.media->duration : 0.0;
    // Only a known length that the cut would consume entirely makes the file skip it.
    if (head + tail <= 0.0 || d <= 0.0 || trimmed_length(o, d)) {
        return std::nullopt;
    }
    return QCoreApplication::translate("CellValues", "该文件无法去片头/片尾：时长 ") +
           fmt_duration(d) + QCoreApplication::translate("CellValues", " ≤ 片头+片尾 ") +
           fmt_timecode(head + tail) +
           QCoreApplication::translate("CellValues", "（其他文件不受影响）");
}

std::optional<QString> cuts_note(const Task& t, const BatchOptions& o) {
    if (!t.cuts) {
        return std::nullopt;
    }
    QString note = cuts_text(*t.cuts);
    // The check needs the options with this file's cuts in them; the batch's own would not show
    // the opening in question.
    if (fast_cut_keeps_opening(options_for(o, t))) {
        note += QCoreApplication::translate("CellValues", "（快速剪切不能去掉中间的片头，已保留）");
    }
    return note;
}

QString name_tooltip(const Task& t, const std::optional<QString>& reason) {
    const QString base = t.input_name + u'\n' + t.input_path + u'\n' +
                         QCoreApplication::translate("CellValues", "（双击查看完整路径）");
    return reason ? QStringLiteral("⚠ ") + *reason + u'\n' + base : base;
}

FailureReason failure_reason(const Task& t) {
    if (t.status != TaskStatus::Failed) {
        return {};
    }
    // Looks at the disk on each call for a failed task, so the explanation can change when the
    // source is moved or comes back.
    const bool exists = !t.input_path.isEmpty() && QFileInfo::exists(t.input_path);
    return explain_failure(t.failure.value_or(Failure{}), exists);
}

bool output_larger(const Task& t) {
    // A source size of 0 is excluded, as every non-empty output would count as larger than it.
    // Equal sizes are not larger.
    return completed(t) && t.output_size && t.source_size > 0 && *t.output_size > t.source_size;
}

QString larger_text(const Task& t) {
    if (!output_larger(t)) {
        return {};
    }
    // The test above has made sure that output_size holds a value. The two sizes may differ by a
    // few bytes, and rounded alike they would contradict the sentence around them.
    const auto [source, output] =
        distinct_sizes(static_cast<double>(t.source_size), static_cast<double>(*t.output_size));
    const QString sizes =
        QCoreApplication::translate("CellValues", "（%1 → %2）").arg(source, output);
    return t.larger_dropped
               ? QCoreApplication::translate("CellValues", "压缩后比源文件更大") + sizes +
                     QCoreApplication::translate("CellValues", "：输出已删除，原文件保留")
               : QCoreApplication::translate("CellValues", "压缩后比源文件更大") + sizes +
                     QCoreApplication::translate(
                         "CellValues",
                         "：输出已保留；开启「输出更大时保留原文件」可自动删除这类输出");
}

QString ratio_tooltip(const Task& t) {
    const QString tip = QCoreApplication::translate("CellValues", RATIO_TIP);
    return output_larger(t) ? larger_text(t) + u'\n' + tip : tip;
}

QString status_tooltip(const Task& t) {
    if (is_encoding(t.status) && t.stalled) {
        return QCoreApplication::translate("CellValues",
                                           "无响应：ffmpeg 一段时间没有任何进展\n"
                                           "（仍无进展将自动结束，按失败处理并自动重试一次）");
    }
    const QString quality = completed(t) && t.quality
                                ? QCoreApplication::translate("CellValues", "智能画质：") +
                                      quality_choice_text(*t.quality)
                                : QString();
    if (output_larger(t)) {
        // The badge may be too narrow for its whole label.
        const QString tip = t.larger_dropped
                                ? QCoreApplication::translate("CellValues", LARGER_DROPPED_LABEL) +
                                      u'\n' + larger_text(t)
                                : larger_text(t);
        return quality.isEmpty() ? tip : tip + u'\n' + quality;
    }
    // Tasks that are neither stalled, larger nor failed end here, with the measured quality or
    // with an empty string, which means no tooltip.
    if (t.status != TaskStatus::Failed) {
        return quality;
    }
    return QCoreApplication::translate("CellValues", "失败原因：") + failure_reason(t).cause +
           u'\n' + QCoreApplication::translate("CellValues", "（双击查看详细信息）");
}

double row_progress(const Task& t, const ProgressMap& disp) {
    if (completed(t)) {
        return 1.0;
    }
    // The value in `disp` wins over the record's own, which serves for rows the map does not hold.
    const auto it = disp.constFind(t.id);
    const double p = it != disp.cend() ? *it : t.progress;
    // NaN and infinity become 0; other values pass as they are, without a clamp to 0..1.
    return std::isfinite(p) ? p : 0.0;
}

}  // namespace torvix
