#pragma once

#include "core/batch_options.h"
#include "core/log_entry.h"
#include "core/media_info.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace torvix {

// What an encode does with one stream of the source.
struct KeptStream {
    MediaStream source;
    // The output codec: an encoder's name, or "copy" for the stream as it is.
    QString codec;
};

// Which streams of a source go into the output and how, for the options' container: the film,
// every sound track (encoded with its own channels, rate, language and title; none when muted),
// the subtitles the container can hold (copied, or converted to its own text format), and in
// Matroska the attachments (an ASS subtitle's fonts). What cannot go in is listed as dropped.
struct StreamPlan {
    std::vector<KeptStream> video;  // at most one: the first moving picture
    std::vector<KeptStream> audio;
    std::vector<KeptStream> subtitles;
    std::vector<KeptStream> attachments;
    std::vector<MediaStream> dropped;  // subtitles and attachments the container cannot hold
    bool chapters = false;             // the output keeps the source's chapters
};

// The sound encoder of the options' container for a track of `channels`: Opus in WebM; in AVI
// what its players read, MP3 for mono and stereo and AC-3 for more channels; AAC elsewhere.
QString sound_encoder(const BatchOptions& o, long long channels = 2);

// Whether a subtitle codec is text (convertible to another text format) rather than pictures.
bool text_subtitle(const std::string& codec);

// The plan for `streams` (the probe's list, in the file's order) with `o`: each sound track
// encoded by sound_encoder(), or copied when `stream_copy` (the fast cut) or, with "保留原音轨"
// and no target size, when the container holds its codec as it is. Pure.
StreamPlan plan_streams(const BatchOptions& o, const std::vector<MediaStream>& streams,
                        bool has_chapters, bool stream_copy);

// The bits a second the output's sound takes: each encoded track at `encode_bps` (AC-3's
// surround at three times it), each copied one at its source's rate (`encode_bps` when the
// source says none); 0 when muted. Without a stream list, one track per sound_tracks().
long long output_sound_bps(const BatchOptions& o, const MediaInfo& media, long long encode_bps);

// One log entry per dropped stream for the task's log and the info dialog, naming what was
// dropped from which container; empty when nothing is.
QList<LogEntry> dropped_stream_entries(const BatchOptions& o, const StreamPlan& plan);

// The source's chapters as they fall in the output that keeps `spans` of it, laid end to end:
// a chapter cut by a removed stretch is shortened, one wholly inside it is gone, and a chapter
// that continues across the join stays one chapter.
std::vector<MediaChapter> chapters_in_spans(const std::vector<MediaChapter>& chapters,
                                            const std::vector<Segment>& spans);

}  // namespace torvix
