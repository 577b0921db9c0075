/*
 * Turns a task's log entries into queue records and back. Writing gives a plain string for a line
 * and an object for any other kind, holding just the values that differ from a fresh entry.
 * Reading starts from a fresh entry and fills in what the record holds, so values left out come
 * back as defaults. Both directions share the name tables below, so a name changed there makes
 * records already saved under the old one unreadable or read differently.
 */
#include "core/log_entry.h"

#include <array>
#include <type_traits>
#include <utility>

namespace torvix {

namespace {

// The size has to equal the number of rows: a larger one would pad the table with null names,
// which kind_from_name would then compare with a string. A new kind needs its row here and the
// size raised.
constexpr std::array<std::pair<LogKind, const char*>, 32> KIND_NAMES{{
    {LogKind::Line, "line"},
    {LogKind::EarlierDropped, "earlier_dropped"},
    {LogKind::LinesHeld, "lines_held"},
    {LogKind::Failed, "failed"},
    {LogKind::Retry, "retry"},
    {LogKind::SourceChanged, "source_changed"},
    {LogKind::LargerDropped, "larger_dropped"},
    {LogKind::NameTaken, "name_taken"},
    {LogKind::AttachmentDropped, "attachment_dropped"},
    {LogKind::SubtitleDropped, "subtitle_dropped"},
    {LogKind::PictureSubtitleDropped, "picture_subtitle_dropped"},
    {LogKind::ExtraStreamsDropped, "extra_streams_dropped"},
    {LogKind::ZeroCopyFailed, "zero_copy_failed"},
    {LogKind::GpuScaleFailed, "gpu_scale_failed"},
    {LogKind::HwDecodeFailed, "hw_decode_failed"},
    {LogKind::HwEncodeFailed, "hw_encode_failed"},
    {LogKind::QualityAnalysing, "quality_analysing"},
    {LogKind::QualityMeasured, "quality_measured"},
    {LogKind::QualityOverSource, "quality_over_source"},
    {LogKind::QualityChosen, "quality_chosen"},
    {LogKind::QualityUnmeasured, "quality_unmeasured"},
    {LogKind::TargetSourceUnder, "target_source_under"},
    {LogKind::TargetPresetOver, "target_preset_over"},
    {LogKind::TargetAudioSmall, "target_audio_small"},
    {LogKind::TargetFirstPass, "target_first_pass"},
    {LogKind::TargetOutput, "target_output"},
    {LogKind::TargetVideoLowered, "target_video_lowered"},
    {LogKind::TargetVideoRaised, "target_video_raised"},
    {LogKind::TargetAudioLowered, "target_audio_lowered"},
    {LogKind::TargetAudioFailed, "target_audio_failed"},
    {LogKind::TargetRedoKeptFirst, "target_redo_kept_first"},
    {LogKind::TargetRedoFailed, "target_redo_failed"},
}};

const char* kind_name(LogKind kind) {
    for (const auto& [k, name] : KIND_NAMES) {
        if (k == kind) {
            return name;
        }
    }
    // Reached just for a kind without a row; its record would then read back as a line.
    return "line";
}

std::optional<LogKind> kind_from_name(const std::string& name) {
    for (const auto& [k, n] : KIND_NAMES) {
        if (name == n) {
            return k;
        }
    }
    // An unknown name gives nothing instead of falling back to a line, so the reader can drop the
    // entry.
    return std::nullopt;
}

const char* level_name(QualityLevel level) {
    switch (level) {
        case QualityLevel::High:
            return "high";
        case QualityLevel::Compact:
            return "compact";
        case QualityLevel::Standard:
            break;
    }
    // Standard leaves the switch to end here, as would a value outside the enum, so a name is
    // returned in every case.
    return "standard";
}

}  // namespace

Json to_json(const LogEntry& e) {
    // A line keeps its text alone; other fields set on it are not saved.
    if (e.kind == LogKind::Line) {
        return Json(u8(e.text));
    }
    // Defaults are taken from a fresh entry, the same start the reader has, so changing an
    // initialiser in LogEntry also changes what a missing field means in saved records.
    const LogEntry blank;
    Json j = Json::object();
    j["kind"] = kind_name(e.kind);
    const auto text = [&](const char* key, const QString& v) {
        if (!v.isEmpty()) {
            j[key] = u8(v);
        }
    };
    text("text", e.text);
    text("name", e.name);
    text("other", e.other);
    // A value equal to its default is left out: a `crf` of 0 writes no key and reads back as 0,
    // while 23 is written.
    const auto number = [&](const char* key, auto v, auto unset) {
        if (v != unset) {
            j[key] = v;
        }
    };
    number("count", e.count, blank.count);
    number("crf", e.crf, blank.crf);
    number("next_crf", e.next_crf, blank.next_crf);
    number("bytes", e.bytes, blank.bytes);
    number("other_bytes", e.other_bytes, blank.other_bytes);
    number("kbps", e.kbps, blank.kbps);
    number("score", e.score, blank.score);
    // SSIM is the default and is shown by the missing key.
    if (e.metric != blank.metric) {
        j["metric"] = "vmaf";
    }
    if (e.level != blank.level) {
        j["level"] = level_name(e.level);
    }
    if (e.failure) {
        j["failure"] = to_json(*e.failure);
    }
    if (e.quality) {
        j["quality"] = to_json(*e.quality);
    }
    return j;
}

std::optional<LogEntry> log_entry_from_json(const Json& j) {
    if (j.is_string()) {
        return log_line(qstr(j.get<std::string>()));
    }
    if (!j.is_object()) {
        return std::nullopt;
    }
    const auto kind_it = j.find("kind");
    if (kind_it == j.end() || !kind_it->is_string()) {
        return std::nullopt;
    }
    const auto kind = kind_from_name(kind_it->get<std::string>());
    // The whole entry is dropped, since its figures mean nothing without a kind.
    if (!kind) {
        return std::nullopt;
    }
    LogEntry e;
    e.kind = *kind;
    read_text(j, "text", e.text);
    read_text(j, "name", e.name);
    read_text(j, "other", e.other);
    read_number(j, "count", e.count);
    read_number(j, "crf", e.crf);
    read_number(j, "next_crf", e.next_crf);
    read_number(j, "bytes", e.bytes);
    read_number(j, "other_bytes", e.other_bytes);
    read_number(j, "kbps", e.kbps);
    read_number(j, "score", e.score);
    if (const auto it = j.find("metric"); it != j.end() && it->is_string()) {
        e.metric = it->get<std::string>() == "vmaf" ? QualityMetric::Vmaf : QualityMetric::Ssim;
    }
    if (const auto it = j.find("level"); it != j.end() && it->is_string()) {
        // Compares against level_name's own output, so the names stay in one place; an unknown
        // name leaves Standard.
        for (const QualityLevel l :
             {QualityLevel::High, QualityLevel::Standard, QualityLevel::Compact}) {
            if (it->get<std::string>() == level_name(l)) {
                e.level = l;
            }
        }
    }
    if (const auto it = j.find("failure"); it != j.end()) {
        e.failure = failure_from_json(*it);
    }
    if (const auto it = j.find("quality"); it != j.end()) {
        e.quality = quality_choice_from_json(*it);
    }
    // Checked after the reads, so it covers a record that never had the key. These kinds carry
    // their message in `failure`.
    if ((e.kind == LogKind::Failed || e.kind == LogKind::TargetAudioFailed) && !e.failure) {
        return std::nullopt;  // nothing left to say
    }
    // Likewise, the choice itself is all this kind reports.
    if (e.kind == LogKind::QualityChosen && !e.quality) {
        return std::nullopt;
    }
    return e;
}

}  // namespace torvix
