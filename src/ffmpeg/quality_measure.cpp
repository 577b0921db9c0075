#include "ffmpeg/quality_measure.h"

#include "core/file_cuts.h"

#include "ffmpeg/command_builder.h"
#include "ffmpeg/failure_reason.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/hw_select.h"
#include "ffmpeg/log_category.h"
#include "ffmpeg/quality_metric.h"
#include "ffmpeg/tool_child.h"

#include <QDir>
#include <QFileInfo>

namespace torvix {

namespace {

const char* const MSG_PREFIX = "无法分析画质：";

std::optional<double> measure(const QualityProbeJob& job, int crf, QString& why) {
    const BatchOptions o = with_crf(job.options, crf);
    if (run_mode(o) != RunMode::Encode) {
        why = QString::fromUtf8(MSG_PREFIX) + QStringLiteral("只有重新编码才能按画质选择 CRF");
        return std::nullopt;
    }
    const SamplePlan plan = plan_samples(kept_spans(o, job.media.duration), job.policy);
    if (plan.spans.empty()) {
        why = QString::fromUtf8(MSG_PREFIX) + QStringLiteral("视频时长未知");
        return std::nullopt;
    }
    const QString ffmpeg = job.ffmpeg.isEmpty() ? find_ffmpeg() : job.ffmpeg;
    const HwChoice choice = choose_hw(o, ffmpeg, QString::fromStdString(job.media.vcodec),
                                      QString::fromStdString(job.media.pix_fmt));
    const bool source_exists = QFileInfo::exists(job.input_path);
    const auto explain = [&](const QString& failure) {
        return QString::fromUtf8(MSG_PREFIX) + explain_failure(failure, source_exists).cause;
    };
    const std::atomic<bool> never{false};
    const std::atomic<bool>& cancel = job.cancel != nullptr ? *job.cancel : never;

    double weighted = 0.0;
    double weight = 0.0;
    for (std::size_t i = 0; i < plan.spans.size(); ++i) {
        const SampleSpan& s = plan.spans[i];
        const QString path =
            QDir(job.work_dir).filePath(QStringLiteral("quality_%1").arg(i) + output_ext(o));
        const BuildResult b =
            build_sample_args(job.input_path, path, o, {s.start, s.length}, ffmpeg, choice);
        const ToolChildRun encode = run_tool_child(b.cmd.first(), b.cmd.mid(1), cancel, job.pause);
        if (encode.cancelled) {
            why = QStringLiteral("已取消");
            return std::nullopt;
        }
        if (encode.failed) {
            qCInfo(log_ffmpeg).noquote() << "quality sample encode failed:" << encode.why;
            why = explain(encode.why);
            return std::nullopt;
        }
        QualityCompare c;
        c.source = job.input_path;
        c.start = s.start;
        c.length = s.length;
        c.encoded = path;
        c.picture_filter = picture_filter_of(b.cmd);
        c.metric = job.metric;
        const bool vmaf = job.metric == QualityMetric::Vmaf;
        const ToolChildRun cmp =
            run_tool_child(ffmpeg, quality_compare_args(c), cancel, job.pause, vmaf);
        if (cmp.cancelled) {
            why = QStringLiteral("已取消");
            return std::nullopt;
        }
        if (cmp.failed) {
            qCInfo(log_ffmpeg).noquote() << "quality comparison failed:" << cmp.why;
            why = explain(cmp.why);
            return std::nullopt;
        }
        std::optional<double> score;
        if (vmaf) {
            score = parse_vmaf_score(cmp.errors);
        } else if (const auto frames = parse_ssim_stats(cmp.output)) {
            score = frames->mean;
        }
        // A sample that came out without frames (the file ends before its span) leaves its
        // slice to the others.
        if (score) {
            weighted += *score * s.weight;
            weight += s.weight;
        }
    }
    if (!(weight > 0.0)) {
        why = QString::fromUtf8(MSG_PREFIX) + QStringLiteral("样本没有可比较的画面");
        return std::nullopt;
    }
    return weighted / weight;
}

}  // namespace

std::optional<double> measure_quality(const QualityProbeJob& job, int crf, QString* error) {
    QString why;
    std::optional<double> score;
    try {
        score = measure(job, crf, why);
    } catch (const FfmpegError& e) {
        why = e.message();
    }
    if (!score && error != nullptr) {
        *error = why;
    }
    return score;
}

}  // namespace torvix
