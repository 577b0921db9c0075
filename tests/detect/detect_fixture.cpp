/*
 * Builds short test videos out of ffmpeg's generated tones and test pictures, and hands out their
 * paths as two sets of clips. An episode is a list of sound parts with a description of its
 * picture; make_episode turns it into one filter graph and one ffmpeg run, while generate and
 * generate_season hold the lists. Positions on the timeline follow from adding up the part
 * lengths, so changing one length moves what comes after it and the times that tests expect.
 * detect_clips and season_clips fetch their folder through cached_clip_set on first use and keep
 * the paths afterwards.
 */
#include "detect_fixture.h"

#include "ffmpeg/media_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <vector>

namespace torvix::test {

namespace {

// Opening and Ending ignore the episode number and so sound the same wherever they are used;
// Dialogue and Speech take pace and pitch steps from it. Silence is exact digital zero, unlike the
// pauses inside Speech.
enum class Piece { Opening, Ending, Dialogue, Speech, Silence };

struct Part {
    Piece piece;
    double seconds;
};

// One piece of sound as an aevalsrc source. Tones change four and three times a second along
// fixed sequences, so chromaprint sees a new chord every quarter second.
QString piece_source(const Part& p, int episode) {
    const QString d = QString::number(p.seconds, 'f', 3);
    switch (p.piece) {
        // The time t starts at 0 in each source, so the music begins with the same chord wherever
        // the part stands in an episode. The first voice climbs 7 semitones modulo 12 every
        // quarter second (0, 7, 2, 9 ...) and starts over after 3 s, the second after 4 s, so the
        // chord pattern as a whole repeats every 12 s.
        case Piece::Opening:
            return QStringLiteral(
                       "aevalsrc=exprs='0.35*sin(2*PI*220*pow(2\\,mod(floor(t*4)*7\\,12)/12)*t)"
                       "+0.25*sin(2*PI*330*pow(2\\,mod(floor(t*3)*5+1\\,12)/12)*t)':s=44100:d=%1")
                .arg(d);
        // The second voice changes only twice a second here, going 0, 11, 10, 9 semitones above
        // 392 Hz. With the first voice repeating after 3 s and this one after 6 s, the whole
        // pattern repeats every 6 s.
        case Piece::Ending:
            return QStringLiteral(
                       "aevalsrc=exprs='0.35*sin(2*PI*196*pow(2\\,mod(floor(t*4)*5+3\\,12)/12)*t)"
                       "+0.25*sin(2*PI*392*pow(2\\,mod(floor(t*2)*11\\,12)/12)*t)':s=44100:d=%1")
                .arg(d);
        case Piece::Dialogue: {
            // Each episode speaks at its own pace and pitch steps.
            const int k = 3 + 4 * episode;
            // For episode 1, k is 7: the first voice changes 6 times a second in steps of 7
            // semitones modulo 19, the second 4 times a second in steps of 9 modulo 13.
            return QStringLiteral(
                       "aevalsrc=exprs='0.3*sin(2*PI*150*pow(2\\,mod(floor(t*%2)*%3\\,19)/12)*t)"
                       "+0.2*sin(2*PI*510*pow(2\\,mod(floor(t*%4)*%5\\,13)/12)*t)"
                       "+0.02*(random(%6)-0.5)':s=44100:d=%1")
                .arg(d)
                .arg(5 + episode)
                .arg(k)
                .arg(3 + episode % 3)
                .arg(k + 2)
                .arg(episode);
        }
        case Piece::Speech: {
            // Words of half a second (episode 13 speaks slowly, 1.2 s), each episode at its own
            // pace, with pauses of a third of a second in between that are quiet (-70 dB) but
            // not digitally silent.
            const int k = 5 + 2 * episode;
            const double word = episode == 13 ? 1.2 : 0.5;
            // Each arg call fills the lowest marker still left, so the calls must follow the
            // numbers and not the places in the text: %8, the word length, stands on the first
            // line but comes last. For episode 11 the period is 0.5 + 0.28 + 0.03 = 0.81 s, a word
            // of 0.50 s and a pause of 0.31 s. Episode 13 gets 1.57 s with a pause of 0.37 s.
            return QStringLiteral(
                       "aevalsrc=exprs='lt(mod(t\\,%2)\\,%8)*("
                       "0.3*sin(2*PI*140*pow(2\\,mod(floor(t*%3)*%4\\,17)/12)*t)"
                       "+0.2*sin(2*PI*470*pow(2\\,mod(floor(t*%5)*%6\\,11)/12)*t))"
                       "+0.0006*(random(%7)-0.5)':s=44100:d=%1")
                .arg(d)
                .arg(word + 0.28 + 0.03 * (episode % 5), 0, 'f', 2)
                .arg(4 + episode % 3)
                .arg(k)
                .arg(2 + episode % 4)
                .arg(k + 3)
                .arg(episode)
                .arg(word, 0, 'f', 2);
        }
        case Piece::Silence:
            return QStringLiteral("aevalsrc=exprs=0:s=44100:d=%1").arg(d);
    }
    // Reached only by a value outside the enum, since each case above returns.
    return {};
}

// The picture of one shot; consecutive shots of different looks make a hard cut.
enum class Look { Pattern, Cells, Bars, HdBars, Rgb };

struct Shot {
    Look look;
    double seconds;
};

// The enum value is the index into names, so the two lists must keep the same order and length.
// Size and frame rate are the same for all looks, which concat needs to join them.
QString look_source(const Shot& s) {
    static const char* const names[] = {"testsrc", "testsrc2", "smptebars", "smptehdbars",
                                        "rgbtestsrc"};
    return QStringLiteral("%1=s=64x36:r=10:d=%2")
        .arg(QLatin1String(names[static_cast<int>(s.look)]))
        .arg(s.seconds, 0, 'f', 3);
}

// The lists below fill this by position, so a field that is added or moved changes the meaning of
// each braces list.
struct Episode {
    QString path;
    // Feeds the pace and pitch formulas of Dialogue and Speech; two episodes with the same number
    // would share their speech and no longer be distinct to a sound matcher.
    int number = 0;
    std::vector<Part> parts;
    QStringList audio_codec;  // the encoder's arguments
    QString volume;           // e.g. "-6dB", empty for unchanged
    QStringList blacks;       // "start,end" stretches painted black
    // Negative means no bars. Not looked at when shots is filled.
    double bars_from = -1.0;  // colour bars instead of the test pattern from here on
    QString chapters;         // an ffmetadata text, empty for none
    std::vector<Shot> shots;  // the picture shot by shot; empty for the test pattern throughout
};

// Writes the graph as text: labelled sound parts, their concat, then the picture, which ends in
// [v] as the sound ends in [a]. The result is false when the chapter text cannot be written or
// ffmpeg returns anything but 0.
bool make_episode(const Episode& e, const QString& folder) {
    QDir().mkpath(folder);
    QString graph;
    QString labels;
    // The sound decides the length of the file: this sum sizes the plain and the bars picture and
    // is the -t limit. A list of shots is not adjusted to it and has to add up to the same total
    // itself.
    double total = 0.0;
    for (std::size_t i = 0; i < e.parts.size(); ++i) {
        graph += piece_source(e.parts[i], e.number) + QStringLiteral("[p%1];").arg(i);
        labels += QStringLiteral("[p%1]").arg(i);
        total += e.parts[i].seconds;
    }
    // Three parts give [p0][p1][p2]concat=n=3:v=0:a=1. The order of the labels is the order in
    // which the parts are heard.
    graph += labels + QStringLiteral("concat=n=%1:v=0:a=1").arg(e.parts.size());
    if (!e.volume.isEmpty()) {
        graph += QStringLiteral(",volume=") + e.volume;
    }
    graph += QStringLiteral("[a];");
    const QString length = QString::number(total, 'f', 3);
    // Shots win over bars, and bars over the plain pattern. All three branches leave their last
    // chain without an output label, so that the black boxes and the final format can be appended
    // with a comma.
    if (!e.shots.empty()) {
        QString shot_labels;
        for (std::size_t i = 0; i < e.shots.size(); ++i) {
            // The sources differ in their native pixel format, so each shot is converted before
            // concat joins them.
            graph += look_source(e.shots[i]) + QStringLiteral(",format=yuv420p[s%1];").arg(i);
            shot_labels += QStringLiteral("[s%1]").arg(i);
        }
        graph += shot_labels + QStringLiteral("concat=n=%1:v=1:a=0").arg(e.shots.size());
    } else if (e.bars_from >= 0.0) {
        graph += QStringLiteral(
                     "testsrc=s=64x36:r=10:d=%1[v0];smptebars=s=64x36:r=10:d=%2[v1];"
                     "[v0][v1]concat=n=2:v=1:a=0")
                     .arg(e.bars_from)
                     .arg(total - e.bars_from);
    } else {
        graph += QStringLiteral("testsrc=s=64x36:r=10:d=%1").arg(length);
    }
    // A bare comma separates filters in a graph, hence the escaping: "7.4,8.0" becomes
    // between(t\,7.4\,8.0). Both ends are included, so at 10 frames a second the frame at 8.0 is
    // painted black as well.
    for (const QString& b : e.blacks) {
        graph +=
            QStringLiteral(",drawbox=x=0:y=0:w=iw:h=ih:color=black:t=fill:enable='between(t\\,%1)'")
                .arg(QString(b).replace(QLatin1Char(','), QStringLiteral("\\,")));
    }
    graph += QStringLiteral(",format=yuv420p[v]");
    QStringList args{"-y", "-hide_banner", "-loglevel", "error", "-filter_complex", graph};
    // The text lies beside the clip under a fixed name, so only one chaptered episode at a time
    // can be generated in a folder.
    if (!e.chapters.isEmpty()) {
        const QString meta = QDir(folder).filePath(QStringLiteral("chapters.txt"));
        QFile f(meta);
        if (!f.open(QIODevice::WriteOnly) || f.write(e.chapters.toUtf8()) < 0) {
            return false;
        }
        f.close();
        // The lavfi sources live in the filter graph: the text is the only input.
        args << "-i" << meta << "-map_metadata"
             << "0"
             << "-map_chapters"
             << "0";
    }
    args << "-map"
         << "[v]"
         << "-map"
         << "[a]"
         << "-c:v"
         << "libx264"
         << "-preset"
         << "ultrafast" << e.audio_codec << "-t" << length << e.path;
    const int rc = run_program(real_ffmpeg(), args);
    if (rc != 0) {
        ADD_FAILURE() << "episode generation failed: " << args.join(' ').toStdString();
    }
    return rc == 0;
}

// Both the generator and detect_clips take their paths from here, so the place where a clip is
// written and the place where a test looks for it cannot drift apart.
DetectClips paths(const QDir& d) {
    DetectClips c;
    c.ep1 = d.filePath("series/ep1.mp4");
    c.ep2 = d.filePath("series/ep2.mkv");
    c.ep3 = d.filePath("series/ep3.mkv");
    c.ep4 = d.filePath("series/ep4.mp4");
    c.unrelated_a = d.filePath("unrelated/a.mp4");
    c.unrelated_b = d.filePath("unrelated/b.mp4");
    c.chaptered = d.filePath("single/chaptered.mkv");
    c.plain = d.filePath("plain/plain.mp4");
    return c;
}

bool generate(const QString& folder) {
    const DetectClips c = paths(QDir(folder));
    const QStringList aac{"-c:a", "aac", "-b:a", "96k"};
    const QStringList mp3{"-c:a", "libmp3lame", "-b:a", "96k"};
    const QStringList opus{"-c:a", "libopus", "-b:a", "64k", "-ar", "48000"};
    using P = Piece;
    // Starts and ends follow by adding lengths: in ep2, 7.4 + 0.6 puts the opening at 8 s, and 18
    // + 20 more put the ending at 46 s. The black stretches, bars and chapter times are absolute
    // and must be changed by hand along with the parts.
    const std::vector<Episode> episodes{
        {c.ep1, 1, {{P::Opening, 18}, {P::Dialogue, 30}, {P::Ending, 12}}, aac, {}, {}, -1, {}, {}},
        {c.ep2,
         2,
         {{P::Dialogue, 7.4},
          {P::Silence, 0.6},
          {P::Opening, 18},
          {P::Dialogue, 20},
          {P::Ending, 12},
          {P::Dialogue, 2}},
         mp3,
         "-6dB",
         {"7.4,8.0"},
         -1,
         {},
         {}},
        {c.ep3,
         3,
         {{P::Dialogue, 3}, {P::Opening, 18}, {P::Dialogue, 23}, {P::Ending, 12}, {P::Dialogue, 4}},
         opus,
         {},
         {},
         -1,
         {},
         {}},
        {c.ep4, 4, {{P::Dialogue, 48}, {P::Ending, 12}}, aac, {}, {}, -1, {}, {}},
        {c.unrelated_a, 5, {{P::Dialogue, 40}}, aac, {}, {}, -1, {}, {}},
        {c.unrelated_b, 6, {{P::Dialogue, 40}}, aac, {}, {}, -1, {}, {}},
        {c.chaptered,
         7,
         {{P::Opening, 14.5}, {P::Silence, 0.8}, {P::Dialogue, 24.7}},
         aac,
         {},
         {"14.5,15.3", "25.0,25.6"},
         20.0,
         ";FFMETADATA1\n"
         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=15000\ntitle=Opening\n"
         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=15000\nEND=30000\ntitle=Part A\n"
         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=30000\nEND=40000\ntitle=Credits\n",
         {}},
        {c.plain, 8, {{P::Dialogue, 40}}, aac, {}, {}, -1, {}, {}},
    };
    bool ok = true;
    for (const Episode& e : episodes) {
        // make_episode stands on the left of && so that it runs for the remaining episodes even
        // after one has failed, and each failure is reported.
        ok = make_episode(e, QFileInfo(e.path).path()) && ok;
    }
    // The chapters' text is not a clip of the series.
    QFile::remove(QDir(QFileInfo(c.chaptered).path()).filePath("chapters.txt"));
    return ok;
}

SeasonClips season_paths(const QDir& d) {
    return {d.filePath("season/s1.mp4"), d.filePath("season/s2.mkv"), d.filePath("season/s3.mp4"),
            d.filePath("season/s4.mkv"), d.filePath("shorts/h1.mp4"), d.filePath("shorts/h2.mp4"),
            d.filePath("shorts/h3.mkv")};
}

bool generate_season(const QString& folder) {
    const SeasonClips c = season_paths(QDir(folder));
    const QStringList aac{"-c:a", "aac", "-b:a", "96k"};
    const QStringList opus{"-c:a", "libopus", "-b:a", "64k", "-ar", "48000"};
    using P = Piece;
    using L = Look;
    // The song cuts from the pattern to the cells 8 s before its end; the speech is on bars, the
    // credits on the colour test.
    const auto shots = [](double cold, double body, double after) {
        std::vector<Shot> s;
        if (cold > 0) {
            s.push_back({L::HdBars, cold});
        }
        // Pattern and cells together last 20 s and must equal SEASON_OPENING_S, or the picture's
        // cuts slip away from the sound's. For s2 (9, 51, 8) the cuts fall at 9, 21, 29, 80 and 92
        // s.
        s.insert(s.end(), {{L::Pattern, 12.0}, {L::Cells, 8.0}, {L::Bars, body}, {L::Rgb, 12.0}});
        if (after > 0) {
            s.push_back({L::Bars, after});
        }
        return s;
    };
    // Builds the sound with the same cold, body and after lengths that shots uses for the picture,
    // and a length of 0 adds neither a part nor a shot.
    const auto ep = [&](const QString& path, int number, double cold, double body, double after,
                        const QStringList& codec) {
        Episode e{path, number, {}, codec, {}, {}, -1, {}, shots(cold, body, after)};
        if (cold > 0) {
            e.parts.push_back({P::Speech, cold});
        }
        e.parts.insert(e.parts.end(),
                       {{P::Opening, SEASON_OPENING_S}, {P::Speech, body}, {P::Ending, 12.0}});
        if (after > 0) {
            e.parts.push_back({P::Speech, after});
        }
        return e;
    };
    // cold + 20 + body + 12 + after must give 100 for the season and 60 for the shorts: s3 is 14.5
    // + 20 + 50.5 + 12 + 3.
    const std::vector<Episode> episodes{
        ep(c.s1, 11, 0, 68, 0, aac),      ep(c.s2, 12, 9, 51, 8, opus),
        ep(c.s3, 13, 14.5, 50.5, 3, aac), ep(c.s4, 14, 6, 62, 0, opus),
        ep(c.h1, 21, 0, 28, 0, aac),      ep(c.h2, 22, 12, 16, 0, aac),
        ep(c.h3, 23, 16, 12, 0, opus),
    };
    bool ok = true;
    for (const Episode& e : episodes) {
        ok = make_episode(e, QFileInfo(e.path).path()) && ok;
    }
    return ok;
}

// The text of this source file stands for the recipe of both sets, so any edit here, even to a
// comment, changes it for both. If the file cannot be read, a constant takes its place and edits
// no longer show.
QByteArray recipe() {
    QFile f(QStringLiteral(TORVIX_DETECT_TEST_DIR "/detect_fixture.cpp"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("detect");
}

}  // namespace

const DetectClips& detect_clips() {
    // A function static is initialised once, on the first call, even with several threads calling.
    // Programs that never ask for the clips do not pay for making them.
    static const DetectClips c = paths(QDir(cached_clip_set("detect", recipe(), generate)));
    return c;
}

const SeasonClips& season_clips() {
    static const SeasonClips c =
        season_paths(QDir(cached_clip_set("detect-season", recipe(), generate_season)));
    return c;
}

}  // namespace torvix::test
