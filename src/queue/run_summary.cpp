#include "queue/run_summary.h"

#include "core/formatting.h"

#include <QStringList>
#include <cstdlib>

namespace torvix {

void RunOutcomes::record(const Task& t) {
    Outcome o;
    o.status = t.status;
    switch (t.status) {
        case TaskStatus::Completed:
            o.larger_dropped = t.larger_dropped;
            if (!t.larger_dropped && t.output_size && t.source_size > 0) {
                o.saved = t.source_size - *t.output_size;
            }
            break;
        case TaskStatus::Failed:
        case TaskStatus::Cancelled:
            break;
        default:
            return;
    }
    outcomes_.insert(t.id, o);
}

RunSummary RunOutcomes::summary() const {
    RunSummary s;
    for (const Outcome& o : outcomes_) {
        switch (o.status) {
            case TaskStatus::Completed:
                ++(o.larger_dropped ? s.skipped : s.done);
                s.saved += o.saved;
                break;
            case TaskStatus::Failed:
                ++s.failed;
                break;
            default:
                ++s.cancelled;
                break;
        }
    }
    return s;
}

QString run_outcome_text(const RunSummary& s, bool with_saving) {
    QStringList parts;
    // "完成 0 个" only when nothing else happened either.
    if (s.done > 0 || s.empty()) {
        parts << QStringLiteral("完成 %1 个").arg(s.done);
    }
    if (s.skipped > 0) {
        parts << QStringLiteral("跳过 %1 个（压缩后更大）").arg(s.skipped);
    }
    if (s.failed > 0) {
        parts << QStringLiteral("失败 %1 个").arg(s.failed);
    }
    if (s.cancelled > 0) {
        parts << QStringLiteral("取消 %1 个").arg(s.cancelled);
    }
    if (!with_saving) {
        return parts.join(QStringLiteral("，"));
    }
    if (s.saved > 0) {
        parts << QStringLiteral("节省 ") + fmt_mb(static_cast<double>(s.saved));
    } else if (s.saved < 0) {
        // Kept outputs that came out larger than their sources.
        parts << QStringLiteral("体积增加 ") + fmt_mb(static_cast<double>(std::llabs(s.saved)));
    }
    return parts.join(QStringLiteral("，"));
}

QString run_end_message(const RunSummary& s, int completed_in_list) {
    QString text =
        (s.clean() ? QStringLiteral("本轮压缩完成：") : QStringLiteral("本轮压缩结束：")) +
        run_outcome_text(s);
    if (completed_in_list > s.done + s.skipped) {
        text += QStringLiteral("（累计完成 %1 个）").arg(completed_in_list);
    }
    return text;
}

QString stop_message(const RunSummary& s, int requeued) {
    const QString left = QStringLiteral("%1 个未完成已回到排队，临时文件已清理").arg(requeued);
    if (s.empty()) {
        return QStringLiteral("已停止压缩（") + left + QStringLiteral("）");
    }
    return QStringLiteral("已停止压缩：") + run_outcome_text(s) + QStringLiteral("；") + left;
}

QString shutdown_note(const RunSummary& s) {
    if (s.clean()) {
        return QStringLiteral("全部任务已完成。如无需关机，请点击取消。");
    }
    // The dialog is narrow: the counts, each number on the line of its unit, and the advice on
    // a line of its own.
    QString outcome = run_outcome_text(s, false);
    outcome.replace(u' ', QChar(0x00A0));
    return QStringLiteral("本轮已结束：") + outcome +
           QStringLiteral("。\n如无需关机，请点击取消。");
}

}  // namespace torvix
