// What the detection of a large folder of episodes costs, the plain way (one ffmpeg after
// another, every pair of files compared) and the program's way (several ffmpeg at once, each
// file compared against an index of the others' fingerprints), side by side: a season of
// four-minute episodes made with lavfi at bench time (160x90 test pattern; a shared 40 s opening
// of tone pairs after cold opens of 0 to 40 s, 25 s of shared credits, some followed by a short
// scene; each episode's own "dialogue" of seeded pink noise and tones; half-second black silent
// breaks; AAC, some 6 dB quieter), detected in alternating rounds with the fingerprint cache
// emptied before each. Prints the wall time per round and way, the fingerprint phase apart, the
// comparison step timed apart on the same fingerprints, the ratio of the medians, and whether
// both ways found the same. Then the comparison step alone on folders of 100, 300 and 1,000
// files made from those fingerprints (each re-encoded: a few bits changed, the window shifted),
// to show how it grows.
//   bench_detect_folder [folder to keep the season in] [episodes (100)] [rounds (2)]
#include "bench_measure.h"
#include "detect/audio_print.h"
#include "detect/parallel_jobs.h"
#include "detect/print_cache.h"
#include "detect/segment_detect.h"
#include "detect/series_pairs.h"
#include "ffmpeg/ffmpeg_locate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace torvix;

constexpr double EPISODE_S = 240.0;
constexpr double OPENING_S = 40.0;
constexpr double CREDITS_S = 25.0;
constexpr int SAMPLE_RATE = 22050;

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

bool run(const QString& ffmpeg, const QStringList& args) {
    QProcess p;
    p.start(ffmpeg, QStringList{"-y", "-hide_banner", "-loglevel", "error"} + args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "generation failed: %s\n", p.readAllStandardError().data());
        return false;
    }
    return true;
}

// The shared music, made once.
void make_piece(const QString& ffmpeg, const QString& path, const QString& expr, double seconds) {
    if (QFileInfo::exists(path)) {
        return;
    }
    const QString part = path + ".part.wav";
    if (!run(ffmpeg, {"-f", "lavfi", "-i",
                      QStringLiteral("aevalsrc=exprs='%1':s=%2:d=%3")
                          .arg(expr)
                          .arg(SAMPLE_RATE)
                          .arg(seconds),
                      part}) ||
        !QFile::rename(part, path)) {
        std::exit(2);
    }
}

struct Episode {
    QString path;
    double cold = 0.0;
    double tag = 0.0;
    bool quiet = false;
};

// The ffmpeg arguments of one episode: dialogue, break, opening, break, dialogue, break,
// credits, tag.
QStringList episode_args(const Episode& e, int number, const QString& opening,
                         const QString& credits) {
    const double gap = 0.5;
    const double cold = e.cold > 0.0 ? e.cold - gap : 0.0;
    const double credits_at = EPISODE_S - e.tag - CREDITS_S;
    const double middle = credits_at - gap - (e.cold + OPENING_S + gap);
    const auto dialogue = [&](double seconds, int part) {
        return QStringLiteral(
                   "anoisesrc=c=pink:a=0.05:seed=%1:d=%2:r=%3,volume=0.6[n%4];"
                   "aevalsrc=exprs='%5':s=%3:d=%2[t%4];[n%4][t%4]amix=inputs=2[d%4];")
            .arg(number * 10 + part)
            .arg(seconds, 0, 'f', 3)
            .arg(SAMPLE_RATE)
            .arg(part)
            .arg(voice(0.1, 150 + number % 7 * 10, 5 + number % 3, 19, 100 + number * 3 + part));
    };
    const auto silence = [&](int part) {
        return QStringLiteral("anullsrc=r=%1:cl=mono,atrim=duration=%2[g%3];")
            .arg(SAMPLE_RATE)
            .arg(gap)
            .arg(part);
    };
    QString graph;
    QString order;
    if (cold > 0.0) {
        graph += dialogue(cold, 0) + silence(0);
        order += "[d0][g0]";
    }
    graph += "[0:a]aresample=" + QString::number(SAMPLE_RATE) + ",aformat=channel_layouts=mono[o];";
    order += "[o]";
    graph += silence(1) + dialogue(middle, 1) + silence(2);
    order += "[g1][d1][g2]";
    graph += "[1:a]aresample=" + QString::number(SAMPLE_RATE) + ",aformat=channel_layouts=mono[c];";
    order += "[c]";
    int parts = (cold > 0.0 ? 2 : 0) + 5;
    if (e.tag > 0.0) {
        graph += dialogue(e.tag, 2);
        order += "[d2]";
        ++parts;
    }
    graph += order + QStringLiteral("concat=n=%1:v=0:a=1").arg(parts);
    if (e.quiet) {
        graph += ",volume=-6dB";
    }
    QStringList blacks;
    const auto black = [&](double at) {
        blacks << QStringLiteral("between(t\\,%1\\,%2)").arg(at).arg(at + gap);
    };
    if (cold > 0.0) {
        black(cold);
    }
    black(e.cold + OPENING_S);
    black(credits_at - gap);
    graph += QStringLiteral(
                 "[a];testsrc=s=160x90:r=10:d=%1,drawbox=x=0:y=0:w=iw:h=ih:color=black:"
                 "t=fill:enable='%2',format=yuv420p[v]")
                 .arg(EPISODE_S)
                 .arg(blacks.join('+'));
    return {"-i",
            opening,
            "-i",
            credits,
            "-filter_complex",
            graph,
            "-map",
            "[v]",
            "-map",
            "[a]",
            "-c:v",
            "libx264",
            "-preset",
            "ultrafast",
            "-g",
            "50",
            "-c:a",
            "aac",
            "-b:a",
            "64k",
            "-t",
            QString::number(EPISODE_S)};
}

std::vector<Episode> make_season(const QString& ffmpeg, const QDir& dir, int count) {
    const QString opening = dir.filePath("opening.wav");
    const QString credits = dir.filePath("credits.wav");
    QDir().mkpath(dir.filePath("season"));
    make_piece(ffmpeg, opening, voice(0.12, 220, 4, 12, 1) + "+" + voice(0.08, 330, 3, 12, 2),
               OPENING_S);
    make_piece(ffmpeg, credits, voice(0.12, 196, 4, 12, 3) + "+" + voice(0.08, 392, 2, 12, 4),
               CREDITS_S);
    std::vector<Episode> season;
    for (int k = 0; k < count; ++k) {
        Episode e;
        e.path = dir.filePath(QStringLiteral("season/episode%1.mp4").arg(k + 1, 4, 10, QChar('0')));
        // 0 to 40 s: the opening ends inside the 90 s head window of a four-minute file.
        e.cold = (k * 7) % 5 * 10.0;
        e.tag = k % 4 == 1 ? 10.0 : 0.0;
        e.quiet = k % 5 == 2;
        season.push_back(e);
    }
    // Several at once: a hundred episodes take a minute or two.
    std::vector<std::unique_ptr<QProcess>> running;
    std::size_t next = 0;
    const int at_once = std::max(1, default_detect_workers());
    while (next < season.size() || !running.empty()) {
        while (next < season.size() && static_cast<int>(running.size()) < at_once) {
            const Episode& e = season[next];
            const int number = static_cast<int>(next) + 1;
            ++next;
            if (QFileInfo::exists(e.path)) {
                continue;
            }
            auto p = std::make_unique<QProcess>();
            p->setProperty("path", e.path);
            p->start(ffmpeg, QStringList{"-y", "-hide_banner", "-loglevel", "error"} +
                                 episode_args(e, number, opening, credits) +
                                 QStringList{e.path + ".part.mp4"});
            running.push_back(std::move(p));
        }
        if (running.empty()) {
            break;
        }
        running.front()->waitForFinished(-1);
        for (auto it = running.begin(); it != running.end();) {
            if ((*it)->state() == QProcess::NotRunning) {
                const QString path = (*it)->property("path").toString();
                if ((*it)->exitCode() != 0) {
                    std::fprintf(stderr, "generation failed: %s\n",
                                 (*it)->readAllStandardError().data());
                    std::exit(2);
                }
                QFile::rename(path + ".part.mp4", path);
                it = running.erase(it);
            } else {
                ++it;
            }
        }
    }
    return season;
}

struct Round {
    double wall = 0.0;
    double prints = 0.0;  // until the last fingerprint
    std::vector<SegmentFinding> found;
};

Round detect(const QString& ffmpeg, const std::vector<DetectInput>& files,
             const DetectTuning& tuning) {
    clear_print_cache();
    Round r;
    QElapsedTimer t;
    t.start();
    std::atomic<bool> cancel{false};
    const int n = static_cast<int>(files.size());
    r.found = detect_segments(
        ffmpeg, files, cancel,
        [&](int done, int) {
            if (done == n) {
                r.prints = t.elapsed() / 1000.0;
            }
        },
        tuning);
    r.wall = t.elapsed() / 1000.0;
    return r;
}

AudioPrint reencoded(AudioPrint p, unsigned seed) {
    std::mt19937 rng(seed);
    const std::size_t drop = rng() % 40;
    p.values.erase(p.values.begin(), p.values.begin() + static_cast<std::ptrdiff_t>(drop));
    p.start += static_cast<double>(drop) * p.step;
    for (std::uint32_t& v : p.values) {
        if (rng() % 8 == 0) {
            v ^= std::uint32_t{1} << (rng() % 32);
        }
    }
    return p;
}

double seconds_of(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString ffmpeg = find_ffmpeg();
    QTemporaryDir temp;
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path());
    const int count = argc > 2 ? std::max(2, atoi(argv[2])) : 100;
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 2;
    QElapsedTimer made;
    made.start();
    const std::vector<Episode> season = make_season(ffmpeg, dir, count);
    std::printf("season ready in %.0f s (%d episodes of %.0f min)\n", made.elapsed() / 1000.0,
                count, EPISODE_S / 60.0);
    std::vector<DetectInput> files;
    for (const Episode& e : season) {
        files.push_back({e.path, EPISODE_S});
    }

    const DetectTuning plain{1, false};
    const DetectTuning program{};
    std::printf("program's way: %d ffmpeg at once, index of the fingerprints\n",
                default_detect_workers());
    std::vector<double> plain_walls;
    std::vector<double> program_walls;
    std::vector<SegmentFinding> plain_found;
    std::vector<SegmentFinding> program_found;
    std::printf("%-6s %-14s %9s %13s %15s\n", "round", "way", "wall s", "fingerprints", "the rest");
    for (int r = 0; r < rounds; ++r) {
        // Alternating which goes first, so that neither always meets a warm disk cache.
        for (int k = 0; k < 2; ++k) {
            const bool is_plain = (r + k) % 2 == 0;
            const Round got = detect(ffmpeg, files, is_plain ? plain : program);
            (is_plain ? plain_walls : program_walls).push_back(got.wall);
            (is_plain ? plain_found : program_found) = got.found;
            std::printf("%-6d %-14s %9.1f %13.1f %15.1f\n", r + 1, is_plain ? "plain" : "program's",
                        got.wall, got.prints, got.wall - got.prints);
        }
    }
    const double plain_m = bench::median(plain_walls);
    const double program_m = bench::median(program_walls);
    std::printf("median wall: plain %.1f s, program's %.1f s: %.2fx faster (goal: <= 45 s)\n",
                plain_m, program_m, plain_m / program_m);
    int opened = 0;
    int ended = 0;
    for (const SegmentFinding& f : program_found) {
        opened += f.opening ? 1 : 0;
        ended += f.ending ? 1 : 0;
    }
    std::printf("same findings both ways: %s (openings found in %d, endings in %d of %d)\n",
                plain_found == program_found ? "yes" : "NO", opened, ended, count);

    // The comparison step alone, on the season's own fingerprints and on larger folders made
    // from them.
    std::vector<AudioPrint> heads;
    std::vector<AudioPrint> tails;
    for (const DetectInput& f : files) {
        heads.push_back(cached_print(f.path, head_window(f.duration)).value_or(AudioPrint{}));
        tails.push_back(cached_print(f.path, tail_window(f.duration)).value_or(AudioPrint{}));
    }
    std::printf("\ncomparison step (heads and tails), seconds:\n%-8s %12s %12s %10s %14s\n",
                "files", "every pair", "index", "ratio", "index per file");
    for (const int n : {count, 3 * count, 10 * count}) {
        std::vector<AudioPrint> h;
        std::vector<AudioPrint> t;
        for (int k = 0; k < n; ++k) {
            const auto base = static_cast<std::size_t>(k % count);
            const auto copy = static_cast<unsigned>(k / count);
            h.push_back(copy == 0 ? heads[base] : reencoded(heads[base], copy * 7919 + k));
            t.push_back(copy == 0 ? tails[base] : reencoded(tails[base], copy * 104729 + k));
        }
        std::vector<const AudioPrint*> hp;
        std::vector<const AudioPrint*> tp;
        for (int k = 0; k < n; ++k) {
            hp.push_back(&h[static_cast<std::size_t>(k)]);
            tp.push_back(&t[static_cast<std::size_t>(k)]);
        }
        const double index_s = seconds_of([&] {
            match_series(hp, true, true);
            match_series(tp, false, true);
        });
        // Every pair of 1,000 files would take minutes: timed on the smaller folders only.
        QString pairs = QStringLiteral("-");
        QString ratio = QStringLiteral("-");
        if (n <= 3 * count) {
            const double all_s = seconds_of([&] {
                match_series(hp, true, false);
                match_series(tp, false, false);
            });
            pairs = QString::number(all_s, 'f', 2);
            ratio = QString::number(all_s / index_s, 'f', 1) + "x";
        }
        std::printf("%-8d %12s %12.2f %10s %14.4f\n", n, qPrintable(pairs), index_s,
                    qPrintable(ratio), index_s / n);
    }
    return 0;
}
