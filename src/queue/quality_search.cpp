/*
 * Finds the CRF for one file by encoding and scoring samples of it, then raises that CRF when the
 * samples say the output would outweigh the source. A call first settles the ffmpeg path and the
 * metric, because the cache key and the scoring goal depend on the metric. On a miss the samples
 * are prepared once and each probe reuses them. Scores and size estimates are kept per CRF, so the
 * size step can use what the search measured. Only a completed choice enters the mutex-guarded
 * cache, which all calls in the process share.
 */
#include "queue/quality_search.h"

#include "core/file_cuts.h"

#include "core/crf_search.h"
#include "core/profiles.h"
#include "core/stream_plan.h"
#include "core/target_size.h"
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
#include <algorithm>
#include <cmath>
#include <map>

namespace torvix {

namespace {

// Held for a lookup, an insert or a clear only, not while samples are encoded. Two searches for
// the same key may therefore both run, and the later insert replaces the earlier.
QMutex& cache_mutex() {
    static QMutex m;
    return m;
}

struct Remembered {
    QualityChoice choice;
    long long estimated_bytes = 0;
    int samples = 0;
};

QHash<QString, Remembered>& cache() {
    static QHash<QString, Remembered> c;
    return c;
}

// Raising the CRF for the source's size takes at most this many further probes.
constexpr int MAX_SIZE_PROBES = 2;
// x264's output about halves every 6 CRF steps: the first guess at the CRF that fits.
constexpr double CRF_STEPS_PER_HALVING = 6.0;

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
    // Size and modification time make a file rewritten under the same path miss the cache. The
    // separator keeps neighbouring fields apart, so 12 and 3 cannot read like 1 and 23.
    return QStringList{info.absoluteFilePath(),
                       QString::number(info.size()),
                       QString::number(info.lastModified().toMSecsSinceEpoch()),
                       o.encode.preset,
                       o.encode.format,
                       QString::number(o.encode.gpu),
                       QString::number(static_cast<int>(rule.kind)),
                       QString::number(rule.px),
                       kept.join(QLatin1Char(',')),
                       quality_level_name(o.encode.quality_level),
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
        out.error = e.failure();
        return out;
    }
    const QualityMetric metric = quality_metric_for(ffmpeg);
    const QString key = cache_key(job, metric);
    {
        const QMutexLocker lock(&cache_mutex());
        if (const auto it = cache().constFind(key); it != cache().constEnd()) {
            out.choice = it->choice;
            // A remembered choice cost this call no probe. This path returns without calling `log`
            // or `progress`.
            out.choice->probes = 0;
            out.estimated_bytes = it->estimated_bytes;
            out.samples = it->samples;
            return out;
        }
    }
    // The probes work in this folder, which is removed on return, so it has to stay in scope until
    // the last of them.
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("torvix-quality-XXXXXX")));
    if (!dir.isValid()) {
        out.error = nested_failure(FailureKind::QualityUnmeasured,
                                   failure_of(FailureKind::NoTempDir, dir.errorString()));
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
    probe.workers = job.workers;

    CrfSearchGoal goal;
    goal.target = quality_target(job.options.encode.quality_level, metric);
    goal.tolerance = quality_tolerance(metric);
    goal.start = typical_crf(job.options.encode.quality_level);
    goal.lo = goal.start;
    goal.full_score = metric == QualityMetric::Vmaf ? 100.0 : 1.0;
    const auto note = [&](const LogEntry& entry) {
        if (job.log) {
            job.log(entry);
        }
    };
    LogEntry analysing = log_of(LogKind::QualityAnalysing);
    analysing.metric = metric;
    analysing.score = goal.target;
    note(analysing);
    int probes = 0;
    std::optional<Failure> why;
    // The samples' spans are sought and decoded once; every probe reads them from there.
    const auto samples = prepare_quality_samples(probe, &why);
    if (!samples) {
        out.cancelled = job.cancel != nullptr && job.cancel->load();
        out.error = why;
        return out;
    }
    // What each measured CRF scored and what its samples say the whole output would weigh.
    const double seconds = effective_duration(job.media.duration, job.options);
    const bool sound = job.media.has_audio && !job.options.encode.mute;
    const int tracks = sound_tracks(job.media);
    // An estimate compared with the source must cover the whole output, so sound and container
    // bytes are added to the video's. Sound at 128000 bit/s over 600 s adds 9,600,000 bytes.
    const double other_bytes =
        (sound ? static_cast<double>(output_sound_bps(job.options, job.media, ENCODE_AUDIO_BPS)) /
                     8.0 * seconds
               : 0.0) +
        static_cast<double>(container_overhead_bytes(seconds, job.media.fps, sound, tracks));
    std::map<int, double> scores;
    std::map<int, long long> sizes;
    // Shared by the search and the size step. A probe counts even when it fails, and a score
    // without a size estimate leaves no entry in `sizes`, which ends the size step at that CRF.
    const auto measure = [&](int crf) -> std::optional<double> {
        const auto score = measure_quality(probe, *samples, crf, &why);
        ++probes;
        if (score) {
            scores[crf] = *score;
            if (const auto video = sampled_video_bytes(probe, *samples)) {
                sizes[crf] = std::llround(*video + other_bytes);
            }
            LogEntry measured = log_of(LogKind::QualityMeasured);
            measured.crf = crf;
            measured.metric = metric;
            measured.score = *score;
            note(measured);
        }
        return score;
    };
    const auto result = search_crf(goal, [&](int crf) -> std::optional<double> {
        if (job.progress) {
            job.progress(static_cast<double>(probes) / (goal.max_probes + MAX_SIZE_PROBES));
        }
        return measure(crf);
    });
    if (!result) {
        out.cancelled = job.cancel != nullptr && job.cancel->load();
        out.error = why;
        return out;
    }
    QualityChoice c;
    c.crf = result->crf;
    c.metric = metric;
    c.score = result->score;
    c.target = goal.target;
    c.unreachable = result->end == CrfSearchEnd::Unreachable;
    // An output the samples put above the source's size gets a higher CRF: the lowest measured
    // one that fits, else one guessed from how far over it is, measured.
    const long long source_size = QFileInfo(job.input_path).size();
    // Each pass moves to one higher CRF and the next pass checks its size; after the last pass the
    // CRF stands even if its estimate is still over. A source size of 0 skips the step.
    for (int extra = 0; extra < MAX_SIZE_PROBES && source_size > 0 && c.crf < goal.hi; ++extra) {
        const auto at = sizes.find(c.crf);
        if (at == sizes.end() || at->second <= source_size) {
            break;
        }
        // The map runs in CRF order, so the first fit is the lowest. With a 100 MB source and
        // estimates of 150 MB at CRF 24 and 90 MB at 28, below the upper limit, 28 is taken
        // without a new probe.
        int next = goal.hi;
        for (const auto& [crf, bytes] : sizes) {
            if (crf > c.crf && bytes <= source_size) {
                next = crf;
                break;
            }
        }
        // Taken when no measured CRF fits, or only the upper limit does. An estimate 1.5 times the
        // source gives a log2 of about 0.585, times 6 is 3.51, so the guess is 4 steps up, capped
        // at the limit.
        if (!scores.contains(next) || next == goal.hi) {
            const double over = static_cast<double>(at->second) / static_cast<double>(source_size);
            next = std::min(
                next, c.crf + std::max(1, static_cast<int>(
                                              std::ceil(CRF_STEPS_PER_HALVING * std::log2(over)))));
        }
        if (!scores.contains(next)) {
            if (job.progress) {
                job.progress(static_cast<double>(probes) / (goal.max_probes + MAX_SIZE_PROBES));
            }
            // Failing here returns no choice at all, though the search had found one, and nothing
            // is cached.
            if (!measure(next)) {
                out.cancelled = job.cancel != nullptr && job.cancel->load();
                out.error = why;
                return out;
            }
        }
        // `at` still points at the old CRF's entry: inserting into a std::map leaves its iterators
        // valid.
        LogEntry over = log_of(LogKind::QualityOverSource);
        over.crf = c.crf;
        over.bytes = at->second;
        over.other_bytes = source_size;
        over.next_crf = next;
        note(over);
        c.crf = next;
        c.score = scores[next];
        // The CRF now follows from the size, so how the search ended no longer describes it; the
        // score may lie below the target.
        c.unreachable = false;
    }
    c.probes = probes;
    if (job.progress) {
        job.progress(1.0);
    }
    // Without a size estimate this stays 0, which measure_quality_size() treats as a failure.
    if (const auto at = sizes.find(c.crf); at != sizes.end()) {
        out.estimated_bytes = at->second;
    }
    out.samples = static_cast<int>(samples->size());
    LogEntry chosen = log_of(LogKind::QualityChosen);
    chosen.quality = c;
    note(chosen);
    {
        const QMutexLocker lock(&cache_mutex());
        cache().insert(key, {c, out.estimated_bytes, out.samples});
    }
    out.choice = c;
    return out;
}

std::optional<MeasuredSize> measure_quality_size(const QString& ffmpeg, const QString& input_path,
                                                 const MediaInfo& media, const BatchOptions& o,
                                                 const std::atomic<bool>& cancel,
                                                 std::optional<Failure>* error) {
    QualitySearchJob job;
    job.ffmpeg = ffmpeg;
    job.input_path = input_path;
    job.media = media;
    job.options = o;
    job.cancel = &cancel;
    const QualitySearchOutcome found = run_quality_search(job);
    // A choice alone is not enough, since the caller asks for a size. The search's own error is
    // passed on when it has one.
    if (!found.choice || found.estimated_bytes <= 0) {
        if (error != nullptr) {
            *error = found.error ? *found.error
                                 : nested_failure(FailureKind::QualityUnmeasured,
                                                  failure_of(FailureKind::NoSampleResult));
        }
        return std::nullopt;
    }
    MeasuredSize m;
    m.total_bytes = found.estimated_bytes;
    m.samples = found.samples;
    return m;
}

}  // namespace torvix
