// Hardware encoder selection: quality mapping, decoder table, per-file choice, probe state.
// Encoder probes run against fake_hw_ffmpeg (ffmpeg_standin.cpp), a scripted stand-in whose chosen
// encoders pass the three-frame test (this machine has no working hardware encoder).
#include "core/settings_store.h"
#include "ffmpeg/hw_select.h"
#include "ffmpeg/media_fixture.h"
#include "support/options_doc.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

namespace torvix {
namespace {

using test::ScopedEnv;

// The expected number is the CRF plus 6, held within 0..51: 28 gives 34, 50 gives 56 and is cut to
// 51, and -10 gives -4 and is raised to 0.
TEST(HwVideoArgs, QualityIsCrfPlusSixClamped) {
    struct Case {
        const char* hw;
        int crf;
        QStringList args;
    };
    // Each family has its own option for the same number: -cq for nvenc, -global_quality for qsv,
    // and -qp_i with -qp_p for amf. The av1_amf rows multiply the clamped value by 5, so 28
    // becomes 34 and then 170, while 60 becomes 66, is cut to 51 and ends at 255. Near the integer
    // limit, a plain int addition of 6 would overflow before any clamp could help.
    const Case cases[] = {
        {"h264_nvenc", 28, {"-preset", "p4", "-rc", "vbr", "-cq", "34"}},
        {"hevc_nvenc", 50, {"-preset", "p4", "-rc", "vbr", "-cq", "51"}},
        {"h264_nvenc", -10, {"-preset", "p4", "-rc", "vbr", "-cq", "0"}},
        {"h264_qsv", 23, {"-preset", "medium", "-global_quality", "29"}},
        {"h264_amf", 28, {"-quality", "balanced", "-rc", "cqp", "-qp_i", "34", "-qp_p", "34"}},
        {"h264_vaapi", 20, {"-preset", "p4", "-rc", "vbr", "-cq", "26"}},  // unknown family
        // A hand-edited CRF at the integer limit is the worst quality, never wrapped to the best.
        {"h264_nvenc", 2147483647, {"-preset", "p4", "-rc", "vbr", "-cq", "51"}},
        {"h264_qsv", 2147483646, {"-preset", "medium", "-global_quality", "51"}},
        {"av1_nvenc", 28, {"-preset", "p4", "-rc", "vbr", "-cq", "34"}},
        {"av1_qsv", 28, {"-preset", "medium", "-global_quality", "34"}},
        // AMF's AV1 quantiser runs over 0..255.
        {"av1_amf", 28, {"-quality", "balanced", "-rc", "cqp", "-qp_i", "170", "-qp_p", "170"}},
        {"av1_amf", 60, {"-quality", "balanced", "-rc", "cqp", "-qp_i", "255", "-qp_p", "255"}},
    };
    for (const Case& c : cases) {
        // The encoder and CRF are printed on failure, since several rows share an encoder.
        EXPECT_EQ(hw_video_args(c.hw, c.crf), c.args) << c.hw << " " << c.crf;
    }
}

TEST(HwNames, FamilyAndHevcSibling) {
    EXPECT_EQ(hw_family("h264_nvenc"), "nvenc");
    EXPECT_EQ(hw_family("hevc_nvenc"), "nvenc");
    // A name without an underscore is its own family.
    EXPECT_EQ(hw_family("nvenc"), "nvenc");
    EXPECT_EQ(hevc_sibling("h264_qsv"), "hevc_qsv");
    EXPECT_EQ(hevc_sibling("h264_amf"), "hevc_amf");
    // The order counts as well as the content: probing goes through the candidates from first to
    // last and stops at the first that passes.
    EXPECT_EQ(hw_candidates(), QStringList({"h264_nvenc", "h264_qsv", "h264_amf"}));
    EXPECT_EQ(av1_hw_candidates(), QStringList({"av1_nvenc", "av1_qsv", "av1_amf"}));
}

TEST(HwNames, ListedEncodersAreTheTableRowsAfterTheLegend) {
    // The sample puts the awkward parts together: legend rows shaped like encoder rows, the dashed
    // line that ends them, one row with a Windows line ending, and an audio encoder.
    const QString listing = QStringLiteral(
        "Encoders:\n"
        " V..... = Video\n"
        " A..... = Audio\n"
        " ------\n"
        " V....D libx264              libx264 H.264 / AVC / MPEG-4 AVC (codec h264)\n"
        " V....D av1_nvenc            NVIDIA NVENC av1 encoder (codec av1)\r\n"
        " A....D aac                  AAC (Advanced Audio Coding)\n");
    // The name is the second column. Audio encoders are kept too, so a caller looking for video
    // encoders must select by name.
    EXPECT_EQ(listed_encoders(listing), QStringList({"libx264", "av1_nvenc", "aac"}));
    EXPECT_EQ(listed_encoders(QString()), QStringList());
    // The real listing: every encoder the tests use is in it, and no legend word.
    const QStringList real = [] {
        QProcess p;
        p.start(test::real_ffmpeg(), {"-hide_banner", "-encoders"});
        // The result of the wait is not checked. If ffmpeg does not start or is too slow, the
        // listing is empty or cut short and the name checks below report it.
        p.waitForFinished(60000);
        return listed_encoders(QString::fromUtf8(p.readAllStandardOutput()));
    }();
    for (const char* name : {"libx264", "libx265", "libsvtav1", "libvpx-vp9", "aac", "libopus"}) {
        EXPECT_TRUE(real.contains(QLatin1String(name))) << name;
    }
    // In a legend row such as " V..... = Video" the second column is the equals sign, so finding
    // it among the names would mean the legend was read as encoders.
    EXPECT_FALSE(real.contains(QStringLiteral("=")));
}

TEST(HwDecoder, TableLookupTrimmedAndCaseless) {
    // Lookups leave out decoders marked as failed, so a mark left by an earlier test would turn a
    // row below into "none".
    reset_hw_state();
    // Several codec names can lead to one decoder, as h264 and avc1 do. The "AVC1 " row covers
    // upper case and the trailing space together.
    const std::pair<const char*, const char*> rows[] = {
        {"h264", "h264_cuvid"},        {"AVC1 ", "h264_cuvid"},  {"hevc", "hevc_cuvid"},
        {"h265", "hevc_cuvid"},        {"vp9", "vp9_cuvid"},     {"vp8", "vp8_cuvid"},
        {"av1", "av1_cuvid"},          {"mpeg4", "mpeg4_cuvid"}, {"mpeg2video", "mpeg2_cuvid"},
        {"mpeg1video", "mpeg1_cuvid"}, {"vc1", "vc1_cuvid"},     {"mjpeg", "mjpeg_cuvid"},
    };
    for (const auto& [codec, decoder] : rows) {
        EXPECT_EQ(probe_hw_decoder(codec), std::optional<QString>(decoder)) << codec;
    }
    // A codec outside the table gives no decoder at all, not a guessed name.
    EXPECT_EQ(probe_hw_decoder("prores"), std::nullopt);
    EXPECT_EQ(probe_hw_decoder(""), std::nullopt);
    // The mark is set by decoder name, while the lookup goes by codec name. Only the failed
    // decoder disappears; hevc still gets its own.
    mark_decoder_failed("h264_cuvid");
    EXPECT_EQ(probe_hw_decoder("h264"), std::nullopt);
    EXPECT_EQ(probe_hw_decoder("hevc"), std::optional<QString>("hevc_cuvid"));
    // This test has no fixture to clean up after it, so the failure mark must be removed by hand.
    reset_hw_state();
}

TEST(HwPix, EightBitFormats) {
    EXPECT_TRUE(is_8bit_pix("yuv420p"));
    EXPECT_TRUE(is_8bit_pix(" YUVJ420P "));
    EXPECT_TRUE(is_8bit_pix("nv12"));
    EXPECT_FALSE(is_8bit_pix("p010le"));
    // This ten-bit name begins with the eight-bit name yuv420p, so comparing only the beginning
    // would accept it wrongly.
    EXPECT_FALSE(is_8bit_pix("yuv420p10le"));
    // An unknown format does not count as eight-bit.
    EXPECT_FALSE(is_8bit_pix(""));
}

// Points the probe at the stand-in with a log of its calls.
class HwChoiceTest : public ::testing::Test {
protected:
    // Probe answers and failure marks outlive a test, so both ends reset them. Otherwise a cached
    // answer would make the call counts below depend on test order.
    void SetUp() override { reset_hw_state(); }
    void TearDown() override { reset_hw_state(); }

    // A missing log means that no child has written to it yet.
    // ChoiceDuringARunningProbeDoesNotWait relies on this when it polls for the start of the
    // probe.
    QStringList calls() const {
        QFile f(log_path());
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // Lists the tested encoders in call order, with repeats kept, so that a test can see both
    // skipped and repeated probes. Commands without the black test picture, such as the encoder
    // listing, are ignored.
    QStringList probed_encoders() const {
        QStringList out;
        for (const QString& c : calls()) {
            if (c.contains("color=c=black:s=256x256:d=0.3")) {
                out << c.section("-c:v ", 1).section(' ', 0, 0);
            }
        }
        return out;
    }
    QString log_path() const { return dir_.filePath("calls.log"); }
    BatchOptions settings(const char* patch) const {
        return options_from(deep_merge(default_settings(), Settings::parse(patch)));
    }

    // Must stay ahead of log_, whose initialiser asks this directory for the path.
    QTemporaryDir dir_;
    ScopedEnv log_{"FAKE_HW_LOG", dir_.filePath("calls.log").toUtf8()};
};

TEST_F(HwChoiceTest, ProbeArgumentsAndCaching) {
    ScopedEnv pass("FAKE_HW_PASS", "h264_qsv");
    EXPECT_EQ(probe_hw_encoder(test::fake_hw_ffmpeg()), std::optional<QString>("h264_qsv"));
    // Two calls: h264_nvenc is refused and h264_qsv passes, which ends the search before h264_amf.
    ASSERT_EQ(calls().size(), 2);
    EXPECT_EQ(calls().first(),
              "-y -hide_banner -loglevel error -f lavfi -i color=c=black:s=256x256:d=0.3 "
              "-frames:v 3 -c:v h264_nvenc -f null -");
    // The second call answers from the cache without a child.
    EXPECT_EQ(probe_hw_encoder(test::fake_hw_ffmpeg()), std::optional<QString>("h264_qsv"));
    EXPECT_EQ(calls().size(), 2);
}

TEST_F(HwChoiceTest, OnlyQsvPassesGivesIntelEncodingWithProcessorDecoding) {
    ScopedEnv pass("FAKE_HW_PASS", "h264_qsv");
    const HwChoice c =
        choose_hw(settings(R"({"gpu_enabled":true})"), test::fake_hw_ffmpeg(), "h264", "yuv420p");
    EXPECT_EQ(c.hw, std::optional<QString>("h264_qsv"));
    // The source is H.264, for which the table has h264_cuvid, but that decoder is not paired with
    // an Intel encoder. Zero-copy and GPU scaling are off along with it.
    EXPECT_EQ(c.hwdec, std::nullopt);
    EXPECT_FALSE(c.zerocopy);
    EXPECT_FALSE(c.hwscale);
    EXPECT_EQ(probed_encoders(), QStringList({"h264_nvenc", "h264_qsv"}));
}

// AV1 has a probe of its own, over the candidates the ffmpeg lists: a card that encodes H.264
// need not encode AV1, and an unlisted encoder is not even tried.
TEST_F(HwChoiceTest, Av1ProbesOnlyTheListedAv1Encoders) {
    // av1_amf would pass but is not listed, and av1_nvenc is listed but does not pass, so av1_qsv
    // is the only possible answer.
    ScopedEnv pass("FAKE_HW_PASS", "h264_nvenc av1_qsv av1_amf");
    ScopedEnv listed("FAKE_HW_LISTED", "h264_nvenc av1_nvenc av1_qsv");
    const BatchOptions av1 = settings(R"({"gpu_enabled":true,"preset":"av1"})");
    const HwChoice c = choose_hw(av1, test::fake_hw_ffmpeg(), "h264", "yuv420p");
    EXPECT_EQ(c.hw, std::optional<QString>("av1_qsv"));
    EXPECT_EQ(c.hwdec, std::nullopt);  // Intel encoders decode on the processor
    EXPECT_EQ(probed_encoders(), QStringList({"av1_nvenc", "av1_qsv"}));
    // The listing is requested once, ahead of the two probes, and is not repeated for each
    // candidate.
    EXPECT_EQ(calls().filter("-encoders").size(), 1);
    EXPECT_TRUE(hw_state().av1_probed);
    EXPECT_FALSE(hw_state().probed) << "the H.264 probe is not touched";
    // Cached: the next file asks nothing.
    EXPECT_EQ(choose_hw(av1, test::fake_hw_ffmpeg(), "h264", "yuv420p").hw, c.hw);
    // Still the two probes from the first choice, so the repeated question started no child.
    EXPECT_EQ(probed_encoders().size(), 2);
    // The H.264 presets keep their own probe and its answer.
    EXPECT_EQ(
        choose_hw(settings(R"({"gpu_enabled":true})"), test::fake_hw_ffmpeg(), "h264", "yuv420p")
            .hw,
        std::optional<QString>("h264_nvenc"));
    // A failed AV1 encoder sends the AV1 probe on to the next listed one; none is left here.
    mark_encoder_failed("av1_qsv");
    // Only the AV1 answer is dropped. The H.264 encoder found in between stays cached, as the next
    // check shows.
    EXPECT_FALSE(hw_state().av1_probed);
    EXPECT_EQ(hw_state().hw, std::optional<QString>("h264_nvenc"));
    EXPECT_EQ(choose_hw(av1, test::fake_hw_ffmpeg(), "h264", "yuv420p").hw, std::nullopt);
    // The first three entries are av1_nvenc, av1_qsv and the H.264 probe of h264_nvenc. The fourth
    // belongs to the new search, which tries av1_nvenc again, since it failed only a probe, and
    // skips the blacklisted av1_qsv.
    EXPECT_EQ(probed_encoders().mid(3), QStringList({"av1_nvenc"}));
}

TEST_F(HwChoiceTest, Av1WithoutListedEncodersTestsNothing) {
    ScopedEnv pass("FAKE_HW_PASS", "h264_nvenc");
    ScopedEnv listed("FAKE_HW_LISTED", "h264_nvenc");
    for (const char* format : {"mp4", "webm"}) {
        reset_hw_state();
        // The log is cleared with the state, so the single call counted below belongs to this
        // container alone.
        QFile::remove(log_path());
        const QString patch =
            QStringLiteral(R"({"gpu_enabled":true,"preset":"av1","format":"%1"})").arg(format);
        const HwChoice c = choose_hw(settings(patch.toUtf8().constData()), test::fake_hw_ffmpeg(),
                                     "h264", "yuv420p");
        // The working H.264 encoder is not taken as a substitute, because it can't produce AV1.
        EXPECT_EQ(c.hw, std::nullopt) << format;
        EXPECT_EQ(probed_encoders(), QStringList()) << format;
        EXPECT_EQ(calls().size(), 1) << "the listing only, " << format;
    }
}

TEST_F(HwChoiceTest, NothingPassesGivesProcessor) {
    ScopedEnv pass("FAKE_HW_PASS", "");
    const HwChoice c =
        choose_hw(settings(R"({"gpu_enabled":true})"), test::fake_hw_ffmpeg(), "h264", "yuv420p");
    EXPECT_EQ(c.hw, std::nullopt);
    EXPECT_EQ(probed_encoders(), hw_candidates());
    // A search without a result still counts as done, so later files do not repeat three failing
    // probes.
    EXPECT_TRUE(hw_state().probed);
}

TEST_F(HwChoiceTest, NvencChoicesFollowSourceAndSettings) {
    ScopedEnv pass("FAKE_HW_PASS", "h264_nvenc");
    // One source and settings combination with the decoder and the two GPU flags it should lead
    // to. The encoder is the same in all rows and is checked in the loop.
    struct Case {
        const char* name;
        const char* patch;
        const char* vcodec;
        const char* pix_fmt;
        std::optional<QString> hwdec;
        bool zerocopy;
        bool hwscale;
    };
    // Zero-copy needs a hardware decoder, an eight-bit format and no scaling. A ten-bit source
    // loses only zero-copy and keeps its decoder. The R720 box moves scaling to the GPU instead,
    // and a custom width turns both flags off. No row has both flags set.
    const Case cases[] = {
        {"zero_copy", R"({"gpu_enabled":true})", "h264", "yuv420p", "h264_cuvid", true, false},
        {"yuvj_allows_zero_copy", R"({"gpu_enabled":true})", "mjpeg", "yuvj420p", "mjpeg_cuvid",
         true, false},
        {"ten_bit_no_zero_copy", R"({"gpu_enabled":true})", "hevc", "p010le", "hevc_cuvid", false,
         false},
        {"box_scales_on_gpu",
         R"({"gpu_enabled":true,"resolution":{"enabled":true,"value":"R720"}})", "h264", "yuv420p",
         "h264_cuvid", false, true},
        // Nothing is scaled, so the frames may stay in GPU memory.
        {"resize_on_with_original_keeps_zero_copy",
         R"({"gpu_enabled":true,"resolution":{"enabled":true,"value":"Original"}})", "h264",
         "yuv420p", "h264_cuvid", true, false},
        {"custom_width_scales_on_cpu",
         R"({"gpu_enabled":true,"resolution":{"enabled":true,"value":"CustomW"}})", "h264",
         "yuv420p", "h264_cuvid", false, false},
        {"unknown_codec", R"({"gpu_enabled":true})", "prores", "yuv420p", std::nullopt, false,
         false},
        {"empty_codec", R"({"gpu_enabled":true})", "", "", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        const HwChoice got =
            choose_hw(settings(c.patch), test::fake_hw_ffmpeg(), c.vcodec, c.pix_fmt);
        EXPECT_EQ(got.hw, std::optional<QString>("h264_nvenc")) << c.name;
        EXPECT_EQ(got.hwdec, c.hwdec) << c.name;
        EXPECT_EQ(got.zerocopy, c.zerocopy) << c.name;
        EXPECT_EQ(got.hwscale, c.hwscale) << c.name;
    }
    // The same settings gave true in the zero_copy and box_scales_on_gpu rows, so the failure
    // marks alone cause the change.
    mark_zerocopy_failed();
    mark_hwscale_failed();
    EXPECT_FALSE(
        choose_hw(settings(R"({"gpu_enabled":true})"), test::fake_hw_ffmpeg(), "h264", "yuv420p")
            .zerocopy);
    EXPECT_FALSE(choose_hw(settings(R"({"gpu_enabled":true,"resolution":{"enabled":true,
                                         "value":"R720"}})"),
                           test::fake_hw_ffmpeg(), "h264", "yuv420p")
                     .hwscale);
    EXPECT_EQ(probed_encoders().size(), 1);  // one probe for all of these choices
}

TEST_F(HwChoiceTest, NoAccelerationOrWebmNeverProbes) {
    ScopedEnv pass("FAKE_HW_PASS", "h264_nvenc");
    EXPECT_EQ(choose_hw(settings("{}"), test::fake_hw_ffmpeg(), "h264", "yuv420p").hw,
              std::nullopt);
    // WebM is given in upper case here. With the default preset it rules out hardware before any
    // probe, unlike the AV1 preset, which does ask for the encoder listing in WebM.
    EXPECT_EQ(choose_hw(settings(R"({"gpu_enabled":true,"format":"WEBM"})"), test::fake_hw_ffmpeg(),
                        "h264", "yuv420p")
                  .hw,
              std::nullopt);
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_FALSE(hw_state().probed);
}

TEST_F(HwChoiceTest, BlacklistedEncoderIsNotProbedAgain) {
    ScopedEnv pass("FAKE_HW_PASS", "h264_nvenc h264_qsv");
    EXPECT_EQ(probe_hw_encoder(test::fake_hw_ffmpeg()), std::optional<QString>("h264_nvenc"));
    mark_encoder_failed("h264_nvenc");
    // Blacklisting the encoder in use reopens the search, so the next probe call looks for a
    // successor.
    EXPECT_FALSE(hw_state().probed);
    EXPECT_EQ(probe_hw_encoder(test::fake_hw_ffmpeg()), std::optional<QString>("h264_qsv"));
    // A second report of the same failure does not throw away the successor.
    mark_encoder_failed("h264_nvenc");
    // The name reported again is no longer the current one, so the cached h264_qsv stays.
    EXPECT_EQ(hw_state().hw, std::optional<QString>("h264_qsv"));
    mark_encoder_failed("h264_qsv");
    EXPECT_EQ(probe_hw_encoder(test::fake_hw_ffmpeg()), std::nullopt);
    // Each candidate was tested once over three searches, since each new search skipped what was
    // already blacklisted.
    EXPECT_EQ(probed_encoders(), QStringList({"h264_nvenc", "h264_qsv", "h264_amf"}));
}

TEST_F(HwChoiceTest, ChoiceDuringARunningProbeDoesNotWait) {
    ScopedEnv pass("FAKE_HW_PASS", "h264_nvenc");
    // Keeps the probe child running long enough for the main thread to ask its own question
    // meanwhile.
    ScopedEnv slow("FAKE_HW_PROBE_SLEEP", "2");
    // Read here while the other thread may be writing it, so it has to be atomic. The plain
    // variable first is read only after join().
    std::atomic_bool first_done{false};
    std::optional<QString> first;
    std::thread prober([&] {
        first = probe_hw_encoder(test::fake_hw_ffmpeg());
        first_done = true;
    });
    // Wait (bounded) until the probe child has started.
    for (int i = 0; i < 500 && calls().isEmpty(); ++i) {
        // 500 rounds of 10 ms give the child about five seconds to appear in the log.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(calls().isEmpty());
    // The lock is free while the child runs: this answers "none" before the probe ends.
    EXPECT_EQ(probe_hw_encoder(test::fake_hw_ffmpeg()), std::nullopt);
    // Shows that the answer above came during the probe and not after it had finished.
    EXPECT_FALSE(first_done.load());
    prober.join();
    EXPECT_EQ(first, std::optional<QString>("h264_nvenc"));
    // The "none" given during the probe was not stored as the result; once the probe has ended,
    // the same question gets the real encoder.
    EXPECT_EQ(probe_hw_encoder(test::fake_hw_ffmpeg()), std::optional<QString>("h264_nvenc"));
}

}  // namespace
}  // namespace torvix
