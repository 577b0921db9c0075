/*
 * Tests sound fingerprints from choosing a window to storing the result. The first tests check
 * window sizes, the spacing of the values and the matching of two real clips; then come the
 * failure messages and the cache, in memory and in a folder. The cache and the child process
 * factory are shared by the whole process, so tests that touch them clear or restore them. Cache
 * tests use made-up prints, because storing and finding does not depend on the sound.
 */
#include "detect/audio_print.h"
#include "detect/print_cache.h"
#include "detect/print_match.h"
#include "detect_fixture.h"
#include "ffmpeg/media_fixture.h"
#include "platform/child_process.h"
#include "table/detect_text.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>

namespace torvix {
namespace {

// The cases fit one rule: a quarter of the duration, but at least the smaller of two thirds and 90
// s, and at most 600 s. For 200 s the quarter is 50 and two thirds are 133, so 90 wins. The tail
// has the same length and starts at duration minus length; in short files the two windows overlap,
// as 0-40 and 20-60 do for 60 s.
TEST(AudioPrint, HeadAndTailWindowsAreAQuarterWithinLimits) {
    struct Case {
        double duration;
        PrintWindow head;
        PrintWindow tail;
    };
    for (const Case& c : {
             Case{1440.0, {0.0, 360.0}, {1080.0, 360.0}},  // a quarter of 24 minutes
             Case{3600.0, {0.0, 600.0}, {3000.0, 600.0}},  // at most 10 minutes
             Case{60.0, {0.0, 40.0}, {20.0, 40.0}},        // a short file: two thirds of it
             Case{120.0, {0.0, 80.0}, {40.0, 80.0}},
             Case{200.0, {0.0, 90.0}, {110.0, 90.0}},  // ... up to 90 s
             Case{0.0, {0.0, 0.0}, {0.0, 0.0}},        // unknown duration
         }) {
        EXPECT_EQ(head_window(c.duration), c.head) << c.duration;
        EXPECT_EQ(tail_window(c.duration), c.tail) << c.duration;
    }
}

TEST(AudioPrint, ChromaprintGivesAboutEightValuesASecond) {
    // 20 s of a tone that changes pitch four times a second.
    const int rate = print_sample_rate();
    std::vector<std::int16_t> samples(static_cast<std::size_t>(20 * rate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The cast applies to t * 4 before the modulo, giving whole semitones 0 to 11 that start
        // over every 3 s.
        const double f = 220.0 * std::pow(2.0, static_cast<int>(t * 4) % 12 / 12.0);
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(2.0 * M_PI * f * t));
    }
    // The 42.0 is only the start time the print carries; it shifts time_of and leaves the values
    // alone. A step of 1365 / 11025 is 0.1238 s, and since a value covers a span of 2.6 s, 20 s of
    // sound yield about (20 - 2.6) / 0.1238 = 140 values and not 161.
    const AudioPrint p = fingerprint_samples(samples, 42.0);
    EXPECT_EQ(rate, 11025);
    EXPECT_NEAR(p.step, 1365.0 / 11025.0, 1e-9);
    EXPECT_NEAR(p.span, 28666.0 / 11025.0, 1e-9);
    EXPECT_EQ(p.start, 42.0);
    EXPECT_NEAR(static_cast<double>(p.values.size()), (20.0 - p.span) / p.step, 3.0);
    EXPECT_NEAR(p.time_of(8), 42.0 + 8 * p.step, 1e-9);
}

TEST(AudioPrint, DecodedWindowsOfTheSameMusicShareTheirValues) {
    const test::DetectClips& c = test::detect_clips();
    std::atomic<bool> cancel{false};
    DetectNote why;
    // Episode 1's opening is at 0 s (AAC), episode 2's at 8 s (MP3, 6 dB quieter).
    const auto a = fingerprint_file(test::real_ffmpeg(), c.ep1, {0.0, 20.0}, cancel, why);
    // A window is a start and a length, so this one covers 5 to 30 s and holds the whole opening
    // at 8 to 26 s.
    const auto b = fingerprint_file(test::real_ffmpeg(), c.ep2, {5.0, 25.0}, cancel, why);
    ASSERT_TRUE(a && b) << detect_note_text(why).toStdString();
    EXPECT_EQ(b->start, 5.0);
    EXPECT_NEAR(static_cast<double>(a->values.size()), (20.0 - a->span) / a->step, 3.0);
    // The run must last at least 80 values, about 9.9 s, well inside the 18 s both clips share.
    // Times are compared and not indexes, because the windows start at 0 and 5 s; the tolerance of
    // 0.13 is just over one step.
    const auto run = shared_run(a->values, b->values, 80);
    ASSERT_TRUE(run.has_value());
    // The same sound: value k of a lines up with value k + 8 s of b.
    EXPECT_NEAR((b->time_of(run->b_begin) - a->time_of(run->a_begin)), 8.0, 0.13);
    EXPECT_LT(run->error, 0.15);
}

TEST(AudioPrint, UnreadableSoundAndACancelSayWhy) {
    std::atomic<bool> cancel{false};
    DetectNote why;
    QTemporaryDir dir;
    // A video without any sound stream, so the failure comes from the content and not from a
    // missing file.
    const QString silent_film = dir.filePath("no_sound.mp4");
    ASSERT_EQ(test::run_program(test::real_ffmpeg(),
                                {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                 "testsrc=s=64x36:r=5:d=1", "-c:v", "libx264", silent_film}),
              0);
    EXPECT_FALSE(fingerprint_file(test::real_ffmpeg(), silent_film, {0.0, 1.0}, cancel, why));
    EXPECT_TRUE(detect_note_text(why).startsWith(QStringLiteral("无法读取声音：")))
        << detect_note_text(why).toStdString();

    int started = 0;
    // Counts each process that is requested. The lambda refers to the local counter, so it must
    // not stay installed after this test.
    const auto previous = platform::set_child_process_factory([&] {
        ++started;
        return std::make_unique<QProcess>();
    });
    // Set before the call: a cancel that is already there has to stop the work before ffmpeg is
    // launched, hence the expected count of 0.
    cancel.store(true);
    EXPECT_FALSE(
        fingerprint_file(test::real_ffmpeg(), test::detect_clips().ep1, {0.0, 20.0}, cancel, why));
    // Put back ahead of the checks, so that a failing one cannot leave the counting factory in
    // place.
    platform::set_child_process_factory(previous);
    EXPECT_EQ(detect_note_text(why), QStringLiteral("已取消"));
    EXPECT_EQ(started, 0);
}

TEST(AudioPrint, TheCacheKnowsAFileUntilItChanges) {
    clear_print_cache();
    QTemporaryDir dir;
    const QString path = dir.filePath("a.mp4");
    // Works on a copy, since the file's time is changed below and the clip is shared with other
    // tests.
    ASSERT_TRUE(QFile::copy(test::detect_clips().ep1, path));
    const PrintWindow w{0.0, 30.0};
    AudioPrint p;
    p.values = {1, 2, 3};
    p.step = 0.1;
    keep_print(path, w, p);
    ASSERT_TRUE(cached_print(path, w).has_value());
    EXPECT_EQ(*cached_print(path, w), p);
    EXPECT_FALSE(cached_print(path, {0.0, 31.0}).has_value());  // another window
    QFile f(path);
    // ReadWrite keeps the content, whereas WriteOnly alone would empty the file. Size and bytes
    // stay the same, so the modification time alone must make the entry stale.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                              QFileDevice::FileModificationTime));
    f.close();
    EXPECT_FALSE(cached_print(path, w).has_value());
    EXPECT_FALSE(cached_print(dir.filePath("gone.mp4"), w).has_value());
}

TEST(AudioPrint, TheCacheFolderKeepsPrintsForTheNextRun) {
    clear_print_cache();
    QTemporaryDir dir;
    const QString path = dir.filePath("a.mp4");
    ASSERT_TRUE(QFile::copy(test::detect_clips().ep1, path));
    const QString folder = dir.filePath("prints");
    set_print_cache_folder(folder);
    const PrintWindow w{0.0, 30.0};
    AudioPrint p;
    // Includes the largest and the smallest 32-bit value, to catch a sign or width error on the
    // way to disk and back.
    p.values = {7, 0xFFFFFFFFu, 0};
    p.start = 0.0;
    p.step = 0.1238;
    p.span = 2.6;
    keep_print(path, w, p);
    // Empties only the memory; the folder stays, so the next lookup has to read the file.
    clear_print_cache();  // a new run of the program
    const auto back = cached_print(path, w);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, p);

    // A damaged file is ignored, not trusted.
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile damaged(QDir(folder).filePath(files[0]));
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    // The header takes 36 bytes, so 20 bytes end in the middle of it.
    ASSERT_TRUE(damaged.resize(20));
    damaged.close();
    // Without this the lookup would be answered from memory and never meet the damaged file.
    clear_print_cache();
    EXPECT_FALSE(cached_print(path, w).has_value());

    // Pruning removes what was written too long ago and keeps the rest.
    keep_print(path, {0.0, 40.0}, p);
    // The file name depends on the window: the 40 s print gets a file of its own beside the
    // damaged one.
    ASSERT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    // files was listed before the second print was written, so files[0] is still the damaged file.
    QFile old(QDir(folder).filePath(files[0]));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTimeUtc().addDays(-61),
                                QFileDevice::FileModificationTime));
    old.close();
    prune_print_cache_folder();
    EXPECT_FALSE(QFile::exists(old.fileName()));
    // Forces the lookup to read the folder, which proves that the recent file itself has survived.
    clear_print_cache();
    EXPECT_TRUE(cached_print(path, {0.0, 40.0}).has_value()) << "the recent file stays";

    set_print_cache_folder(QString());
    keep_print(path, {0.0, 20.0}, p);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);  // memory only again
    clear_print_cache();
}

// Writes a print file as the cache does, with `count` in its header and `values` after it.
void write_print_file(const QString& path, quint32 count, qint64 values) {
    // count and values are separate so that a header can contradict its content. The header is 4 +
    // 4 + 3 * 8 + 4 = 36 bytes and each value adds 4, so three values make a file of 48 bytes.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QDataStream out(&f);
    out << quint32{0x54565850} << quint32{1} << 0.0 << 0.1238 << 2.6 << count;
    for (qint64 i = 0; i < values; ++i) {
        out << static_cast<quint32>(i);
    }
}

TEST(AudioPrint, ACacheFileIsReadOnlyWhenItIsAPlainFileOfAPlausibleSize) {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString path = dir.filePath("a.mp4");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a file to take prints of");
    }
    const QString folder = dir.filePath("prints");
    const PrintWindow w{0.0, 30.0};
    AudioPrint p;
    p.values = {7, 8, 9};
    p.step = 0.1238;
    p.span = 2.6;
    struct Case {
        const char* what;
        std::function<void(const QString& file)> put;
    };
    // The million values agree with their header, so only a limit on size can refuse them. The
    // third header claims 1 GiB of values over 12 bytes of content, and the last file is just 4
    // bytes longer than it says.
    const Case cases[] = {
        {"a link to a print file elsewhere",
         [&](const QString& file) {
             // The moved print stays intact, so being a link is the only reason left for refusing
             // it.
             const QString moved = elsewhere.filePath("moved.print");
             QFile::remove(moved);
             ASSERT_TRUE(QFile::rename(file, moved));
             ASSERT_TRUE(QFile::link(moved, file));
         }},
        // A window is at most 10 minutes, ~4,800 values: a million is no print of ours, and
        // reading it would allocate whatever the file asks for.
        {"a file holding a million values",
         [](const QString& file) { write_print_file(file, 1u << 20, 1 << 20); }},
        {"a header claiming 2^28 values",
         [](const QString& file) { write_print_file(file, 1u << 28, 3); }},
        {"a header claiming fewer values than the file holds",
         [](const QString& file) { write_print_file(file, 3, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_print_cache();
        set_print_cache_folder(folder);
        keep_print(path, w, p);
        const QStringList files = QDir(folder).entryList({"*.print"}, QDir::Files | QDir::System);
        ASSERT_EQ(files.size(), 1);
        const QString file = QDir(folder).filePath(files[0]);
        clear_print_cache();
        // Shows that the untouched file is found; otherwise the miss after put could have some
        // other cause and the case would prove nothing.
        ASSERT_EQ(cached_print(path, w), p) << "the file as written is read back";
        clear_print_cache();
        c.put(file);
        EXPECT_FALSE(cached_print(path, w).has_value());
        // For the link this removes the link and not its target. The next round then finds an
        // empty folder, as the count of one file requires.
        QFile::remove(file);
    }
    // The folder is deleted together with dir when the test ends, so the cache must let go of it
    // first.
    set_print_cache_folder(QString());
    clear_print_cache();
}

}  // namespace
}  // namespace torvix
