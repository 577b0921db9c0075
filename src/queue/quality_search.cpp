#include "queue/quality_search.h"

#include "core/file_cuts.h"

#include "core/crf_search.h"
#include "core/profiles.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/quality_metric.h"
#include "queue/log_category.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QTemporaryDir>

namespace torvix {

namespace {

QMutex& cache_mutex() {
    static QMutex m;
    return m;
}

QHash<QString, QualityChoice>& cache() {
    static QHash<QString, QualityChoice> c;
    return c;
}

// The file as it is on disk and every option that changes what the encode makes of it.
QString cache_key(const QualitySearchJob& job, QualityMetric metric) {
    const QFileInfo info(job.input_path);
    const BatchOptions& o = job.options;
    QStringList kept;
    for (const Segment& s : kept_spans(o, job.media.duration)) {
        kept << QString::number(s.start, 'f', 3) + QLatin1Char('-') +
                    QString::number(s.end, 'f', 3);
    }
    const PictureRule rule = picture_rule(o);
    return QStringList{info.absoluteFilePath(),
                       QString::number(info.size()),
                       QString::number(info.lastModified().toMSecsSinceEpoch()),
                       o.preset,
                       o.format,
                       QString::number(o.gpu),
                       QString::number(static_cast<int>(rule.kind)),
                       QString::number(rule.px),
                       kept.join(QLatin1Char(',')),
                       quality_level_name(o.quality_level),
                       metric_name(metric),
                       job.ffmpeg}
        .join(QChar(0x1f));
}

}  // namespace

void clear_quality_search_cache() {
    const QMutexLocker lock(&cache_mutex());
    cache().clear();
}

QualitySearchOutcome run_quality_search(const QualitySearchJob& job) {
    QualitySearchOutcome out;
    QString ffmpeg = job.ffmpeg;
    try {
        if (ffmpeg.isEmpty()) {
            ffmpeg = find_ffmpeg();
        }
    } catch (const FfmpegError& e) {
        out.error = e.message();
        return out;
    }
    const QualityMetric metric = quality_metric_for(ffmpeg);
    const QString key = cache_key(job, metric);
    {
        const QMutexLocker lock(&cache_mutex());
        if (const auto it = cache().constFind(key); it != cache().constEnd()) {
            out.choice = *it;
            out.choice->probes = 0;
            return out;
        }
    }
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("torvix-quality-XXXXXX")));
    if (!dir.isValid()) {
        out.error = QStringLiteral("无法分析画质：无法创建临时文件夹：") + dir.errorString();
        return out;
    }
    QualityProbeJob probe;
    probe.ffmpeg = ffmpeg;
    probe.input_path = job.input_path;
    probe.media = job.media;
    probe.options = job.options;
    probe.metric = metric;
    probe.policy = job.policy;
    probe.work_dir = dir.path();
    probe.cancel = job.cancel;
    probe.pause = job.pause;

    CrfSearchGoal goal;
    goal.target = quality_target(job.options.quality_level, metric);
    goal.tolerance = quality_tolerance(metric);
    goal.start = typical_crf(job.options.quality_level);
    goal.full_score = metric == QualityMetric::Vmaf ? 100.0 : 1.0;
    const auto note = [&](const QString& line) {
        if (job.log) {
            job.log(line);
        }
    };
    note(QStringLiteral("智能画质：分析中（%1，目标 %2）")
             .arg(metric_name(metric))
             .arg(goal.target));
    int probes = 0;
    QString why;
    // The samples' spans are sought and decoded once; every probe reads them from there.
    const auto samples = prepare_quality_samples(probe, &why);
    if (!samples) {
        out.cancelled = job.cancel != nullptr && job.cancel->load();
        out.error = why;
        return out;
    }
    const auto result = search_crf(goal, [&](int crf) -> std::optional<double> {
        if (job.progress) {
            job.progress(static_cast<double>(probes) / goal.max_probes);
        }
        const auto score = measure_quality(probe, *samples, crf, &why);
        ++probes;
        if (score) {
            note(QStringLiteral("智能画质：CRF %1 → %2 %3")
                     .arg(crf)
                     .arg(metric_name(metric))
                     .arg(*score, 0, 'f', metric == QualityMetric::Vmaf ? 2 : 4));
        }
        return score;
    });
    if (!result) {
        out.cancelled = job.cancel != nullptr && job.cancel->load();
        out.error = why;
        return out;
    }
    if (job.progress) {
        job.progress(1.0);
    }
    QualityChoice c;
    c.crf = result->crf;
    c.metric = metric;
    c.score = result->score;
    c.target = goal.target;
    c.probes = probes;
    c.unreachable = result->end == CrfSearchEnd::Unreachable;
    note(QStringLiteral("智能画质：选用 ") + quality_choice_text(c));
    {
        const QMutexLocker lock(&cache_mutex());
        cache().insert(key, c);
    }
    out.choice = c;
    return out;
}

}  // namespace torvix
