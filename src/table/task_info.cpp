/*
 * Builds the rows of a task's info view from the task, the batch options and the run state, then
 * flattens them into copy text. info_sections puts the sections in screen order and calls one
 * helper for each larger section; full_info_text only walks the finished list and reads no
 * options. Whether the source exists and when it was modified come in as arguments. Titles and
 * keys are translated in the "TaskInfo" context, and the dialog compares some of them by text, so
 * changing one means changing both places.
 */
#include "table/task_info.h"

#include "core/app_info.h"
#include "core/av1.h"
#include "core/estimator.h"
#include "core/file_cuts.h"
#include "core/output_paths.h"
#include "core/profiles.h"
#include "core/quality_target.h"
#include "core/stream_plan.h"
#include "core/target_size.h"
#include "table/cell_values.h"
#include "table/failure_text.h"
#include "table/formatting.h"
#include "table/hdr_text.h"
#include "table/label_text.h"
#include "table/log_category.h"
#include "table/log_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <numeric>

namespace torvix {

namespace {

QString dash() {
    return QString::fromUtf8(PLACEHOLDER);
}

// Only an empty string is replaced; a value made of spaces passes through unchanged.
QString or_dash(const QString& v) {
    return v.isEmpty() ? dash() : v;
}

// An invalid date formats to an empty string, so the caller tests isValid() first and shows the
// dash itself.
QString stamp(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Percent with one decimal, as the saving lines show it.
// The CRF row: what "智能画质" chose, what it will choose by, or the options' own CRF.
QString crf_text(const Task& t, const BatchOptions& o) {
    // A choice already stored on the task wins over the options, which are not looked at in that
    // case.
    if (t.quality) {
        return quality_choice_text(*t.quality);
    }
    // No choice is stored yet, so there is no number to show and the row names only the quality
    // level. This is tested before the size target, so it wins when both apply.
    if (target_quality_applies(o)) {
        return QCoreApplication::translate("TaskInfo", "按「智能画质」（%1）分析后选定")
            .arg(quality_level_label(o.encode.quality_level));
    }
    if (target_size_applies(o)) {
        // Held to a size, the encode runs at a bit rate: the preset's CRF plays no part.
        return QCoreApplication::translate("TaskInfo", "不用 CRF：按「目标体积」控制码率");
    }
    const int crf = video_params(o).crf;
    if (av1_preset(o)) {
        // The program's scale, and what SVT-AV1 is given for it.
        return QCoreApplication::translate("TaskInfo", "%1（SVT-AV1 CRF %2）")
            .arg(crf)
            .arg(svt_crf(crf));
    }
    return QString::number(crf);
}

// Share of the source that is gone: 300 out of 1000 gives "70.0%", and an output larger than its
// source gives a negative figure, 1200 of 1000 being "-20.0%". The division has no guard here, so
// callers check that the source size is not zero.
QString saving(double out, double source) {
    return QString::number((1.0 - out / source) * 100.0, 'f', 1) + u'%';
}

// Has three shapes: a single row when there is no record, three rows when the file has no picture,
// and the full table otherwise. info_sections appends the HDR rows to whatever comes back, so they
// follow these rows.
InfoSection video_section(const std::optional<MediaInfo>& media) {
    InfoSection sec{QCoreApplication::translate("TaskInfo", "视频"), {}};
    if (!media) {
        sec.rows.push_back({QCoreApplication::translate("TaskInfo", "媒体信息"),
                            QCoreApplication::translate(
                                "TaskInfo", "未能读取（文件可能已损坏、被占用或非标准封装）")});
        return sec;
    }
    const MediaInfo& m = *media;
    // Both must be missing for the file to count as having no picture. If only one is missing, the
    // full table is shown with a dash in the gap.
    if (m.width == 0 && m.vcodec.empty()) {
        sec.rows = {{QCoreApplication::translate("TaskInfo", "视频流"),
                     QCoreApplication::translate("TaskInfo", "无视频流（可能是纯音频文件）")},
                    {QCoreApplication::translate("TaskInfo", "时长"), fmt_duration(m.duration)},
                    {QCoreApplication::translate("TaskInfo", "总码率"),
                     fmt_bps(static_cast<double>(m.overall_bps))}};
        return sec;
    }
    // Parts are joined only when present: codec "h264", profile "High" and level "4.1" become
    // "H264 · High · Level 4.1". An unknown codec keeps its dash in front of whatever follows.
    QString codec = or_dash(qstr(m.vcodec).toUpper());
    if (!m.vprofile.empty()) {
        codec += QStringLiteral(" · ") + qstr(m.vprofile);
    }
    if (!m.vlevel.empty()) {
        codec += QStringLiteral(" · Level ") + qstr(m.vlevel);
    }
    // The size as the picture is shown, so a phone's portrait clip reads as portrait.
    QString size =
        m.width != 0 && m.height != 0
            ? QStringLiteral("%1 × %2 ").arg(m.width).arg(m.height) + aspect_text(m.width, m.height)
            : dash();
    // Width and height are shown just as the record holds them; the angle is only added as a note
    // and nothing is swapped here.
    if (m.rotation != 0) {
        size += QCoreApplication::translate("TaskInfo", " · 旋转 %1°").arg(m.rotation);
    }
    // A frame rate of zero means unknown and shows the dash; otherwise it is rounded to two
    // decimals, so 23.976 reads "23.98 fps".
    sec.rows = {
        {QCoreApplication::translate("TaskInfo", "视频编码"), codec},
        {QCoreApplication::translate("TaskInfo", "分辨率"), size},
        {QCoreApplication::translate("TaskInfo", "帧率"),
         m.fps != 0.0 ? QString::number(m.fps, 'f', 2) + QStringLiteral(" fps") : dash()},
        {QCoreApplication::translate("TaskInfo", "像素格式"), or_dash(qstr(m.pix_fmt))},
        {QCoreApplication::translate("TaskInfo", "色彩空间"), or_dash(qstr(m.color_space))},
        {QCoreApplication::translate("TaskInfo", "时长"), fmt_duration(m.duration)},
        {QCoreApplication::translate("TaskInfo", "视频码率"),
         fmt_bps(static_cast<double>(m.video_bps))},
        {QCoreApplication::translate("TaskInfo", "总码率"),
         fmt_bps(static_cast<double>(m.overall_bps))},
    };
    return sec;
}

InfoSection audio_section(const std::optional<MediaInfo>& media) {
    InfoSection sec{QCoreApplication::translate("TaskInfo", "音频"), {}};
    // Two cases share this branch but not their wording: without a record the sound is unknown,
    // while a record without audio says there is none.
    if (!media || !media->has_audio) {
        sec.rows.push_back({QCoreApplication::translate("TaskInfo", "音频流"),
                            media ? QCoreApplication::translate("TaskInfo", "无音频流")
                                  : QCoreApplication::translate("TaskInfo", "未知")});
        return sec;
    }
    const MediaInfo& m = *media;
    QString codec = or_dash(qstr(m.acodec).toUpper());
    if (!m.aprofile.empty()) {
        codec += QStringLiteral(" · ") + qstr(m.aprofile);
    }
    // A sample rate of zero shows the dash, and channel_text does the same for a missing or zero
    // channel count.
    sec.rows = {
        {QCoreApplication::translate("TaskInfo", "音频编码"), codec},
        {QCoreApplication::translate("TaskInfo", "采样率"),
         m.sample_rate != 0 ? QString::number(m.sample_rate) + QStringLiteral(" Hz") : dash()},
        {QCoreApplication::translate("TaskInfo", "声道"), channel_text(m.channels)},
        {QCoreApplication::translate("TaskInfo", "音频码率"),
         fmt_bps(static_cast<double>(m.audio_bps))},
    };
    return sec;
}

// Maps the stream's kind to its label. The last return also catches any kind not tested above, so
// an unfamiliar kind still gets a row.
QString stream_kind_name(const std::string& kind) {
    if (kind == "video") {
        return QCoreApplication::translate("TaskInfo", "视频");
    }
    if (kind == "audio") {
        return QCoreApplication::translate("TaskInfo", "音频");
    }
    if (kind == "subtitle") {
        return QCoreApplication::translate("TaskInfo", "字幕");
    }
    if (kind == "attachment") {
        return QCoreApplication::translate("TaskInfo", "附件");
    }
    return QCoreApplication::translate("TaskInfo", "数据");
}

// What the source's stream is: codec, sound figures, language and title.
QString stream_text(const MediaStream& s) {
    // The list starts with the codec or a dash, so the joined text is never empty. A stereo AAC
    // track at 48000 Hz in language "eng" reads "AAC · 48000 Hz · 立体声 · eng".
    QStringList parts{or_dash(qstr(s.codec).toUpper())};
    // Rate and channels are added only for sound and only when positive; unlike in the audio
    // section, an unknown figure is left out instead of shown as a dash.
    if (s.kind == "audio") {
        if (s.sample_rate > 0) {
            parts << QString::number(s.sample_rate) + QStringLiteral(" Hz");
        }
        if (s.channels > 0) {
            parts << channel_text(s.channels);
        }
    }
    if (s.cover) {
        parts << QCoreApplication::translate("TaskInfo", "封面图");
    }
    if (!s.language.empty()) {
        parts << qstr(s.language);
    }
    if (!s.title.empty()) {
        parts << QCoreApplication::translate("TaskInfo", "「") + qstr(s.title) +
                     QCoreApplication::translate("TaskInfo", "」");
    }
    return parts.join(QStringLiteral(" · "));
}

// What the encode does with it.
QString fate_text(const MediaStream& s, const StreamPlan& plan) {
    // Looks for the stream in the plan's four kept lists, matching by the source index, not by
    // position. The first match decides the text; a stream found in none of them falls through to
    // the dropped wording below.
    for (const auto* kept : {&plan.video, &plan.audio, &plan.subtitles, &plan.attachments}) {
        for (const KeptStream& k : *kept) {
            if (k.source.index != s.index) {
                continue;
            }
            if (s.kind == "video") {
                return QCoreApplication::translate("TaskInfo", "保留（按预设压缩）");
            }
            if (k.codec == u"copy") {
                return QCoreApplication::translate("TaskInfo", "保留（原样复制）");
            }
            // The encoder name is upper-cased before "LIB" is removed, so "libopus" becomes
            // "OPUS". The order matters because the removal is case-sensitive.
            return QCoreApplication::translate("TaskInfo", "保留（转为 ") +
                   k.codec.toUpper().remove(QStringLiteral("LIB")) +
                   QCoreApplication::translate("TaskInfo", "）");
        }
    }
    // From here on the stream is in no kept list, so its kind alone picks the wording.
    if (s.kind == "audio") {
        return QCoreApplication::translate("TaskInfo", "去掉（静音）");
    }
    if (s.kind == "video") {
        return QCoreApplication::translate("TaskInfo", "去掉（只保留第一路画面）");
    }
    return QCoreApplication::translate("TaskInfo", "去掉");
}

// Every stream of the source and, when the file is processed, what becomes of it; the chapters;
// and why a stream the container cannot hold is dropped.
std::optional<InfoSection> tracks_section(const std::optional<MediaInfo>& media,
                                          const BatchOptions& o) {
    // An empty result tells info_sections to add no section at all, as opposed to a section
    // without rows.
    if (!media) {
        return std::nullopt;
    }
    // One picture and one sound are what the two sections above already show in full.
    int pictures = 0;
    int sounds = 0;
    // Chapters alone are enough to make the section appear, even with one picture and one sound.
    bool others = !media->chapters.empty();
    for (const MediaStream& s : media->streams) {
        pictures += s.kind == "video" ? 1 : 0;
        sounds += s.kind == "audio" ? 1 : 0;
        others = others || (s.kind != "video" && s.kind != "audio");
    }
    // One video and one audio stream without chapters give no section; a second sound track, a
    // subtitle or any other kind brings it up.
    if (!others && pictures <= 1 && sounds <= 1) {
        return std::nullopt;
    }
    InfoSection sec{QCoreApplication::translate("TaskInfo", "全部轨道"), {}, true};
    const RunMode mode = run_mode(o);
    const bool processed = mode != RunMode::Nothing;
    // The plan is kept non-const because it is adjusted below for joined spans before any row
    // reads it.
    StreamPlan plan =
        plan_streams(o, media->streams, !media->chapters.empty(), mode == RunMode::FastCut);
    // A stretch taken out of the middle: the joined spans are decoded, and subtitles and
    // attachments, whose times would still be the source's, are left out (as the encode does).
    const bool joined = mode == RunMode::Encode && kept_spans(o, media->duration).size() > 1;
    // Must be worked out before the two lists are cleared below; afterwards both are empty and the
    // note would never be shown.
    const bool cut_out = joined && (!plan.subtitles.empty() || !plan.attachments.empty());
    if (joined) {
        // Joined sound cannot stay a plain copy, so copied tracks get the encoder picked for their
        // channel count. fate_text then reports a conversion where it would have said the track is
        // copied as is.
        for (KeptStream& k : plan.audio) {
            if (k.codec == u"copy") {
                k.codec = sound_encoder(o, k.source.channels);
            }
        }
        // Emptying the lists is what makes fate_text report these streams as dropped, since it
        // finds them in no kept list.
        plan.subtitles.clear();
        plan.attachments.clear();
    }
    // Rows follow the source's own stream order and numbering, for example "#0 视频". The fate is
    // added after an arrow only when the run does something with the file.
    for (const MediaStream& s : media->streams) {
        QString value = stream_text(s);
        if (processed) {
            value += QStringLiteral(" → ") + fate_text(s, plan);
        }
        sec.rows.push_back(
            {QStringLiteral("#%1 %2").arg(s.index).arg(stream_kind_name(s.kind)), value});
    }
    if (!media->chapters.empty()) {
        // The count goes in as the plural number that replaces %n, which takes an int, hence the
        // cast.
        QString value = QCoreApplication::translate("TaskInfo", "%n 个", nullptr,
                                                    static_cast<int>(media->chapters.size()));
        if (processed) {
            value += plan.chapters
                         ? QCoreApplication::translate("TaskInfo", " → 保留（随剪切平移）")
                         : QCoreApplication::translate("TaskInfo", " → 去掉（AVI 不能带章节）");
        }
        sec.rows.push_back({QCoreApplication::translate("TaskInfo", "章节"), value});
    }
    if (processed) {
        // Reads the plan after the changes for joined spans. All notes go into one row, a line
        // each, and no row is added when there are none.
        QStringList notes = log_lines(dropped_stream_entries(o, plan));
        if (cut_out) {
            notes << QCoreApplication::translate(
                "TaskInfo", "本文件去掉了中段片头：字幕和附件的时间对不上，已去掉");
        }
        if (!notes.isEmpty()) {
            sec.rows.push_back(
                {QCoreApplication::translate("TaskInfo", "说明"), notes.join(u'\n')});
        }
    }
    return sec;
}

// A failed task without a stored failure still gets its section: an empty Failure stands in and
// explain_failure is asked about that. The cause is the first row, which the dialog colours as
// such.
InfoSection failure_section(const Task& t, bool exists) {
    const Failure failure = t.failure.value_or(Failure{});
    const FailureReason reason = explain_failure(failure, exists);
    InfoSection sec{QCoreApplication::translate("TaskInfo", "失败原因"),
                    {{QCoreApplication::translate("TaskInfo", "失败原因"), reason.cause}},
                    true};
    // A message of our own carries no ffmpeg output; then the task's log has its last lines,
    // without the program's own words already given as the cause (ffmpeg may never have run).
    QStringList output = reason.output;
    if (output.isEmpty()) {
        // The failure's own text is split into lines so that each log line can be compared with
        // it. A line must match one of these exactly, while the comparison with the cause ignores
        // surrounding spaces.
        const QStringList own = failure_text(failure).split(u'\n');
        QStringList log;
        for (const QString& line : log_lines(t.log)) {
            if (line.trimmed() != reason.cause.trimmed() && !own.contains(line)) {
                log << line;
            }
        }
        // Keeps the last FAILURE_OUTPUT_LINES lines. With a shorter log the subtraction goes
        // negative and is raised to 0, so the whole log is kept. The limit applies after
        // filtering, so removed lines do not use up places.
        output = log.mid(std::max<qsizetype>(0, log.size() - FAILURE_OUTPUT_LINES));
    }
    // If both the failure and the filtered log are empty, the section holds the cause alone.
    if (!output.isEmpty()) {
        sec.rows.push_back(
            {QCoreApplication::translate("TaskInfo", "ffmpeg 输出"), output.join(u'\n')});
    }
    return sec;
}

// The run mode picks the opening rows: encode, fast cut or nothing to do. Real or estimated
// savings follow, then the output path if there is one.
InfoSection estimate_section(const Task& t, const BatchOptions& o, const SizeEstimates* est) {
    InfoSection sec{QCoreApplication::translate("TaskInfo", "压缩预估"), {}};
    const RunMode mode = run_mode(o);
    const bool compress = mode == RunMode::Encode;
    const bool fast_cut = mode == RunMode::FastCut;
    OutputEstimate estimate;
    // An estimate is asked for only when the run makes a file; otherwise the default value stays
    // and the rows below do not print it.
    if (compress || fast_cut) {
        estimate = output_estimate(t, o, est);
    }
    const long long est_bytes = estimate.bytes;
    // Said only for a file still to do: a finished one shows its real size below.
    const bool pending = estimate.bytes > 0 && t.status != TaskStatus::Completed;
    // The method is added in brackets only while the figure is still a forecast.
    const QString est_text =
        estimate_text(estimate) +
        (pending ? QCoreApplication::translate("TaskInfo", "（") + estimate_method(estimate) +
                       QCoreApplication::translate("TaskInfo", "）")
                 : QString());
    if (compress) {
        sec.rows = {
            {QCoreApplication::translate("TaskInfo", "当前档位"), preset_label(selected_preset(o))},
            // "实际" only once the file is made: before, it is the CRF the encode will take.
            {t.status == TaskStatus::Completed ? QCoreApplication::translate("TaskInfo", "实际 CRF")
                                               : QStringLiteral("CRF"),
             crf_text(t, o)},
            {QCoreApplication::translate("TaskInfo", "预估输出"), est_text},
        };
    } else if (fast_cut) {
        sec.rows = {{QCoreApplication::translate("TaskInfo", "模式"),
                     QCoreApplication::translate("TaskInfo", "极速剪切（不重新编码）")},
                    {QCoreApplication::translate("TaskInfo", "预估输出"), est_text}};
    } else {
        sec.rows = {
            {QCoreApplication::translate("TaskInfo", "模式"),
             QCoreApplication::translate("TaskInfo", "未开启压缩")},
            {QCoreApplication::translate("TaskInfo", "输出体积"),
             QCoreApplication::translate("TaskInfo", "—（未勾选去片头片尾，不会处理文件）")}};
    }
    // Real figures need both the completed state and a recorded size. A completed task without a
    // size goes to the branch below and shows the estimated saving, provided a mode is on.
    if (t.status == TaskStatus::Completed && t.output_size) {
        const auto out = static_cast<double>(*t.output_size);
        sec.rows.push_back(
            {QCoreApplication::translate("TaskInfo", "实际输出"),
             t.larger_dropped ? fmt_mb(out) + QCoreApplication::translate("TaskInfo", "（已删除）")
                              : fmt_mb(out)});
        if (output_larger(t)) {
            sec.rows.push_back({QCoreApplication::translate("TaskInfo", "结果"), larger_text(t)});
        }
        // Keeps the division in saving() away from a zero source size; the row is then left out.
        if (t.source_size != 0) {
            sec.rows.push_back({QCoreApplication::translate("TaskInfo", "实际节省"),
                                saving(out, static_cast<double>(t.source_size))});
        }
    } else if ((compress || fast_cut) && t.status != TaskStatus::Failed) {
        // A failed file saved nothing, and its estimate says little about what it could save.
        sec.rows.push_back(
            {QCoreApplication::translate("TaskInfo", "预估节省"),
             est_bytes != 0 && t.source_size != 0
                 ? saving(static_cast<double>(est_bytes), static_cast<double>(t.source_size))
                 : dash()});
    }
    if (t.output_path && !t.output_path->isEmpty()) {
        // The dialog looks for this very key to move the path out of the two-column grid into a
        // field of its own. With another key it would be laid out as an ordinary value.
        sec.rows.push_back({QCoreApplication::translate("TaskInfo", "输出路径"),
                            QDir::toNativeSeparators(*t.output_path)});
        // The note compares the name that was taken with the path really used, so it is given only
        // once the file is finished.
        if (t.status == TaskStatus::Completed && t.taken_path) {
            sec.rows.push_back({QCoreApplication::translate("TaskInfo", "输出说明"),
                                taken_name_note(*t.taken_path, *t.output_path)});
        }
    }
    return sec;
}

}  // namespace

// Divides both sides by their greatest common divisor: 1920 × 1080 share 120 and give 16:9.
// Nothing is rounded to a familiar ratio, so 1366 × 768 gives 683:384. Both values are positive
// past the check, so the divisor is at least 1.
QString aspect_text(long long w, long long h) {
    if (w <= 0 || h <= 0) {
        return {};
    }
    const long long g = std::gcd(w, h);
    return QCoreApplication::translate("TaskInfo", "（%1:%2）").arg(w / g).arg(h / g);
}

QString channel_text(std::optional<long long> n) {
    // A missing count is treated as 0, so both show the dash. The default branch is reached only
    // by a non-zero count, which means n holds a value there and may be dereferenced; 3 gives "3
    // 声道".
    switch (n.value_or(0)) {
        case 0:
            return dash();
        case 1:
            return QCoreApplication::translate("TaskInfo", "单声道");
        case 2:
            return QCoreApplication::translate("TaskInfo", "立体声");
        case 6:
            return QCoreApplication::translate("TaskInfo", "5.1 声道");
        case 8:
            return QCoreApplication::translate("TaskInfo", "7.1 声道");
        default:
            return QString::number(*n) + QCoreApplication::translate("TaskInfo", " 声道");
    }
}

InfoDump info_sections(const Task& t, const BatchOptions& o, const RunState& run, bool exists,
                       const std::optional<QDateTime>& mtime, const SizeEstimates* est) {
    InfoDump dump;
    const double size = static_cast<double>(t.source_size);
    // The date needs all three: the file was found, a time was passed in and that time is valid.
    // Otherwise the row stays and shows the dash.
    dump.push_back({QCoreApplication::translate("TaskInfo", "文件"),
                    {{QCoreApplication::translate("TaskInfo", "文件名"), or_dash(t.input_name)},
                     {QCoreApplication::translate("TaskInfo", "状态"), status_name(t, run)},
                     {QCoreApplication::translate("TaskInfo", "原始大小"),
                      fmt_mb(size) + QStringLiteral("  ·  ") + fmt_bytes_exact(size)},
                     {QCoreApplication::translate("TaskInfo", "修改时间"),
                      exists && mtime && mtime->isValid() ? stamp(*mtime) : dash()}}});
    if (t.status == TaskStatus::Failed) {
        dump.push_back(failure_section(t, exists));
    }
    // The dialog recognises this section by its title and draws a path field in place of the usual
    // card; the row itself serves the copy text.
    dump.push_back(
        {QCoreApplication::translate("TaskInfo", "完整路径"),
         {{QCoreApplication::translate("TaskInfo", "完整路径"), or_dash(t.input_path)}}});
    // The section appears only when cuts_note returns something for this task.
    if (const auto cuts = cuts_note(t, o)) {
        dump.push_back({QCoreApplication::translate("TaskInfo", "片头片尾"),
                        {{QCoreApplication::translate("TaskInfo", "本文件的片头片尾"), *cuts}}});
    }
    // An empty record is no record: nothing could be read.
    std::optional<MediaInfo> media = t.media;
    // Clearing a record equal to a default one lets the sections below test one thing only,
    // whether media holds a value. It works on a copy because the task is const.
    if (media && *media == MediaInfo{}) {
        media.reset();
    }
    dump.push_back(video_section(media));
    if (media) {
        const BatchOptions own = options_for(o, t);
        // The rows go to dump.back(), which must still be the video section. This block therefore
        // has to stay between pushing the video section and pushing the audio section.
        for (auto& row : hdr_rows(media->colour, own, output_takes_ten_bit(media->colour, own))) {
            dump.back().rows.push_back(std::move(row));
        }
    }
    dump.push_back(audio_section(media));
    // The tracks are judged by the options resolved for this task, as the HDR rows above are.
    if (auto tracks = tracks_section(media, options_for(o, t))) {
        dump.push_back(std::move(*tracks));
    }
    dump.push_back(estimate_section(t, o, est));
    return dump;
}

// Writes each section as a bracketed title, its "key：value" lines and an empty line. A value with
// line breaks, such as ffmpeg's output, keeps them and so spans several lines.
QString full_info_text(const Task& t, const InfoDump& dump, const QDateTime& now) {
    QStringList lines{
        QCoreApplication::translate("TaskInfo", "文件信息 · ") + or_dash(t.input_name),
        QCoreApplication::translate("TaskInfo", "导出时间：") + stamp(now),
        QCoreApplication::translate("TaskInfo", "工具：") + app_display_name() +
            QStringLiteral(" v") + QString::fromUtf8(APP_VERSION),
        QString()};
    for (const InfoSection& sec : dump) {
        lines << QCoreApplication::translate("TaskInfo", "【") + sec.title +
                     QCoreApplication::translate("TaskInfo", "】");
        for (const auto& [key, value] : sec.rows) {
            // Empty values become the dash here too, matching what the dialog's value labels show.
            lines << key + QCoreApplication::translate("TaskInfo", "：") + or_dash(value);
        }
        lines << QString();
    }
    QString text = lines.join(u'\n');
    // The last section leaves an empty line behind, and its last value may end in blanks. All
    // trailing white space goes first, so that the one line break added below is the only one.
    while (!text.isEmpty() && text.back().isSpace()) {
        text.chop(1);
    }
    return text + u'\n';
}

}  // namespace torvix
