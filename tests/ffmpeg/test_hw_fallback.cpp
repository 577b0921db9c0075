// The hardware fallback chain of the encode runner. ffmpeg here is fake_hw_ffmpeg
// (ffmpeg_standin.cpp), a scripted stand-in: its chosen encoders pass the encoder test, every
// command that uses a hardware feature fails, and everything else runs on the real ffmpeg.
#include "core/settings_store.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/hw_select.h"
#include "ffmpeg/media_fixture.h"
#include "support/failure_words.h"
#include "support/options_doc.h"
#include "support/temp_app.h"
#include "table/log_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace torvix {
namespace {

using test::ScopedEnv;

// The tests compare these texts whole with what the runner logs, so a change of wording or
// punctuation in the runner has to be repeated here.
const QString ZERO_COPY = QStringLiteral("显存直通解码（zero-copy）失败，已改用标准硬解重跑");
const QString GPU_SCALE = QStringLiteral("GPU 缩放失败，已改用 CPU 缩放重跑");
// The argument is the decoder's ffmpeg name, such as h264_cuvid, not the codec name of the source.
QString decoder_line(const char* d) {
    return QStringLiteral("硬件解码（%1）失败，已改用软解重跑").arg(d);
}
QString encoder_line(const char* e) {
    return QStringLiteral("硬件编码（%1）失败，已自动回退 CPU 编码重跑").arg(e);
}

// Fixture that runs whole encodes and records what the runner logged, what progress it reported
// and which ffmpeg commands it started.
class FallbackTest : public ::testing::Test {
protected:
    // What failed is remembered for the whole process, not per encode. Without a reset on both
    // sides, an encoder blacklisted in one test would be skipped in the next.
    void SetUp() override { reset_hw_state(); }
    void TearDown() override { reset_hw_state(); }

    struct Run {
        EncodeResult result;
        QStringList log;
        QList<double> progress;
    };
    Run encode(const char* patch, const QString& out_name) {
        Run run;
        // The JSON patch is merged over the default settings, so a test names only the keys it
        // changes.
        const BatchOptions s = options_from(deep_merge(default_settings(), Settings::parse(patch)));
        run.result = run_encode({.input_path = test::clips().clip,
                                 .output_path = QDir(dir_.path()).filePath(out_name),
                                 .options = s,
                                 .duration = 2.0,
                                 .progress = [&](double f) { run.progress << f; },
                                 .log = [&](const LogEntry& e) { run.log << log_entry_text(e); },
                                 .ffmpeg = test::fake_hw_ffmpeg(),
                                 .vcodec = "h264",
                                 .pix_fmt = "yuv420p"});
        return run;
    }
    // The runner's own lines, without the stand-in's refusals.
    static QStringList fallback_lines(const QStringList& log) {
        // Order is kept, because the tests check the sequence of fallbacks as well as their
        // presence.
        QStringList out;
        for (const QString& l : log) {
            if (!l.startsWith("fake_hw_ffmpeg:")) {
                out << l;
            }
        }
        return out;
    }
    // Gives one entry per logged ffmpeg command. A log that can't be opened counts as no calls,
    // which is also the state right after clear_calls().
    QStringList calls() const {
        QFile f(calls_path_);
        return f.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                   : QStringList();
    }
    void clear_calls() const { QFile::remove(calls_path_); }

    // The order of these members matters: calls_path_ is built from dir_, and log_ from
    // calls_path_. Destruction runs the other way, so the directory goes last.
    QTemporaryDir dir_;
    QString calls_path_ = QDir(dir_.path()).filePath("calls.log");
    ScopedEnv log_{"FAKE_HW_LOG", calls_path_.toUtf8()};
    ScopedEnv real_{"REAL_FFMPEG", test::real_ffmpeg().toUtf8()};
};

TEST_F(FallbackTest, ZeroCopyChainEndsOnTheProcessorAndLaterFilesSkipWhatFailed) {
    // Two encoders pass the probe but fail in real use, so the chain has to step from one vendor
    // to the next before it reaches the processor.
    ScopedEnv pass("FAKE_HW_PASS", "h264_nvenc h264_qsv");
    const Run first = encode(R"({"gpu_enabled":true})", "a.mp4");
    ASSERT_TRUE(first.result.ok) << test::error_of(first.result).value_or("").toStdString();
    // With h264_nvenc the runner gives up zero-copy, then the hardware decoder, then the encoder
    // itself. h264_qsv has no decoder step to lose and so adds a single line.
    EXPECT_EQ(fallback_lines(first.log),
              QStringList({ZERO_COPY, decoder_line("h264_cuvid"), encoder_line("h264_nvenc"),
                           encoder_line("h264_qsv")}));
    // Each fallback line follows the refusal that caused it.
    ASSERT_EQ(first.log.size(), 8);
    // Four failed attempts leave four pairs: the refusal at the even index and the runner's
    // fallback line at the odd one after it.
    for (int i = 0; i < 8; i += 2) {
        EXPECT_TRUE(first.log[i].startsWith("fake_hw_ffmpeg: hardware feature refused"));
    }
    EXPECT_EQ(test::ffprobe(QDir(dir_.path()).filePath("a.mp4")).first("video")->codec, "h264");
    // Only the processor run reported progress up to the end.
    ASSERT_FALSE(first.progress.isEmpty());
    // The list gathers reports from the whole chain, so its last entry shows how far the final
    // attempt came.
    EXPECT_GT(first.progress.last(), 0.9);

    // Only what was tried and refused is marked. No scaling was asked for, so hwscale_bad stays
    // false. Here probed is true while hw is empty: the search is finished and found nothing
    // usable, which is why the next file does not search again.
    const HwStateSnapshot st = hw_state();
    EXPECT_TRUE(st.zo_bad);
    EXPECT_FALSE(st.hwscale_bad);
    EXPECT_EQ(st.bad_decoders, QSet<QString>({"h264_cuvid"}));
    EXPECT_EQ(st.blacklist, QSet<QString>({"h264_nvenc", "h264_qsv"}));
    EXPECT_TRUE(st.probed);
    EXPECT_EQ(st.hw, std::nullopt);

    // The next file goes straight to the processor: no probe, no hardware option, no fallback.
    clear_calls();
    const Run second = encode(R"({"gpu_enabled":true})", "b.mp4");
    ASSERT_TRUE(second.result.ok);
    EXPECT_TRUE(second.log.isEmpty()) << second.log.join('\n').toStdString();
    // The log was cleared before this encode, so the one call is the encode itself.
    ASSERT_EQ(calls().size(), 1);
    EXPECT_TRUE(calls().first().contains("-c:v libx264"));
    EXPECT_FALSE(calls().first().contains("-hwaccel"));
}

TEST_F(FallbackTest, ProbeCallsBetweenEncodesFollowTheBlacklist) {
    ScopedEnv pass("FAKE_HW_PASS", "h264_nvenc h264_qsv");
    encode(R"({"gpu_enabled":true})", "a.mp4");
    // Reduces each command to its kind and encoder. The three h264_nvenc encodes are the zero-copy
    // attempt, the one with plain hardware decoding and the one with software decoding; a single
    // h264_qsv attempt follows, and then the processor run.
    QStringList seen;
    for (const QString& c : calls()) {
        if (c.contains("color=c=black")) {
            // A probe is recognised by its generated black picture. The encoder is the word after
            // the first "-c:v ".
            seen << "probe " + c.section("-c:v ", 1).section(' ', 0, 0);
        } else {
            // Index -1 takes the text after the last "-c:v ", so an earlier one that selects a
            // decoder is not mistaken for the encoder.
            seen << "encode " + c.section("-c:v ", -1).section(' ', 0, 0);
        }
    }
    // After h264_nvenc is blacklisted the probe starts again at h264_qsv, then h264_amf.
    EXPECT_EQ(seen, QStringList({"probe h264_nvenc", "encode h264_nvenc", "encode h264_nvenc",
                                 "encode h264_nvenc", "probe h264_qsv", "encode h264_qsv",
                                 "probe h264_amf", "encode libx264"}));
}

TEST_F(FallbackTest, GpuScalingChainKeepsThe720pBox) {
    ScopedEnv pass("FAKE_HW_PASS", "h264_nvenc");
    const Run run =
        encode(R"({"gpu_enabled":true,"resolution":{"enabled":true,"value":"R720"}})", "c.mp4");
    ASSERT_TRUE(run.result.ok) << test::error_of(run.result).value_or("").toStdString();
    // A 720p box asks for GPU scaling in place of zero-copy, so the first step down is the scaler.
    // The decoder and encoder steps then follow as in the zero-copy chain.
    EXPECT_EQ(fallback_lines(run.log),
              QStringList({GPU_SCALE, decoder_line("h264_cuvid"), encoder_line("h264_nvenc")}));
    const auto v = test::ffprobe(QDir(dir_.path()).filePath("c.mp4")).first("video");
    ASSERT_TRUE(v.has_value());
    // The software chain keeps the box's rule: a 320x240 picture fits 720p and is not enlarged.
    EXPECT_EQ(v->width, 320);
    EXPECT_EQ(v->height, 240);
    // Zero-copy was not attempted here and must stay available to later files that need no
    // scaling.
    EXPECT_TRUE(hw_state().hwscale_bad);
    EXPECT_FALSE(hw_state().zo_bad);
}

TEST_F(FallbackTest, AmdHevcFallsBackToLibx265) {
    ScopedEnv pass("FAKE_HW_PASS", "h264_amf");
    const Run run = encode(R"({"gpu_enabled":true,"preset":"hevc"})", "d.mp4");
    ASSERT_TRUE(run.result.ok) << test::error_of(run.result).value_or("").toStdString();
    // The filter word occurs in both the decoder and the encoder messages, so a single match also
    // shows that no hardware decoder was given up.
    EXPECT_EQ(fallback_lines(run.log).filter("硬件"), QStringList({encoder_line("h264_amf")}));
    // The probe tests h264_amf, and the HEVC encode then uses its sibling hevc_amf. One call means
    // one attempt without a retry, while the log still names the probed h264_amf.
    EXPECT_TRUE(calls().filter("hevc_amf").size() == 1);
    EXPECT_EQ(test::ffprobe(QDir(dir_.path()).filePath("d.mp4")).first("video")->codec, "hevc");
}

// The AV1 preset goes the same way down its own listed encoders, in every container that holds
// AV1, and ends on SVT-AV1; the H.264 hardware is neither probed nor blamed.
TEST_F(FallbackTest, Av1ChainEndsOnSvtAv1) {
    // h264_nvenc would pass too, so its absence from the calls below shows that the AV1 search
    // leaves it alone. av1_qsv is listed but not passing, so it is probed and rejected.
    ScopedEnv pass("FAKE_HW_PASS", "h264_nvenc av1_nvenc av1_amf");
    ScopedEnv listed("FAKE_HW_LISTED", "h264_nvenc av1_nvenc av1_qsv av1_amf");
    for (const char* format : {"mp4", "webm"}) {
        // Without this reset the blacklist left by the mp4 round would send the webm round
        // straight to the processor.
        reset_hw_state();
        clear_calls();
        const QString name = QStringLiteral("g.") + QLatin1String(format);
        const QString patch =
            QStringLiteral(R"({"gpu_enabled":true,"preset":"av1","format":"%1"})").arg(format);
        const Run run = encode(patch.toUtf8().constData(), name);
        ASSERT_TRUE(run.result.ok) << test::error_of(run.result).value_or("").toStdString();
        EXPECT_EQ(fallback_lines(run.log),
                  QStringList({ZERO_COPY, decoder_line("h264_cuvid"), encoder_line("av1_nvenc"),
                               encoder_line("av1_amf")}))
            << format;
        QStringList seen;
        // The call that lists the encoders is neither a probe nor an encode and is left out of the
        // sequence.
        for (const QString& c : calls()) {
            if (c.contains("color=c=black")) {
                seen << "probe " + c.section("-c:v ", 1).section(' ', 0, 0);
            } else if (!c.contains("-encoders")) {
                seen << "encode " + c.section("-c:v ", -1).section(' ', 0, 0);
            }
        }
        // av1_qsv is probed twice because a failed probe does not blacklist it. After av1_amf
        // fails in use the search restarts, skips the two blacklisted encoders and asks av1_qsv
        // again.
        EXPECT_EQ(seen, QStringList({"probe av1_nvenc", "encode av1_nvenc", "encode av1_nvenc",
                                     "encode av1_nvenc", "probe av1_qsv", "probe av1_amf",
                                     "encode av1_amf", "probe av1_qsv", "encode libsvtav1"}))
            << format;
        EXPECT_EQ(test::ffprobe(QDir(dir_.path()).filePath(name)).first("video")->codec, "av1");
        EXPECT_EQ(hw_state().blacklist, QSet<QString>({"av1_nvenc", "av1_amf"}));
        EXPECT_FALSE(hw_state().probed);
    }
}

// A container refusing a subtitle says nothing about the hardware: the streams are dropped
// first, and each hardware feature is given up only after a refusal of its own.
TEST_F(FallbackTest, ARefusedSubtitleIsNotBlamedOnTheHardware) {
    ScopedEnv pass("FAKE_HW_PASS", "h264_nvenc");
    // Chains two scripted programs: the runner starts the one that refuses subtitles, and this
    // variable names the hardware one as the next in line.
    ScopedEnv next("NEXT_FFMPEG", test::fake_hw_ffmpeg().toUtf8());
    Run run;
    BatchOptions s;
    s.encode.gpu = true;
    run.result = run_encode({.input_path = test::clips().clip,
                             .output_path = QDir(dir_.path()).filePath("f.mp4"),
                             .options = s,
                             .duration = 2.0,
                             .log = [&](const LogEntry& e) { run.log << log_entry_text(e); },
                             .ffmpeg = test::fake_refusing_ffmpeg(),
                             .vcodec = "h264",
                             .pix_fmt = "yuv420p"});
    ASSERT_TRUE(run.result.ok) << test::error_of(run.result).value_or("").toStdString();
    // Every fallback message contains this word for a rerun, so the filter drops the refusals
    // printed by the programs themselves.
    QStringList runner;
    for (const QString& l : run.log) {
        if (l.contains("重跑")) {
            runner << l;
        }
    }
    EXPECT_EQ(runner,
              QStringList({"MP4 格式容纳不了源文件的字幕或数据流，已去掉这些流重跑", ZERO_COPY,
                           decoder_line("h264_cuvid"), encoder_line("h264_nvenc")}));
    // Starts at 1 because each check reads the line before. The two prefixes select the hardware
    // messages and leave out the MP4 one, which has a different cause.
    for (qsizetype i = 1; i < run.log.size(); ++i) {
        if (run.log[i].startsWith("硬件") || run.log[i].startsWith("显存")) {
            EXPECT_TRUE(run.log[i - 1].startsWith("fake_hw_ffmpeg: hardware feature refused"))
                << run.log[i].toStdString();
        }
    }
}

TEST_F(FallbackTest, FailureWithoutHardwareIsFinal) {
    ScopedEnv pass("FAKE_HW_PASS", "");
    Run run;
    BatchOptions s;
    s.encode.gpu = true;
    // The input itself is corrupt and no encoder passes the probe, so there is no hardware step
    // left to give up.
    run.result = run_encode({.input_path = test::clips().corrupt,
                             .output_path = QDir(dir_.path()).filePath("e.mp4"),
                             .options = s,
                             .duration = 2.0,
                             .log = [&](const LogEntry& e) { run.log << log_entry_text(e); },
                             .ffmpeg = test::fake_hw_ffmpeg()});
    EXPECT_FALSE(run.result.ok);
    // Only the first line is compared; what follows the line break is not fixed by this test.
    EXPECT_TRUE(test::error_of(run.result)->startsWith("ffmpeg 退出码 1\n"));
    EXPECT_TRUE(run.log.filter("重跑").isEmpty());
}

}  // namespace
}  // namespace torvix
