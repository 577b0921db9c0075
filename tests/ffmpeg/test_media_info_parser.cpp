// The media info parser against transcripts of the real ffmpeg (tests/ffmpeg/data, captured with
// "ffmpeg -hide_banner -i <file>" from lavfi clips) and against single description lines.
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/media_info_parser.h"
#include "ffmpeg/probe.h"
#include "support/failure_words.h"

#include <gtest/gtest.h>

#include <QFile>

namespace torvix {
namespace {

// Reads a whole recorded output as UTF-8, which the Chinese track and chapter titles depend on. A
// failed open is reported with EXPECT because ASSERT can't be used in a function that returns a
// value. The caller then goes on with empty text, so a missing data file shows up first as this
// failure and then as a row of wrong fields.
QString transcript(const char* name) {
    // The directory macro must expand to a string literal, since it is joined to "/data/" at
    // compile time. The name goes through Latin-1, so data file names have to stay within that
    // character set.
    QFile f(QStringLiteral(TORVIX_TEST_SOURCE_DIR "/data/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

// Pairs a recorded output with the record it must produce. The expected record leaves its stream
// list and chapters empty. That does no harm, because single_fields drops both keys from each side
// before the comparison.
struct TranscriptCase {
    const char* file;
    MediaInfo expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the struct. Without it a failing case would be shown as a dump of the struct's
// bytes instead of the data file's name.
void PrintTo(const TranscriptCase& c, std::ostream* os) {
    *os << c.file;
}

// Base record for the H.264 and AAC clips. The overall rate is a parameter because a cover picture
// adds bytes to the file but changes nothing else here: 186000 without it, 210000 with it.
// surround_mov and tagged_mp4 also start from this record and overwrite what differs, so a change
// here moves their expectations too.
MediaInfo mp4_clip(long long overall) {
    MediaInfo m;
    m.duration = 2.0;
    m.width = 320;
    m.height = 240;
    m.fps = 25.0;
    m.has_video = true;
    m.has_audio = true;
    // Rates are held in bits per second while ffmpeg prints kb/s, so a printed 127 kb/s becomes
    // 127000. The same factor of 1000 applies to the picture's rate and the overall rate.
    m.audio_bps = 127000;
    m.overall_bps = overall;
    m.video_bps = 45000;
    m.container = "mov,mp4,m4a,3gp,3g2,mj2";
    m.vcodec = "h264";
    m.vprofile = "High";
    m.pix_fmt = "yuv420p";
    // The depth follows from the pixel format's name: yuv420p gives 8, and yuv420p10le in
    // ten_bit_mkv gives 10. The other colour fields stay empty here, which means the parser must
    // not fill in a guess for them.
    m.colour.bit_depth = 8;
    m.acodec = "aac";
    m.aprofile = "LC";
    m.sample_rate = 44100;
    m.channels = 2;
    return m;
}

MediaInfo webm_clip() {
    MediaInfo m;
    // The duration is the one ffmpeg prints, with hundredths of a second, not the nominal two
    // seconds. It is compared exactly, so a newly captured transcript may need a new value here.
    m.duration = 2.01;
    m.width = 320;
    m.height = 240;
    m.fps = 30.0;
    m.has_video = true;
    m.has_audio = true;
    m.audio_bps = 128000;  // the audio line prints no rate
    m.overall_bps = 144000;
    m.container = "matroska,webm";
    m.vcodec = "vp9";
    m.vprofile = "Profile 1";
    m.pix_fmt = "gbrp";
    m.colour.bit_depth = 8;  // "gbrp(pc, gbr/unknown/unknown, ...)"
    m.colour.range = "pc";
    // The matrix name goes into the colour record, but color_space stays empty for gbr. The two
    // fields are therefore not copies of each other. The "unknown" entries for primaries and
    // transfer are stored as empty strings, not as that word.
    m.colour.matrix = "gbr";
    m.acodec = "opus";
    m.sample_rate = 48000;
    m.channels = 1;
    return m;
}

MediaInfo hevc_mkv() {
    MediaInfo m;
    m.duration = 2.02;
    m.width = 320;
    m.height = 240;
    m.fps = 25.0;
    m.has_video = true;
    m.has_audio = true;
    m.audio_bps = 128000;
    // The overall rate is lower than the sound rate above it. That is consistent, because 128000
    // is what the parser assumes when a sound line prints no rate, and it is not adjusted to fit
    // the measured total.
    m.overall_bps = 115000;
    m.container = "matroska,webm";
    m.vcodec = "hevc";
    m.vprofile = "Rext";
    m.pix_fmt = "gbrp";
    m.colour.bit_depth = 8;
    m.colour.range = "pc";
    m.colour.matrix = "gbr";
    m.acodec = "aac";
    m.aprofile = "LC";
    m.sample_rate = 44100;
    m.channels = 1;
    return m;
}

MediaInfo mpeg4_avi() {
    MediaInfo m;
    m.duration = 2.04;
    m.width = 320;
    m.height = 240;
    // The frame rate is taken as printed. 24000/1001 is about 23.976, but this output shows two
    // decimals, and the parser does not restore the exact fraction. Where a line does print
    // 23.976, as one of the single-line cases does, that value is kept.
    m.fps = 23.98;
    m.has_video = true;
    m.has_audio = true;
    m.audio_bps = 64000;
    m.overall_bps = 396000;
    m.container = "avi";
    m.vcodec = "mpeg4";
    m.vprofile = "Simple Profile";
    m.pix_fmt = "yuv420p";
    m.colour.bit_depth = 8;
    m.acodec = "mp3";
    // "mp3 (U[0][0][0] / 0x0055)": only the codec tag in brackets, no profile.
    m.sample_rate = 44100;
    m.channels = 1;
    return m;
}

// A file with sound and no picture. Size, frame rate, picture codec and colour are left unset on
// purpose: the comparison covers them as well, so the parser must leave them at their empty
// values.
MediaInfo audio_m4a() {
    MediaInfo m;
    m.duration = 2.0;
    m.has_audio = true;
    m.audio_bps = 96000;
    m.overall_bps = 102000;
    m.container = "mov,mp4,m4a,3gp,3g2,mj2";
    m.acodec = "aac";
    m.aprofile = "LC";
    m.sample_rate = 44100;
    m.channels = 1;
    return m;
}

MediaInfo surround_ac3() {
    MediaInfo m;
    m.duration = 2.02;
    m.has_audio = true;
    m.audio_bps = 448000;
    // The total is 1000 below the sound's own rate. Each is read from its own line of the output
    // and neither is corrected against the other, so code that subtracts one from the other must
    // expect a negative result.
    m.overall_bps = 447000;
    m.container = "ac3";
    m.acodec = "ac3";
    m.sample_rate = 44100;
    m.channels = 6;  // "5.1(side)" without a channel count
    return m;
}

MediaInfo surround_mov() {
    MediaInfo m = mp4_clip(460000);
    m.vprofile = "High 4:4:4 Predictive";
    m.pix_fmt = "yuv444p";
    // These rates and the channel count replace those of the base record. Duration, size, frame
    // rate, container, codecs and sample rate are inherited from mp4_clip unchanged.
    m.video_bps = 47000;
    m.audio_bps = 395000;
    m.channels = 6;
    return m;
}

MediaInfo cover_mp3() {
    MediaInfo m;
    m.duration = 2.04;
    m.width = 160;  // the attached picture is the only picture
    m.height = 120;
    // A sound file with embedded artwork reports has_video as true, because the artwork is the
    // first picture found. The frame rate is left empty. In the MP4 with a cover the main picture
    // comes first and supplies the picture fields instead.
    m.has_video = true;
    m.has_audio = true;
    m.audio_bps = 64000;
    m.overall_bps = 69000;
    m.container = "mp3";
    m.vcodec = "png";
    m.pix_fmt = "rgb24";
    m.colour.bit_depth = 8;
    m.colour.range = "pc";
    m.acodec = "mp3";
    m.sample_rate = 44100;
    m.channels = 1;
    return m;
}

// A picture without sound. audio_bps is left untouched here, so the assumed 128000 must appear
// only when there is a sound line that lacks a rate, not for a silent file.
MediaInfo ten_bit_mkv() {
    MediaInfo m;
    m.duration = 2.0;
    m.width = 320;
    m.height = 240;
    m.fps = 25.0;
    m.has_video = true;
    m.overall_bps = 49000;
    m.container = "matroska,webm";
    m.vcodec = "h264";
    m.vprofile = "High 10";
    m.pix_fmt = "yuv420p10le";
    m.color_space = "bt2020nc";
    // "yuv420p10le(tv, bt2020nc/bt2020/smpte2084, progressive)": HDR10's tags.
    m.colour.bit_depth = 10;
    m.colour.range = "tv";
    // The three names between the slashes are read in the order matrix, primaries, transfer. When
    // the line has a single name instead, as with "bt709" in the video_line case, that name fills
    // all three. color_space receives the first name as printed.
    m.colour.matrix = "bt2020nc";
    m.colour.primaries = "bt2020";
    m.colour.transfer = "smpte2084";
    return m;
}

// Tag values with several lines whose text looks like stream and duration lines.
MediaInfo tagged_mp4() {
    // Only the total, the profile and the picture's rate differ from the plain clip. Size, frame
    // rate, channels and duration must come out as in mp4_clip even though the tag text offers
    // other values for them.
    MediaInfo m = mp4_clip(279000);
    m.vprofile = "Constrained Baseline";
    m.video_bps = 138000;
    return m;
}

// The record's single fields (the first picture and sound); the stream list and the chapters
// are checked on their own.
Json single_fields(const MediaInfo& m) {
    // Both sides of a comparison pass through the same conversion to JSON, so a mismatch is
    // printed as readable text with field names. A field that to_json leaves out would escape
    // these checks.
    Json j = to_json(m);
    j.erase("streams");
    j.erase("chapters");
    return j;
}

// The stream list's first picture and first sound say what the single fields say.
void expect_list_agrees(const MediaInfo& m) {
    // Returns a pointer into the record's own list, or null when no stream has that kind. It stays
    // valid only while the list is neither changed nor destroyed. The return type is spelled out
    // because a stream pointer and nullptr can't be deduced to one type.
    const auto first = [&m](const char* kind) -> const MediaStream* {
        for (const MediaStream& s : m.streams) {
            if (s.kind == kind) {
                return &s;
            }
        }
        return nullptr;
    };
    const MediaStream* video = first("video");
    // Checks both directions: a flag without a stream fails, and so does a stream without a flag.
    // EXPECT lets the test go on after a failure, so the null check below is still needed before
    // the pointer is used.
    EXPECT_EQ(video != nullptr, m.has_video);
    if (video != nullptr) {
        EXPECT_EQ(video->codec, m.vcodec);
    }
    const MediaStream* audio = first("audio");
    EXPECT_EQ(audio != nullptr, m.has_audio);
    if (audio != nullptr) {
        EXPECT_EQ(audio->codec, m.acodec);
        EXPECT_EQ(audio->sample_rate, m.sample_rate);
        EXPECT_EQ(audio->channels, m.channels);
        // The rate has to agree even when it is the assumed 128000, so the fallback must reach the
        // list entry as well as the single field.
        EXPECT_EQ(audio->bps, m.audio_bps);
    }
}

class TranscriptTest : public ::testing::TestWithParam<TranscriptCase> {};

TEST_P(TranscriptTest, ParsesEveryField) {
    // The text is parsed once and checked in two steps. The single fields are compared with the
    // expected record first, then the stream list is compared with those fields. A list entry is
    // thus tied to the expected values without being written out for each file.
    const MediaInfo got = parse_media_info(transcript(GetParam().file));
    EXPECT_EQ(single_fields(got).dump(), single_fields(GetParam().expected).dump());
    expect_list_agrees(got);
}

// A new transcript needs its data file and one entry here. The two MP4 entries share mp4_clip and
// differ in the overall rate alone, which is how the cover picture is shown to leave the other
// fields as they were.
INSTANTIATE_TEST_SUITE_P(
    RealFfmpeg, TranscriptTest,
    ::testing::Values(TranscriptCase{"probe_clip_mp4.txt", mp4_clip(186000)},
                      // A cover picture after the main picture changes no video field.
                      TranscriptCase{"probe_withcover_mp4.txt", mp4_clip(210000)},
                      TranscriptCase{"probe_clip_webm.txt", webm_clip()},
                      TranscriptCase{"probe_clip_mkv.txt", hevc_mkv()},
                      TranscriptCase{"probe_clip_avi.txt", mpeg4_avi()},
                      TranscriptCase{"probe_audio_m4a.txt", audio_m4a()},
                      TranscriptCase{"probe_surround_ac3.txt", surround_ac3()},
                      TranscriptCase{"probe_surround_mov.txt", surround_mov()},
                      TranscriptCase{"probe_cover_mp3.txt", cover_mp3()},
                      TranscriptCase{"probe_ten_mkv.txt", ten_bit_mkv()},
                      TranscriptCase{"probe_tagged_mp4.txt", tagged_mp4()}));

// Single lines: which fields each one sets; every other field must keep its empty value.
struct LineCase {
    const char* name;
    // May hold several lines. Indentation and the spaces before a colon are part of the case,
    // since they are what separates a real stream line from tag text that resembles one.
    const char* text;
    // A key that is left out is an assertion too. The unknown_layout case omits channels, so a
    // "7.1" layout must leave the count empty while the sample rate and the assumed sound rate are
    // still set.
    const char* expected_json;  // only the keys that differ from the empty record
};

// The cases are numbered, not named, in the test's full name, so this text is what identifies the
// failing line.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class LineTest : public ::testing::TestWithParam<LineCase> {};

// Starts from a complete empty record and lays the case's keys over it. A field that the parser
// sets by mistake therefore differs from the expected text, even if the case never mentions it.
TEST_P(LineTest, SetsOnlyItsFields) {
    Json expected = to_json(MediaInfo{});
    // The update replaces each top-level key as a whole and does not merge nested objects. A case
    // with a picture must therefore spell out the entire colour object, including its empty
    // strings. Giving just the bit depth would drop matrix, primaries, transfer and range from the
    // expected side. Malformed JSON throws here and fails the case.
    expected.update(Json::parse(GetParam().expected_json));
    expected.erase("streams");
    expected.erase("chapters");
    const MediaInfo got = parse_media_info(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(single_fields(got).dump(), expected.dump());
    expect_list_agrees(got);
}

// Every stream of a Matroska file with two sound tracks, two subtitles and a font, and its
// chapters: number, kind, codec, language, title and the sound's figures.
TEST(StreamList, EveryStreamAndChapterOfATranscript) {
    const MediaInfo m = parse_media_info(transcript("probe_tracks_mkv.txt"));
    // The columns are number, kind, codec, language, title, sample rate, channels, bit rate and
    // the cover flag. Kinds other than sound keep zeros in the three sound columns, and an
    // attachment has the codec "none".
    const std::vector<MediaStream> expected = {
        {0, "video", "h264", "", "", 0, 0, 0, false},
        {1, "audio", "aac", "chi", "国语", 48000, 1, 128000, false},
        {2, "audio", "aac", "eng", "English", 44100, 2, 128000, false},
        {3, "subtitle", "subrip", "chi", "简体", 0, 0, 0, false},
        {4, "subtitle", "subrip", "eng", "Eng subs", 0, 0, 0, false},
        {5, "attachment", "none", "", "", 0, 0, 0, false},
    };
    // The size has to be fatal when wrong, because the loop below indexes the parsed list with the
    // expected list's positions.
    ASSERT_EQ(m.streams.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        MediaInfo got;
        // Each stream is wrapped in an otherwise empty record so that to_json can print it. A
        // failure then shows one stream's fields and its position instead of the whole list.
        got.streams = {m.streams[i]};
        MediaInfo want;
        want.streams = {expected[i]};
        EXPECT_EQ(to_json(got).dump(), to_json(want).dump()) << i;
    }
    // The times are compared as exact doubles, so a printed time must parse to the same value as
    // the literal here. Each chapter begins where the one before it ends.
    const std::vector<MediaChapter> chapters = {
        {0.0, 0.5, "One"}, {0.5, 1.2, "Two"}, {1.2, 2.0, "Three"}};
    EXPECT_EQ(m.chapters, chapters);
    EXPECT_EQ(sound_tracks(m), 2);
    // The sum runs over every sound track, 128000 + 128000, unlike audio_bps, which describes the
    // first track alone.
    EXPECT_EQ(sound_bps(m), 256000);
}

// Stream lines: ids and languages in brackets, a cover picture, a title tag in the stream's own
// block only, a picture subtitle; tag text that looks like a stream or a chapter is neither.
TEST(StreamList, LinesAndLookAlikes) {
    // One chapter and five streams are real here. The two lines that begin with a bare colon
    // continue the comment tag, and "Chapter #0:1     :" is a tag whose name looks like a chapter.
    // Accepting them would add chapters and a sixth stream numbered 7.
    const MediaInfo m = parse_media_info(QStringLiteral(
        "  Chapter #0:0: start 1.500000, end 3.250000\n"
        "    Metadata:\n"
        "      title           : 片头\n"
        "    comment         : x\n"
        "                    : Chapter #0:1: start 9.0, end 10.0\n"
        "                    : Stream #0:7(eng): Audio: mp3, 8000 Hz, mono\n"
        "    Chapter #0:1     : start 4.0, end 5.0\n"
        "  Stream #0:0[0x1](und): Video: hevc (Main), yuv420p, 1920x1080, 30 fps\n"
        "  Stream #0:1[0x2](jpn): Audio: ac3, 48000 Hz, 5.1(side), fltp, 448 kb/s\n"
        "  Stream #0:2: Video: mjpeg (Baseline), yuvj420p, 300x300, 90k tbn (attached pic)\n"
        "  Stream #0:3(eng): Subtitle: hdmv_pgs_subtitle, 1920x1080\n"
        "    Metadata:\n"
        "      title           : SDH\n"
        "  Stream #0:4: Data: bin_data (text / 0x74786574)\n"));
    ASSERT_EQ(m.streams.size(), 5u);
    EXPECT_EQ(m.streams[0].language, "und");
    // The chapter's title stands before this stream, so an empty title here shows that a title tag
    // is not carried over from an earlier block. "SDH" further down sits beneath stream 3 and
    // belongs to that one.
    EXPECT_EQ(m.streams[0].title, "");
    EXPECT_FALSE(m.streams[0].cover);
    EXPECT_EQ(m.streams[1].language, "jpn");
    EXPECT_EQ(m.streams[1].codec, "ac3");
    // The layout "5.1(side)" counts as six channels: five full ones and the low-frequency one.
    EXPECT_EQ(m.streams[1].channels, 6);
    EXPECT_EQ(m.streams[1].bps, 448000);
    EXPECT_TRUE(m.streams[2].cover);
    EXPECT_EQ(m.streams[3].kind, "subtitle");
    EXPECT_EQ(m.streams[3].codec, "hdmv_pgs_subtitle");
    EXPECT_EQ(m.streams[3].title, "SDH");
    EXPECT_EQ(m.streams[4].kind, "data");
    ASSERT_EQ(m.chapters.size(), 1u);
    // The extra parentheses are required. The preprocessor does not treat braces as grouping, so
    // the commas inside them would otherwise split the macro's arguments.
    EXPECT_EQ(m.chapters[0], (MediaChapter{1.5, 3.25, "片头"}));

    // A stream carried by two programs of a transport stream is one stream.
    const MediaInfo ts = parse_media_info(QStringLiteral(
        "  Program 1 \n"
        "    Stream #0:0[0x100]: Video: h264 (High), yuv420p, 320x240, 25 fps\n"
        "    Stream #0:1[0x101](chi): Audio: aac (LC), 48000 Hz, stereo, fltp, 128 kb/s\n"
        "  Program 2 \n"
        "    Stream #0:1[0x101](chi): Audio: aac (LC), 48000 Hz, stereo, fltp, 128 kb/s\n"
        "    Stream #0:2[0x102](eng): Audio: aac (LC), 48000 Hz, stereo, fltp, 128 kb/s\n"));
    // Four stream lines yield three entries, because 0:1 is listed under both programs. The entry
    // at position 2 is then the English track and not the repeated Chinese one. Counting lines
    // instead would report three sound tracks, not two.
    ASSERT_EQ(ts.streams.size(), 3u);
    EXPECT_EQ(ts.streams[2].language, "eng");
    EXPECT_EQ(sound_tracks(ts), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineTest,
    ::testing::Values(
        LineCase{"empty", "", "{}"},
        LineCase{"video_line",
                 "Stream #0:0: Video: h264 (High) (avc1 / 0x31637661), yuv420p(tv, bt709, "
                 "progressive), 1920x1080 [SAR 1:1 DAR 16:9], 20678 kb/s, 29.97 fps, 29.97 tbr, "
                 "30k tbn (default)",
                 R"({"width":1920,"height":1080,"fps":29.97,"has_video":true,"vcodec":"h264",
                     "vprofile":"High","pix_fmt":"yuv420p","color_space":"bt709",
                     "video_bps":20678000,
                     "colour":{"matrix":"bt709","primaries":"bt709","transfer":"bt709","range":"tv","bit_depth":8}})"},
        LineCase{"audio_line",
                 "Stream #0:1: Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo, fltp, 317 "
                 "kb/s (default)",
                 R"({"has_audio":true,"acodec":"aac","aprofile":"LC","sample_rate":48000,
                     "channels":2,"audio_bps":317000})"},
        // A codec tag in brackets is no profile: ffmpeg prints it when it knows none.
        LineCase{"tag_only_audio",
                 "Stream #0:1[0x1100]: Audio: ac3 ([0] [0][0] / 0x2000), 48000 Hz, stereo, fltp, "
                 "192 kb/s",
                 R"({"has_audio":true,"acodec":"ac3","sample_rate":48000,"channels":2,
                     "audio_bps":192000})"},
        LineCase{"tag_only_video",
                 "Stream #0:0[0x1011]: Video: mpeg2video ([2][0][0][0] / 0x0002), yuv420p(tv, "
                 "progressive), 720x576 [SAR 16:15 DAR 4:3], 25 fps, 25 tbr, 90k tbn",
                 R"({"width":720,"height":576,"fps":25.0,"has_video":true,"vcodec":"mpeg2video",
                     "pix_fmt":"yuv420p",
                     "colour":{"matrix":"","primaries":"","transfer":"","range":"tv","bit_depth":8}})"},
        LineCase{"surround_without_rate", "Stream #0:1: Audio: ac3, 48000 Hz, 5.1(side), fltp",
                 R"({"has_audio":true,"acodec":"ac3","sample_rate":48000,"channels":6,
                     "audio_bps":128000})"},
        LineCase{"channel_word", "Stream #0:1: Audio: pcm_s16le, 44100 Hz, 4 channels, s16",
                 R"({"has_audio":true,"acodec":"pcm_s16le","sample_rate":44100,"channels":4,
                     "audio_bps":128000})"},
        LineCase{"mono", "Stream #0:1: Audio: mp3, 22050 Hz, MONO, 32 kb/s",
                 R"({"has_audio":true,"acodec":"mp3","sample_rate":22050,"channels":1,
                     "audio_bps":32000})"},
        LineCase{"unknown_layout", "Stream #0:1: Audio: opus, 48000 Hz, 7.1, fltp",
                 R"({"has_audio":true,"acodec":"opus","sample_rate":48000,"audio_bps":128000})"},
        LineCase{"later_audio_ignored",
                 "Stream #0:1: Audio: aac, 44100 Hz, mono, 64 kb/s\n"
                 "Stream #0:2: Audio: ac3, 48000 Hz, 5.1, 448 kb/s",
                 R"({"has_audio":true,"acodec":"aac","sample_rate":44100,"channels":1,
                     "audio_bps":64000})"},
        LineCase{"duration_and_bitrate",
                 "  Duration: 00:04:39.28, start: 0.000000, bitrate: 20996 kb/s",
                 R"({"duration":279.28,"overall_bps":20996000})"},
        LineCase{"duration_na", "  Duration: N/A, start: 0.000000, bitrate: N/A", "{}"},
        LineCase{"duration_rounded", "Duration: 01:00:00.12345", R"({"duration":3600.123})"},
        LineCase{"container", "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'a.mp4':",
                 R"({"container":"mov,mp4,m4a,3gp,3g2,mj2"})"},
        // A codec tag with a hexadecimal number on the line.
        LineCase{"hex_tag_before_size",
                 "Stream #0:0: Video: rawvideo (I420 / 0x30323449), yuv420p, 64x48, 25 fps",
                 R"({"width":64,"height":48,"fps":25.0,"has_video":true,"vcodec":"rawvideo",
                     "pix_fmt":"yuv420p",
                     "colour":{"matrix":"","primaries":"","transfer":"","range":"","bit_depth":8}})"},
        LineCase{"level_and_colour_case",
                 "Stream #0:0: Video: h264 (Main), yuv420p(tv, BT709), 640x360, Level 4.1, "
                 "23.976 FPS",
                 R"({"width":640,"height":360,"fps":23.976,"has_video":true,"vcodec":"h264",
                     "vprofile":"Main","pix_fmt":"yuv420p","color_space":"BT709",
                     "vlevel":"4.1",
                     "colour":{"matrix":"","primaries":"","transfer":"","range":"tv","bit_depth":8}})"},
        // Further lines of a tag value are printed as ": text" under the tag; none of them is
        // a stream or the duration line, whatever the text says.
        LineCase{"tag_lines_only",
                 "    description     : Video: Alice 9999x9998, 7 fps, 88 kb/s\n"
                 "                    : Video: Carol 640x480, yuv420p, 9 fps\n"
                 "                    : Audio: Bob, 8000 Hz, 5 channels, 99 kb/s\n"
                 "                    : Duration: 01:00:00.00, start: 0.0, bitrate: 1 kb/s\n"
                 "    comment         : Stream #0:0: Video: Dave 64x48, 3 fps",
                 "{}"},
        LineCase{"tag_lines_before_streams",
                 "    description     : Credits\n"
                 "                    : Video: Alice 9999x9998, 7 fps, 88 kb/s\n"
                 "                    : Audio: Bob, 8000 Hz, 5 channels, 99 kb/s\n"
                 "                    : Duration: 01:00:00.00, start: 0.0, bitrate: 1 kb/s\n"
                 "  Duration: 00:00:02.00, start: 0.000000, bitrate: 279 kb/s\n"
                 "  Stream #0:0(eng): Video: vp9, yuv420p, 640x360, 30 fps\n"
                 "  Stream #0:1(eng): Audio: opus, 48000 Hz, mono, fltp",
                 R"({"duration":2.0,"width":640,"height":360,"fps":30.0,"has_video":true,
                     "has_audio":true,"audio_bps":128000,"overall_bps":279000,"vcodec":"vp9",
                     "pix_fmt":"yuv420p","acodec":"opus","sample_rate":48000,"channels":1,
                     "colour":{"matrix":"","primaries":"","transfer":"","range":"","bit_depth":8}})"},
        // A tag whose name pads out to a "Stream #0:0" look-alike.
        LineCase{"tag_named_like_a_stream", "    Stream #0:0     : Video: Eve 64x48, 3 fps", "{}"},
        // Streams of a transport stream are listed under their program, one level deeper.
        LineCase{"stream_inside_program",
                 "  Program 1 \n"
                 "    Metadata:\n"
                 "      service_name    : Video: Frank 99x99\n"
                 "    Stream #0:0[0x100]: Video: h264 (High) ([27][0][0][0] / 0x001B), "
                 "yuv420p(progressive), 320x240, 25 fps, 25 tbr, 90k tbn",
                 R"({"width":320,"height":240,"fps":25.0,"has_video":true,"vcodec":"h264",
                     "vprofile":"High","pix_fmt":"yuv420p",
                     "colour":{"matrix":"","primaries":"","transfer":"","range":"","bit_depth":8}})"},
        // A phone clip's turn: the rotate tag (older ffmpeg, clockwise) or the display matrix
        // (counter-clockwise) below the video stream line; width and height become the
        // displayed ones at a quarter turn.
        LineCase{"rotate_tag",
                 "  Stream #0:0(und): Video: h264 (High), yuv420p, 1920x1080, 30 fps\n"
                 "    Metadata:\n"
                 "      rotate          : 90\n"
                 "      handler_name    : VideoHandle",
                 R"({"width":1080,"height":1920,"fps":30.0,"has_video":true,"vcodec":"h264",
                     "vprofile":"High","pix_fmt":"yuv420p","rotation":90,
                     "colour":{"matrix":"","primaries":"","transfer":"","range":"","bit_depth":8}})"},
        LineCase{"display_matrix",
                 "  Stream #0:0[0x1](und): Video: hevc (Main), yuv420p, 1920x1080, 30 fps\n"
                 "    Metadata:\n"
                 "      handler_name    : Core Media Video\n"
                 "    Side data:\n"
                 "      displaymatrix: rotation of -90.00 degrees",
                 R"({"width":1080,"height":1920,"fps":30.0,"has_video":true,"vcodec":"hevc",
                     "vprofile":"Main","pix_fmt":"yuv420p","rotation":90,
                     "colour":{"matrix":"","primaries":"","transfer":"","range":"","bit_depth":8}})"},
        LineCase{"display_matrix_wins_and_turns_left",
                 "  Stream #0:0: Video: h264, yuv420p, 640x360, 25 fps\n"
                 "    Metadata:\n"
                 "      rotate          : 180\n"
                 "    Side data:\n"
                 "      displaymatrix: rotation of 90.00 degrees",
                 R"({"width":360,"height":640,"fps":25.0,"has_video":true,"vcodec":"h264",
                     "pix_fmt":"yuv420p","rotation":270,
                     "colour":{"matrix":"","primaries":"","transfer":"","range":"","bit_depth":8}})"},
        LineCase{"upside_down_keeps_sides",
                 "  Stream #0:0: Video: h264, yuv420p, 640x360, 25 fps\n"
                 "    Side data:\n"
                 "      displaymatrix: rotation of -180.00 degrees",
                 R"({"width":640,"height":360,"fps":25.0,"has_video":true,"vcodec":"h264",
                     "pix_fmt":"yuv420p","rotation":180,
                     "colour":{"matrix":"","primaries":"","transfer":"","range":"","bit_depth":8}})"},
        // Only the video stream's own block counts: not the container's tags, not a later
        // stream's, not a tag value's further line.
        LineCase{"rotation_outside_the_video_block",
                 "  Metadata:\n"
                 "    rotate          : 90\n"
                 "    comment         : x\n"
                 "                    : rotate : 90\n"
                 "  Stream #0:0: Video: h264, yuv420p, 640x360, 25 fps\n"
                 "    Metadata:\n"
                 "      comment         : y\n"
                 "                      : displaymatrix: rotation of -90.00 degrees\n"
                 "  Stream #0:1: Video: mjpeg, yuvj420p, 160x120\n"
                 "    Metadata:\n"
                 "      rotate          : 90",
                 R"({"width":640,"height":360,"fps":25.0,"has_video":true,"vcodec":"h264",
                     "pix_fmt":"yuv420p",
                     "colour":{"matrix":"","primaries":"","transfer":"","range":"","bit_depth":8}})"},
        // An HDR phone clip: HLG tags, and the Dolby Vision record of its side data.
        LineCase{"hlg_dolby_vision",
                 "  Stream #0:0[0x1](und): Video: hevc (Main 10) (hvc1 / 0x31637668), "
                 "yuv420p10le(tv, bt2020nc/bt2020/arib-std-b67), 1920x1080, 30 fps\n"
                 "    Metadata:\n"
                 "      handler_name    : Core Media Video\n"
                 "    Side data:\n"
                 "      DOVI configuration record: version: 1.0, profile: 8, level: 4, rpu "
                 "flag: 1, el flag: 0, bl flag: 1, compatibility id: 4",
                 R"({"width":1920,"height":1080,"fps":30.0,"has_video":true,"vcodec":"hevc",
                     "vprofile":"Main 10","pix_fmt":"yuv420p10le","color_space":"bt2020nc",
                     "colour":{"matrix":"bt2020nc","primaries":"bt2020","transfer":"arib-std-b67",
                     "range":"tv","bit_depth":10,"dolby_vision":{"profile":8,"level":4,
                     "compatibility":4,"rpu":true,"el":false,"bl":true}}})"},
        // HDR10 whose container carries the mastering display and the light levels.
        LineCase{"hdr10_container_metadata",
                 "  Stream #0:0: Video: hevc (Main 10), yuv420p10le(tv, bt2020nc/bt2020/smpte2084, "
                 "progressive), 3840x2160, 24 fps\n"
                 "    Side data:\n"
                 "      Mastering Display Metadata, has_primaries:1 has_luminance:1 "
                 "r(0.6800,0.3200) g(0.2650,0.6900) b(0.1500 0.0600) wp(0.3127, 0.3290) "
                 "min_luminance=0.005000, max_luminance=1000.000000\n"
                 "      Content Light Level Metadata, MaxCLL=1000, MaxFALL=400",
                 R"({"width":3840,"height":2160,"fps":24.0,"has_video":true,"vcodec":"hevc",
                     "vprofile":"Main 10","pix_fmt":"yuv420p10le","color_space":"bt2020nc",
                     "colour":{"matrix":"bt2020nc","primaries":"bt2020","transfer":"smpte2084",
                     "range":"tv","bit_depth":10,"mastering":{"red_x":34000,"red_y":16000,
                     "green_x":13250,"green_y":34500,"blue_x":7500,"blue_y":3000,
                     "white_x":15635,"white_y":16450,"max_luminance":10000000,
                     "min_luminance":50},"light":{"max_cll":1000,"max_fall":400}}})"},
        // Only the first picture's own block: a cover picture's record and a mastering display
        // that says it has no primaries are not the film's.
        LineCase{
            "side_data_of_another_stream",
            "  Stream #0:0: Video: hevc (Main 10), yuv420p10le(tv, bt2020nc/bt2020/smpte2084), "
            "640x360, 25 fps\n"
            "    Side data:\n"
            "      Mastering Display Metadata, has_primaries:0 has_luminance:1 "
            "r(0.0000,0.0000) g(0.0000,0.0000) b(0.0000 0.0000) wp(0.0000, 0.0000) "
            "min_luminance=0.005000, max_luminance=1000.000000\n"
            "  Stream #0:1: Video: mjpeg, yuvj420p(pc, bt470bg/unknown/unknown), 160x120\n"
            "    Side data:\n"
            "      DOVI configuration record: version: 1.0, profile: 5, level: 6, rpu "
            "flag: 1, el flag: 0, bl flag: 1, compatibility id: 0",
            R"({"width":640,"height":360,"fps":25.0,"has_video":true,"vcodec":"hevc",
                     "vprofile":"Main 10","pix_fmt":"yuv420p10le","color_space":"bt2020nc",
                     "colour":{"matrix":"bt2020nc","primaries":"bt2020","transfer":"smpte2084",
                     "range":"tv","bit_depth":10}})"},
        // A number that does not fit leaves its own field empty and nothing else.
        LineCase{"overflowing_rate",
                 "Stream #0:0: Video: h264, yuv420p, 320x240, 99999999999999999999999 kb/s, 25 "
                 "fps",
                 R"({"width":320,"height":240,"fps":25.0,"has_video":true,"vcodec":"h264",
                     "pix_fmt":"yuv420p",
                     "colour":{"matrix":"","primaries":"","transfer":"","range":"","bit_depth":8}})"}));

// The live probe on clips made now agrees with the transcripts' reading.
TEST(ProbeMedia, ReadsAGeneratedClip) {
    const MediaInfo m = probe_media(test::clips().clip, test::real_ffmpeg());
    // The length has a tolerance because encoded sound comes in whole frames and need not end
    // exactly at two seconds. The properties below are fixed by how the clip is described and are
    // compared exactly.
    EXPECT_NEAR(m.duration, 2.0, 0.1);
    EXPECT_EQ(m.width, 320);
    EXPECT_EQ(m.height, 240);
    EXPECT_EQ(m.vcodec, "h264");
    EXPECT_EQ(m.pix_fmt, "yuv420p");
    EXPECT_EQ(m.acodec, "aac");
    EXPECT_EQ(m.channels, 2);
}

// A clip stored landscape with a quarter turn (written by ffmpeg as a display matrix) reads as
// the upright picture ffmpeg will encode.
TEST(ProbeMedia, ReadsARotatedClipUpright) {
    const MediaInfo m = probe_media(test::size_clips().portrait, test::real_ffmpeg());
    EXPECT_EQ(m.width, 540);
    EXPECT_EQ(m.height, 960);
    // Accepts a turn to either side, since both 90 and 270 leave 90 after division by 180. A
    // negative angle would fail, because the remainder keeps its sign in C++, so this also holds
    // the rotation to its non-negative form.
    EXPECT_EQ(m.rotation % 180, 90) << m.rotation;
    // Confirms with ffprobe that the file really carries a display matrix. Without this the size
    // checks would also pass on a clip that was simply encoded upright, and the turn would go
    // untested.
    EXPECT_EQ(test::ffprobe(test::size_clips().portrait).first("video")->rotation, "matrix 90");
}

TEST(ProbeMedia, TagTextIsNotReadAsStreams) {
    const MediaInfo m = probe_media(test::clips().tagged, test::real_ffmpeg());
    EXPECT_NEAR(m.duration, 2.0, 0.1);
    EXPECT_EQ(m.width, 320);
    EXPECT_EQ(m.height, 240);
    // An exact comparison is fine for this rate, since 25 has an exact representation as a double.
    EXPECT_EQ(m.fps, 25.0);
    EXPECT_EQ(m.vcodec, "h264");
    EXPECT_EQ(m.pix_fmt, "yuv420p");
    EXPECT_EQ(m.acodec, "aac");
    EXPECT_EQ(m.sample_rate, 44100);
    EXPECT_EQ(m.channels, 2);
    // The total depends on the encoder, so it is only bounded. The lower bound also catches a unit
    // mistake: a rate left in kb/s, such as 279, would fall far below 50000.
    EXPECT_LT(m.overall_bps, 1000000);
    EXPECT_GT(m.overall_bps, 50000);
}

TEST(ProbeMedia, OddPathReachesFfmpegIntact) {
    // probe_media reports a failure as an empty record and not as an exception. A path damaged on
    // its way to ffmpeg would therefore show up here as a zero duration and width.
    const MediaInfo m = probe_media(test::clips().odd_name, test::real_ffmpeg());
    EXPECT_NEAR(m.duration, 2.0, 0.1);
    EXPECT_EQ(m.width, 320);
}

TEST(ProbeMedia, NeverFails) {
    // An unreadable file and a program that can't be started give the same result, a record equal
    // to a default one. Callers can't tell the two apart from the return value; probe_duration is
    // the function that raises an error.
    EXPECT_EQ(probe_media(test::clips().corrupt, test::real_ffmpeg()), MediaInfo{});
    EXPECT_EQ(probe_media(test::clips().clip, "/nonexistent/ffmpeg"), MediaInfo{});
}

TEST(ProbeDuration, ReturnsUnroundedSeconds) {
    EXPECT_NEAR(probe_duration(test::clips().clip, test::real_ffmpeg()), 2.0, 0.1);
}

TEST(ProbeDuration, TagTextIsNotTheDuration) {
    // Looks at the duration through the second entry point, which has to skip tag text just as
    // probe_media does.
    EXPECT_NEAR(probe_duration(test::clips().tagged, test::real_ffmpeg()), 2.0, 0.1);
}

TEST(ProbeDuration, NoDurationIsAnError) {
    const QString path = test::clips().corrupt;
    // The exception is caught by hand because its text is checked as well as its type, which
    // EXPECT_THROW does not do. The line after the call is reached only when nothing was thrown.
    try {
        probe_duration(path, test::real_ffmpeg());
        FAIL() << "no error";
    } catch (const FfmpegError& e) {
        // The message has a fixed form: this sentence, the path, a line break, and then further
        // text that includes ffmpeg's own complaint. Rewording the sentence or moving the path in
        // the program means changing this prefix too.
        const QString prefix = QStringLiteral("无法解析视频时长：") + path + QLatin1Char('\n');
        EXPECT_TRUE(failure_text(e.failure()).startsWith(prefix)) << e.what();
        // These words come from ffmpeg itself, so finding them shows that its output is passed on
        // to the user and not replaced by the general sentence.
        EXPECT_TRUE(failure_text(e.failure()).contains("Invalid data")) << e.what();
    }
}

TEST(ProbeDuration, UnstartableFfmpegIsAnError) {
    // The same missing program that gives probe_media an empty record must throw here, and with
    // the same exception type as a file without a duration, so one handler covers both.
    EXPECT_THROW(probe_duration(test::clips().clip, "/nonexistent/ffmpeg"), FfmpegError);
}

}  // namespace
}  // namespace torvix
