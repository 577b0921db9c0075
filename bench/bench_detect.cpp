// How well the opening and ending detection does on a synthetic season, and what it costs: seven
// 24-minute episodes at 160x90 made with lavfi at bench time, sharing a 90 s opening (a seeded,
// non-repeating sequence of tone pairs) after cold opens of 0 to 3 minutes, one episode without
// it, and 60 s of shared credits, some followed by a short scene; AAC, MP3 and Opus, levels of
// -6 to +6 dB, added noise (one episode loud enough to hide every silence) and each episode's
// own unrelated "dialogue". A second folder holds three 10-minute files of unrelated sound only.
// Prints per episode the true and found boundaries and their errors, then the 90th percentile
// of the boundary errors, the files with a false match and the processor time per episode
// (the program's own plus every ffmpeg child's).
//   bench_detect [folder to keep the season in (made when missing; default: a temporary one)]
#include "bench_measure.h"
#include "detect/segment_detect.h"
#include "table/detect_text.h"
#include "ffmpeg/ffmpeg_locate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using namespace torvix;

constexpr double EPISODE_S = 1440.0;
constexpr double OPENING_S = 90.0;
constexpr double CREDITS_S = 60.0;
constexpr double UNRELATED_S = 600.0;
constexpr int SAMPLE_RATE = 22050;

enum class Piece { Opening, Credits, Dialogue, Gap };
struct Part {
    Piece piece;
    double seconds;
};

// A voice whose pitch jumps `rate` times a second to one of `steps` semitones above `base`,
// chosen by a hash of the step number and the seed: no period, so no shifted copy matches.
QString voice(double amp, int base, double rate, int steps, int seed) {
    return QStringLiteral(
               "%1*sin(2*PI*%2*pow(2\\,mod(floor(abs(sin(floor(t*%3)*12.9898+%4)*"
               "43758.5453))\\,%5)/12)*t)")
        .arg(amp)
        .arg(base)
        .arg(rate)
        .arg(seed)
        .arg(steps);
}

QString piece_source(const Part& p, int episode, double noise) {
    const QString d = QString::number(p.seconds, 'f', 3);
    const QString hiss = QStringLiteral("+%1*(random(%2)-0.5)").arg(noise).arg(episode);
    QString expr;
    switch (p.piece) {
        case Piece::Opening:
            expr = voice(0.12, 220, 4, 12, 1) + "+" + voice(0.08, 330, 3, 12, 2);
            break;
        case Piece::Credits:
            expr = voice(0.12, 196, 4, 12, 3) + "+" + voice(0.08, 392, 2, 12, 4);
            break;
        case Piece::Dialogue:
            expr = voice(0.1, 150, 5 + episode % 3, 19, 100 + episode) + "+" +
                   voice(0.06, 510, 3 + episode % 2, 13, 200 + episode);
            break;
        case Piece::Gap:
            expr = QStringLiteral("0");
            break;
    }
    return QStringLiteral("aevalsrc=exprs='%1%2':s=%3:d=%4")
        .arg(expr, hiss)
        .arg(SAMPLE_RATE)
        .arg(d);
}

struct Episode {
    QString path;
    int number = 0;
    std::vector<Part> parts;
    QStringList codec;
    QString volume;
    double noise = 0.0;
    std::optional<Segment> opening;  // the truth
    std::optional<Segment> ending;
};

void run(const QString& ffmpeg, const QStringList& args) {
    QProcess p;
    p.start(ffmpeg, QStringList{"-y", "-hide_banner", "-loglevel", "error"} + args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "generation failed: %s\n", p.readAllStandardError().data());
        std::exit(2);
    }
}

void make_episode(const QString& ffmpeg, const Episode& e) {
    if (QFileInfo::exists(e.path)) {
        return;
    }
    QString graph;
    QString labels;
    QStringList blacks;
    double t = 0.0;
    for (std::size_t i = 0; i < e.parts.size(); ++i) {
        graph += piece_source(e.parts[i], e.number, e.noise) + QStringLiteral("[p%1];").arg(i);
        labels += QStringLiteral("[p%1]").arg(i);
        if (e.parts[i].piece == Piece::Gap) {
            blacks << QStringLiteral("between(t\\,%1\\,%2)").arg(t).arg(t + e.parts[i].seconds);
        }
        t += e.parts[i].seconds;
    }
    graph += labels + QStringLiteral("concat=n=%1:v=0:a=1").arg(e.parts.size());
    if (!e.volume.isEmpty()) {
        graph += ",volume=" + e.volume;
    }
    graph += QStringLiteral("[a];testsrc=s=160x90:r=10:d=%1").arg(t);
    if (!blacks.isEmpty()) {
        graph += QStringLiteral(",drawbox=x=0:y=0:w=iw:h=ih:color=black:t=fill:enable='%1'")
                     .arg(blacks.join('+'));
    }
    graph += ",format=yuv420p[v]";
    QDir().mkpath(QFileInfo(e.path).path());
    const QString part = e.path + ".part." + QFileInfo(e.path).suffix();
    run(ffmpeg, QStringList{"-filter_complex", graph, "-map", "[v]", "-map", "[a]", "-c:v",
                            "libx264", "-preset", "ultrafast", "-g", "50"} +
                    e.codec + QStringList{part});
    QFile::rename(part, e.path);
}

std::vector<Episode> season(const QDir& d) {
    const QStringList aac{"-c:a", "aac", "-b:a", "96k"};
    const QStringList mp3{"-c:a", "libmp3lame", "-b:a", "96k"};
    const QStringList opus{"-c:a", "libopus", "-b:a", "48k", "-ar", "48000"};
    struct Plan {
        double cold;  // cold open; < 0: no opening at all
        bool gaps;    // silent black half-seconds around the opening and before the credits
        double tag;   // a scene after the credits
        QStringList codec;
        QString volume;
        double noise;
    };
    const std::vector<Plan> plans{
        {0, true, 0, aac, "", 0.002},       {60, true, 0, mp3, "-6dB", 0.002},
        {120, false, 20, opus, "", 0.004},  {0, true, 2, aac, "6dB", 0.002},
        {-1, true, 0, mp3, "", 0.002},      {180, true, 45, opus, "3dB", 0.03},
        {30, false, 0, aac, "-3dB", 0.004},
    };
    std::vector<Episode> out;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const Plan& p = plans[i];
        Episode e;
        e.number = static_cast<int>(i) + 1;
        e.path = d.filePath(QStringLiteral("season/episode%1.%2")
                                .arg(e.number)
                                .arg(p.codec[1] == "aac" ? "mp4" : "mkv"));
        e.codec = p.codec;
        e.volume = p.volume;
        e.noise = p.noise;
        const double gap = p.gaps ? 0.5 : 0.0;
        double t = 0.0;
        const auto add = [&](Piece piece, double s) {
            if (s > 0.0) {
                e.parts.push_back({piece, s});
                t += s;
            }
        };
        if (p.cold >= 0.0) {
            add(Piece::Dialogue, p.cold > 0 ? p.cold - gap : 0.0);
            add(Piece::Gap, p.cold > 0 ? gap : 0.0);
            const double start = t;
            add(Piece::Opening, OPENING_S);
            e.opening = Segment{start <= 5.0 ? 0.0 : start, t};
            add(Piece::Gap, gap);
        }
        const double credits = EPISODE_S - p.tag - CREDITS_S;
        add(Piece::Dialogue, credits - gap - t);
        add(Piece::Gap, gap);
        add(Piece::Credits, CREDITS_S);
        e.ending = Segment{credits, p.tag <= 3.0 ? EPISODE_S : EPISODE_S - p.tag};
        add(Piece::Dialogue, p.tag);
        out.push_back(e);
    }
    for (int k = 0; k < 3; ++k) {
        Episode e;
        e.number = 20 + k;
        e.path = d.filePath(QStringLiteral("unrelated/file%1.mp4").arg(k + 1));
        e.codec = k == 1 ? mp3 : aac;
        e.noise = 0.002;
        e.parts.push_back({Piece::Dialogue, UNRELATED_S});
        out.push_back(e);
    }
    return out;
}

double percentile90(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[static_cast<std::size_t>(std::ceil(0.9 * v.size())) - 1];
}

QString show(const std::optional<Segment>& s) {
    return s ? QStringLiteral("%1–%2").arg(s->start, 7, 'f', 2).arg(s->end, 7, 'f', 2)
             : QStringLiteral("%1").arg("—", 15);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString ffmpeg = find_ffmpeg();
    QTemporaryDir temp;
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path());
    const std::vector<Episode> episodes = season(dir);
    QElapsedTimer made;
    made.start();
    for (const Episode& e : episodes) {
        make_episode(ffmpeg, e);
    }
    std::printf("season ready in %.0f s (%zu files)\n", made.elapsed() / 1000.0, episodes.size());

    // The season and the unrelated folder are timed apart: the goal is per 24-minute episode.
    std::vector<DetectInput> series;
    std::vector<DetectInput> unrelated;
    for (const Episode& e : episodes) {
        (e.number < 20 ? series : unrelated)
            .push_back({e.path, e.number < 20 ? EPISODE_S : UNRELATED_S});
    }
    const double self0 = bench::self_cpu_seconds();
    const double children0 = bench::children_cpu_seconds();
    QElapsedTimer wall;
    wall.start();
    std::atomic<bool> cancel{false};
    std::vector<SegmentFinding> found = detect_segments(ffmpeg, series, cancel);
    const double wall_s = wall.elapsed() / 1000.0;
    const double self_s = bench::self_cpu_seconds() - self0;
    const double children_s = bench::children_cpu_seconds() - children0;
    for (const SegmentFinding& f : detect_segments(ffmpeg, unrelated, cancel)) {
        found.push_back(f);
    }

    std::vector<double> errors;
    int false_files = 0;
    std::printf("%-22s %-6s %-15s %-15s %-7s %-7s %s\n", "file", "kind", "true", "found", "err in",
                "err out", "confidence / note");
    for (std::size_t i = 0; i < episodes.size(); ++i) {
        const Episode& e = episodes[i];
        const SegmentFinding& f = found.at(i);
        bool false_match = false;
        const auto report = [&](const char* kind, const std::optional<Segment>& truth,
                                const std::optional<Segment>& got, FindingConfidence c,
                                const QString& note) {
            QString err_in = "-";
            QString err_out = "-";
            if (truth && got) {
                const double a = std::abs(got->start - truth->start);
                const double b = std::abs(got->end - truth->end);
                errors.push_back(a);
                errors.push_back(b);
                err_in = QString::number(a, 'f', 2);
                err_out = QString::number(b, 'f', 2);
                // A found stretch that misses the true one by more than half its length is a
                // false match too.
                if (std::min(got->end, truth->end) - std::max(got->start, truth->start) <
                    truth->length() / 2) {
                    false_match = true;
                }
            } else if (got) {
                false_match = true;
            }
            std::printf("%-22s %-6s %-15s %-15s %-7s %-7s %s %s\n",
                        qPrintable(QFileInfo(e.path).fileName()), kind, qPrintable(show(truth)),
                        qPrintable(show(got)), qPrintable(err_in), qPrintable(err_out),
                        got ? (c == FindingConfidence::High ? "High" : "Low") : "",
                        qPrintable(note));
        };
        report("open", e.opening, f.opening, f.opening_confidence, detect_note_text(f.opening_note));
        report("end", e.ending, f.ending, f.ending_confidence, detect_note_text(f.ending_note));
        false_files += false_match ? 1 : 0;
    }
    std::printf("\nboundary error: 90th percentile %.2f s, largest %.2f s (%zu boundaries)\n",
                percentile90(errors),
                errors.empty() ? 0.0 : *std::max_element(errors.begin(), errors.end()),
                errors.size());
    std::printf("files with a false match: %d of %zu (%.1f %%)\n", false_files, episodes.size(),
                100.0 * false_files / episodes.size());
    std::printf(
        "processor time for the season: %.2f s own + %.2f s ffmpeg = %.2f s for %zu "
        "episodes of %.0f min: %.2f s per episode (%.1f s wall)\n",
        self_s, children_s, self_s + children_s, series.size(), EPISODE_S / 60.0,
        (self_s + children_s) / series.size(), wall_s);
    return 0;
}
