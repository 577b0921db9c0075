/*
 * Builds argument lists in the order ffmpeg needs: global options, then every input behind its own
 * options, then the outputs. Both builders therefore place all outputs after the last input. Each
 * output names its input by index in a -map, so the indexes must follow the order of the inputs.
 */
#include "ffmpeg/quality_sample_args.h"

#include "ffmpeg/seconds_arg.h"

namespace torvix {

namespace {

// Where a sample command's input options begin: past the program and its global options.
qsizetype input_options_at(const QStringList& cmd) {
    // An input option standing before the first of these three would count as global and be kept
    // from the first command only.
    for (qsizetype i = 1; i < cmd.size(); ++i) {
        const QString& a = cmd.at(i);
        if (a == u"-hwaccel" || a == u"-ss" || a == u"-i") {
            return i;
        }
    }
    return cmd.size();
}

}  // namespace

QStringList span_decode_args(const QString& ffmpeg, const QString& source,
                             const std::vector<SampleSpan>& spans, const QStringList& outputs,
                             bool compress) {
    QStringList cmd{ffmpeg, "-y", "-hide_banner", "-loglevel", "error", "-nostdin", "-nostats"};
    // Unpaired entries are dropped: 3 spans with 2 outputs decode 2 spans.
    const std::size_t n = std::min(spans.size(), static_cast<std::size_t>(outputs.size()));
    for (std::size_t i = 0; i < n; ++i) {
        cmd << "-ss" << secs(spans[i].start) << "-i" << source;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The frames as the sample encode passes them on (-fps_mode vfr): an encode of this
        // file with the same setting gets exactly these.
        cmd << "-map" << QString::number(i) + QStringLiteral(":v:0") << "-t"
            << secs(spans[i].length) << "-c:v" << (compress ? "ffv1" : "rawvideo") << "-fps_mode"
            << "vfr"
            << "-an"
            << "-sn"
            << "-dn"
            << "-map_metadata"
            << "-1"
            << "-f"
            << "nut" << outputs.at(static_cast<qsizetype>(i));
    }
    return cmd;
}

QStringList joined_sample_encodes(const QList<QStringList>& commands) {
    if (commands.isEmpty()) {
        return {};
    }
    const QStringList& first = commands.front();
    QStringList cmd = first.mid(0, input_options_at(first));
    QStringList outputs;
    int inputs = 0;
    for (const QStringList& c : commands) {
        const qsizetype from = input_options_at(c);
        const qsizetype input = c.indexOf(QStringLiteral("-i"), from);
        // Skipped before the counter moves, so the indexes stay aligned: with the second of three
        // commands skipped, the third maps 1:v:0.
        if (input < 0 || input + 1 >= c.size()) {
            continue;
        }
        // Ends with the input's path: from 7 with -i at 9, this takes arguments 7 to 10.
        cmd << c.mid(from, input + 2 - from);
        outputs << "-map" << QString::number(inputs++) + QStringLiteral(":v:0") << c.mid(input + 2);
    }
    return cmd + outputs;
}

}  // namespace torvix
