#include "ffmpeg/quality_metric.h"

#include "ffmpeg/log_category.h"
#include "ffmpeg/seconds_arg.h"
#include "ffmpeg/tool_child.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

namespace torvix {

bool lists_libvmaf(const QString& filters_listing) {
    // " ... libvmaf           VV->V      Calculate the VMAF ..."
    static const QRegularExpression row(QStringLiteral("^\\s*\\S+\\s+libvmaf\\s"),
                                        QRegularExpression::MultilineOption);
    return row.match(filters_listing).hasMatch();
}

QualityMetric quality_metric_for(const QString& ffmpeg) {
    static QMutex mutex;
    static QHash<QString, QualityMetric> known;
    {
        const QMutexLocker lock(&mutex);
        if (const auto it = known.constFind(ffmpeg); it != known.constEnd()) {
            return *it;
        }
    }
    const std::atomic<bool> never{false};
    const ToolChildRun run = run_tool_child(ffmpeg, {"-hide_banner", "-filters"}, never);
    // An ffmpeg that cannot list its filters is asked again next time; SSIM is built in.
    if (run.failed) {
        qCInfo(log_ffmpeg).noquote() << "filter listing failed:" << failure_log_text(run.why);
        return QualityMetric::Ssim;
    }
    const QualityMetric m =
        lists_libvmaf(QString::fromUtf8(run.output)) ? QualityMetric::Vmaf : QualityMetric::Ssim;
    const QMutexLocker lock(&mutex);
    known.insert(ffmpeg, m);
    return m;
}

namespace {

// The graph comparing input `ref_in` (the source span) with input `dist_in` (its encode): the
// source through the encode's picture filters, both renumbered from zero, then `compare`. `tag`
// tells the pads of several such graphs apart.
QString compare_graph(const QualityCompare& c, int ref_in, int dist_in, const QString& tag,
                      const QString& compare) {
    const QString renumber = c.renumber ? QStringLiteral("setpts=PTS-STARTPTS,") : QString();
    QString ref = QStringLiteral("[%1:v]").arg(ref_in);
    if (!c.picture_filter.isEmpty()) {
        ref += c.picture_filter + QLatin1Char(',');
    }
    ref += renumber + QStringLiteral("format=yuv420p[ref") + tag + QLatin1Char(']');
    const QString dist = QStringLiteral("[%1:v]").arg(dist_in) + renumber +
                         QStringLiteral("format=yuv420p[dist") + tag + QLatin1Char(']');
    // A frame more on one side (the span's end falls between frames) is not compared.
    return ref + QLatin1Char(';') + dist + QLatin1Char(';') + QStringLiteral("[dist") + tag +
           QStringLiteral("][ref") + tag + QLatin1Char(']') + compare;
}

// The source's span exactly as the sample encode took it: an accurate seek before the input.
QStringList compare_inputs(const QualityCompare& c) {
    return {"-ss", secs(c.start), "-t", secs(c.length), "-i", c.source, "-i", c.encoded};
}

}  // namespace

QStringList quality_compare_args(const QualityCompare& c) {
    const bool vmaf = c.metric == QualityMetric::Vmaf;
    QStringList args{"-hide_banner", "-nostdin", "-loglevel", vmaf ? "info" : "error", "-nostats"};
    args << compare_inputs(c);
    const QString compare = vmaf ? QStringLiteral("libvmaf=shortest=1")
                                 : QStringLiteral("ssim=stats_file=-:shortest=1");
    args << "-filter_complex" << compare_graph(c, 0, 1, {}, compare);
    args << "-an"
         << "-f"
         << "null"
         << "-";
    return args;
}

QStringList ssim_batch_compare_args(const std::vector<QualityCompare>& pairs,
                                    const QStringList& stats_files) {
    QStringList args{"-hide_banner", "-nostdin", "-loglevel", "error", "-nostats"};
    QStringList graph;
    QStringList outputs;
    for (std::size_t i = 0; i < pairs.size() && i < static_cast<std::size_t>(stats_files.size());
         ++i) {
        const int n = static_cast<int>(i);
        args << compare_inputs(pairs[i]);
        graph << compare_graph(
            pairs[i], 2 * n, 2 * n + 1, QString::number(n),
            QStringLiteral("ssim=stats_file=%1:shortest=1[cmp%2]").arg(stats_files.at(n)).arg(n));
        outputs << "-map" << QStringLiteral("[cmp%1]").arg(n) << "-f"
                << "null"
                << "-";
    }
    args << "-filter_complex" << graph.join(QLatin1Char(';')) << outputs;
    return args;
}

QString picture_filter_of(const QStringList& encode_args) {
    const qsizetype at = encode_args.indexOf(QStringLiteral("-vf"));
    if (at < 0 || at + 1 >= encode_args.size()) {
        return {};
    }
    QString vf = encode_args.at(at + 1);
    // "scale_cuda=<size>:format=yuv420p,hwdownload,format=yuv420p": the source side is decoded
    // in software, where the same size comes from the plain scale filter.
    static const QRegularExpression gpu(
        QStringLiteral("^scale_cuda=(.*):format=yuv420p,hwdownload,format=yuv420p$"));
    if (const auto m = gpu.match(vf); m.hasMatch()) {
        vf = QStringLiteral("scale=") + m.captured(1);
    }
    return vf;
}

std::optional<FrameScores> parse_ssim_stats(const QByteArray& stats) {
    static const QRegularExpression all(QStringLiteral("\\bAll:([0-9.]+)"));
    double sum = 0.0;
    int n = 0;
    for (const QByteArray& line : stats.split('\n')) {
        const auto m = all.match(QString::fromLatin1(line));
        bool ok = false;
        const double v = m.hasMatch() ? m.captured(1).toDouble(&ok) : 0.0;
        if (ok) {
            sum += v;
            ++n;
        }
    }
    if (n == 0) {
        return std::nullopt;
    }
    return FrameScores{sum / n, n};
}

std::optional<double> parse_vmaf_score(const QStringList& error_lines) {
    static const QRegularExpression score(QStringLiteral("VMAF score:\\s*([0-9.]+)"));
    for (auto it = error_lines.crbegin(); it != error_lines.crend(); ++it) {
        if (const auto m = score.match(*it); m.hasMatch()) {
            bool ok = false;
            const double v = m.captured(1).toDouble(&ok);
            if (ok) {
                return v;
            }
        }
    }
    return std::nullopt;
}

}  // namespace torvix
