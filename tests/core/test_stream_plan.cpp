// Which streams of a source each container keeps, how, and where the chapters land after a cut.
#include "core/stream_plan.h"

#include <gtest/gtest.h>

namespace torvix {
namespace {

// The defaults suit streams without sound or cover art, so only audio entries pass a channel count
// and only covers pass the flag. The index is stored as given, not taken from the position in a
// list, and the expected texts below refer to streams by it.
MediaStream stream(int index, const char* kind, const char* codec, long long channels = 0,
                   bool cover = false) {
    MediaStream s;
    s.cover = cover;
    s.index = index;
    s.kind = kind;
    s.codec = codec;
    s.channels = channels;
    return s;
}

// A film as a disc rip carries it: a cover, the picture, AAC and 5.1 AC-3 sound, SubRip, ASS,
// MP4 text and Blu-ray picture subtitles, a font and a data stream.
const std::vector<MediaStream> RIP = {
    stream(0, "video", "mjpeg", 0, true), stream(1, "video", "h264"),
    stream(2, "audio", "aac", 2),         stream(3, "audio", "ac3", 6),
    stream(4, "subtitle", "subrip"),      stream(5, "subtitle", "ass"),
    stream(6, "subtitle", "mov_text"),    stream(7, "subtitle", "hdmv_pgs_subtitle"),
    stream(8, "attachment", "ttf"),       stream(9, "data", "bin_data"),
};

// What a plan says, in short: "index:codec" per kept stream, "index" per dropped one.
std::string summary(const StreamPlan& p) {
    std::string out;
    // The order here fixes the order in the text: picture, sound, subtitles, attachments, whatever
    // the source order was. Pointers avoid copying the lists, and the deduced loop type requires
    // all four to have the same type.
    for (const auto* kind : {&p.video, &p.audio, &p.subtitles, &p.attachments}) {
        for (const KeptStream& k : *kind) {
            // An empty codec still leaves the colon, which is why the picture reads "1: " in the
            // expected texts.
            out += std::to_string(k.source.index) + ':' + k.codec.toStdString() + ' ';
        }
    }
    out += '|';
    for (const MediaStream& s : p.dropped) {
        out += ' ' + std::to_string(s.index);
    }
    return out + (p.chapters ? " +chapters" : "");
}

struct PlanCase {
    const char* name;
    const char* format;
    bool mute;
    bool keep_sound;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PlanCase. The cases are numbered in the test names, and this text is what tells a failing one
// apart; without it the raw bytes of the struct would be printed.
void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class PlanStreamsTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanStreamsTest, KeepsWhatTheContainerHolds) {
    const PlanCase& c = GetParam();
    BatchOptions o;
    o.encode.format = QString::fromLatin1(c.format);
    o.encode.mute = c.mute;
    o.encode.keep_sound = c.keep_sound;
    EXPECT_EQ(summary(plan_streams(o, RIP, true, false)), c.expected);
}

// Streams 0 and 9, the cover and the data stream, show up on neither side of the bar, and muted
// sound is not listed as dropped either. Keeping the sound copies only what the container takes:
// in mp4 the AAC is copied but the AC-3 still becomes AAC, while in avi it is the other way round,
// with the AAC going to MP3.
INSTANTIATE_TEST_SUITE_P(
    Containers, PlanStreamsTest,
    ::testing::Values(
        PlanCase{"mp4", "mp4", false, false,
                 "1: 2:aac 3:aac 4:mov_text 5:mov_text 6:copy | 7 8 +chapters"},
        PlanCase{"mov", "mov", false, false,
                 "1: 2:aac 3:aac 4:mov_text 5:mov_text 6:copy | 7 8 +chapters"},
        PlanCase{"mkv", "mkv", false, false,
                 "1: 2:aac 3:aac 4:copy 5:copy 6:srt 7:copy 8:copy | +chapters"},
        PlanCase{"webm", "webm", false, false,
                 "1: 2:libopus 3:libopus 4:webvtt 5:webvtt 6:webvtt | 7 8 +chapters"},
        PlanCase{"avi", "avi", false, false, "1: 2:libmp3lame 3:ac3 | 4 5 6 7 8"},
        PlanCase{"mute", "mkv", true, false, "1: 4:copy 5:copy 6:srt 7:copy 8:copy | +chapters"},
        PlanCase{"mp4_keep_sound", "mp4", false, true,
                 "1: 2:copy 3:aac 4:mov_text 5:mov_text 6:copy | 7 8 +chapters"},
        PlanCase{"mkv_keep_sound", "mkv", false, true,
                 "1: 2:copy 3:copy 4:copy 5:copy 6:srt 7:copy 8:copy | +chapters"},
        PlanCase{"avi_keep_sound", "avi", false, true, "1: 2:libmp3lame 3:copy | 4 5 6 7 8"}));

TEST(PlanStreams, ACoverAloneIsThePicture) {
    const BatchOptions o;
    const StreamPlan p = plan_streams(
        o, {stream(0, "audio", "mp3", 2), stream(1, "video", "mjpeg", 0, true)}, false, false);
    // Stops the test here if nothing was kept, since front() on an empty vector is undefined.
    ASSERT_EQ(p.video.size(), 1u);
    EXPECT_EQ(p.video.front().source.index, 1);
    EXPECT_FALSE(p.chapters);
}

// The options stay at their defaults, so the last argument alone asks for the copy.
TEST(PlanStreams, TheFastCutCopiesEverySound) {
    const StreamPlan p = plan_streams(BatchOptions{}, RIP, true, true);
    ASSERT_EQ(p.audio.size(), 2u);
    EXPECT_EQ(p.audio[0].codec, "copy");
    EXPECT_EQ(p.audio[1].codec, "copy");
}

struct ChapterCase {
    const char* name;
    // Spans are in source time, whereas the expected chapters are in the time of the cut file,
    // where the spans are laid end to end.
    std::vector<Segment> spans;
    std::vector<MediaChapter> expected;
};

void PrintTo(const ChapterCase& c, std::ostream* os) {
    *os << c.name;
}

class ChaptersInSpansTest : public ::testing::TestWithParam<ChapterCase> {};

// Chapters 0-10 "A", 10-20 "B", 20-30 "C".
TEST_P(ChaptersInSpansTest, LaidOutOverWhatIsKept) {
    const std::vector<MediaChapter> source = {{0, 10, "A"}, {10, 20, "B"}, {20, 30, "C"}};
    EXPECT_EQ(chapters_in_spans(source, GetParam().spans), GetParam().expected);
}

// In the last case the second span starts at 18 but lands at 12, so it moves back by 6. "B" keeps
// 10-12 and 18-20, which join into 10-14, and "C" moves from 20-30 to 14-24.
INSTANTIATE_TEST_SUITE_P(
    Cuts, ChaptersInSpansTest,
    ::testing::Values(
        ChapterCase{"whole", {{0, 30}}, {{0, 10, "A"}, {10, 20, "B"}, {20, 30, "C"}}},
        ChapterCase{"head_and_tail", {{5, 25}}, {{0, 5, "A"}, {5, 15, "B"}, {15, 20, "C"}}},
        // "B" wholly inside the removed stretch is gone.
        ChapterCase{"middle_chapter_removed", {{0, 10}, {20, 30}}, {{0, 10, "A"}, {10, 20, "C"}}},
        // "A" runs on across the join and stays one chapter.
        ChapterCase{
            "join_inside_a_chapter", {{0, 4}, {6, 30}}, {{0, 8, "A"}, {8, 18, "B"}, {18, 28, "C"}}},
        ChapterCase{"split_across_a_chapter",
                    {{0, 12}, {18, 30}},
                    {{0, 10, "A"}, {10, 14, "B"}, {14, 24, "C"}}}));

}  // namespace
}  // namespace torvix
