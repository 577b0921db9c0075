/*
 * Turns the arguments of torvix-cli into a CliRequest, or into a CliExit with a status and a text.
 * One table of flags drives the work: parse_command_line registers its rows with Qt's parser and
 * runs their handlers, and help_text prints them. The options start from the settings that
 * base_settings picks, the handlers then change them in the order typed, and checks on
 * combinations wait until the last handler has run. Handlers share no state but the request they
 * are given, where trims_given and files_from remember what was typed. Input paths are sorted out
 * last, because a path from a list and one typed by hand are treated differently when missing.
 * request_document turns a finished request back into JSON.
 */
#include "cli/cli_options.h"

#include "cli/cli_ledger.h"

#include "core/app_info.h"
#include "core/app_paths.h"
#include "core/option_edits.h"
#include "core/profiles.h"
#include "core/quality_target.h"
#include "core/settings_store.h"
#include "core/timecode.h"
#include "watch/ledger.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <array>
#include <functional>

namespace torvix {

namespace {

// A flag's reason to refuse its value, in Chinese and English; nothing when it took it.
using Refusal = std::optional<QString>;

// The text becomes a filled Refusal, so a handler can return this call directly. An empty Refusal,
// written as return {}, means the value was taken.
Refusal refuse(const QString& zh, const QString& en) {
    return zh + QStringLiteral(" / ") + en;
}

// The keys of a table, for the messages that list what a flag accepts.
template <typename Row>
QString keys_of(std::span<const Row> rows) {
    // Works for a table whose rows have a UTF-8 `key`; the keys come out in table order, so the
    // messages and the help list them alike.
    QStringList keys;
    for (const Row& r : rows) {
        keys << QString::fromUtf8(r.key);
    }
    return keys.join(QStringLiteral(", "));
}

// Blanks around the number are allowed, but the rest must be a whole decimal number: "12.5", an
// empty text and a number too large for int give nullopt. Callers test for that before they look
// at the range.
std::optional<int> whole_number(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

// Both ends are allowed values, so callers must compare with < lo and > hi to agree with the text.
Refusal out_of_range(int lo, int hi) {
    return refuse(QStringLiteral("取值范围 %1–%2").arg(lo).arg(hi),
                  QStringLiteral("must be %1 to %2").arg(lo).arg(hi));
}

Refusal set_preset(CliRequest& r, const QString& v) {
    // The key is looked up as typed, with no trimming or change of case, unlike the container's.
    // The test comes first so that choose_preset gets only a key found in the table.
    if (find_preset(v) == nullptr) {
        return refuse(QStringLiteral("未知预设，可选：") + keys_of(PRESETS()),
                      QStringLiteral("unknown preset, one of: ") + keys_of(PRESETS()));
    }
    choose_preset(r.options, v);
    return {};
}

Refusal set_crf(CliRequest& r, const QString& v) {
    // Gives the CRF back to the preset. The number is read from the preset selected at this
    // moment, which is the settings' one unless a --preset stood earlier on the command line.
    if (v == u"preset") {
        r.options.encode.crf_override = false;
        r.options.encode.crf = selected_preset(r.options).crf;
        return {};
    }
    const std::optional<int> n = whole_number(v);
    // The empty case has to be tested first, since *n may not be read without a number. Nothing is
    // written until the value has passed, so a refused one leaves the options as they were.
    if (!n || *n < CRF_MIN || *n > CRF_MAX) {
        return out_of_range(CRF_MIN, CRF_MAX);
    }
    r.options.encode.crf_override = true;
    r.options.encode.crf = *n;
    return {};
}

// Tries the custom form, then "original", then the fixed sizes. "Width:1280" is lowered to
// "width:1280", captured as "width" and "1280", and stored as CustomWidth with custom_px 1280.
Refusal set_resolution(CliRequest& r, const QString& v) {
    EncodeOptions& e = r.options.encode;
    const QString key = v.trimmed().toLower();
    // The anchors make the whole text match, so "width:1280px" falls through to the last refusal.
    // Only digits are captured: "width:-5" falls through too, rather than being reported as out of
    // range.
    static const QRegularExpression custom(QStringLiteral("^(width|height)[:=](\\d+)$"));
    if (const QRegularExpressionMatch m = custom.match(key); m.hasMatch()) {
        const std::optional<int> px = whole_number(m.captured(2));
        // A run of digits too long for an int still matches the pattern; whole_number then gives
        // nothing, and the user is told the range.
        if (!px || *px < CUSTOM_MIN_PX || *px > CUSTOM_MAX_PX) {
            return out_of_range(CUSTOM_MIN_PX, CUSTOM_MAX_PX);
        }
        // resize and resolution are set as a pair in each branch of this method. Setting one alone
        // would leave the other as the settings file or an earlier flag had it.
        e.resize = true;
        e.resolution = m.captured(1) == u"width" ? ResolutionChoice::CustomWidth
                                                 : ResolutionChoice::CustomHeight;
        e.custom_px = *px;
        return {};
    }
    if (key == u"original") {
        e.resize = false;
        e.resolution = ResolutionChoice::Original;
        return {};
    }
    for (const auto& [name, choice] : std::array<std::pair<const char*, ResolutionChoice>, 3>{
             {{"1080", ResolutionChoice::R1080},
              {"720", ResolutionChoice::R720},
              {"480", ResolutionChoice::R480}}}) {
        // "720" and "720p" both match. The key was lowered above, so "720P" does as well.
        if (key == QLatin1String(name) || key == QLatin1String(name) + u'p') {
            e.resize = true;
            e.resolution = choice;
            return {};
        }
    }
    return refuse(QStringLiteral("可选 original、1080、720、480、width:像素、height:像素"),
                  QStringLiteral("one of original, 1080, 720, 480, width:PX, height:PX"));
}

Refusal set_container(CliRequest& r, const QString& v) {
    const QString key = v.trimmed().toLower();
    if (find_format(key) == nullptr) {
        return refuse(QStringLiteral("未知格式，可选：") + keys_of(FORMATS()),
                      QStringLiteral("unknown container, one of: ") + keys_of(FORMATS()));
    }
    // Stores the lowered, trimmed key that was looked up, not the text as typed, so the options
    // hold the spelling find_format accepted.
    r.options.encode.format = key;
    return {};
}

// A cut length switches "去片头片尾" on; the end that is not given is not cut.
Refusal set_trim(CliRequest& r, const QString& v, bool head) {
    const std::optional<double> secs = parse_timecode(v);
    if (!secs) {
        return refuse(QStringLiteral("无法识别的时长（如 12.5、1:30、01:30:500）"),
                      QStringLiteral("not a length (such as 12.5, 1:30, 01:30:500)"));
    }
    EncodeOptions& e = r.options.encode;
    // Only the first trim flag clears both ends, which drops the cuts that came from the settings.
    // With both ends on in the settings, "--trim-head 12.5" clears them and turns the head back
    // on. A following "--trim-tail 1:30" finds trims_given set, so the head's cut stays and both
    // ends are cut.
    if (!r.trims_given) {
        r.trims_given = true;
        e.trim_head = false;
        e.trim_tail = false;
    }
    // Needed even when the settings already hold cut lengths, as trimming as a whole may be off
    // there or switched off by an earlier --no-trim. That flag clears only this field, so the ends
    // given before it count again once another trim flag follows.
    e.trim = true;
    (head ? e.trim_head : e.trim_tail) = true;
    (head ? e.head_seconds : e.tail_seconds) = normalised_timecode(*secs);
    return {};
}

// The last character decides the unit: "30%" is a percentage of the source, while "50", "50m" and
// "50 MB" are megabytes. Each branch sets the mode, the unit and that unit's number; the other
// unit's number is left alone.
Refusal set_target_size(CliRequest& r, const QString& v) {
    EncodeOptions& e = r.options.encode;
    QString text = v.trimmed().toLower();
    if (text.endsWith(u'%')) {
        // Percentages go through whole_number, so "12.5%" is refused although 12.5 may be given as
        // megabytes.
        const std::optional<int> pct = whole_number(text.chopped(1));
        if (!pct || *pct < TARGET_PERCENT_MIN || *pct > TARGET_PERCENT_MAX) {
            return out_of_range(TARGET_PERCENT_MIN, TARGET_PERCENT_MAX);
        }
        e.smart_mode = SmartMode::TargetSize;
        e.target_unit = TargetUnit::Percent;
        e.target_percent = *pct;
        return {};
    }
    for (const char* unit : {"mb", "m"}) {
        if (text.endsWith(QLatin1String(unit))) {
            text.chop(static_cast<qsizetype>(qstrlen(unit)));
            break;
        }
    }
    bool ok = false;
    const double mb = text.trimmed().toDouble(&ok);
    if (!ok || !(mb >= TARGET_MB_MIN && mb <= TARGET_MB_MAX)) {
        // The upper limit is printed with 'f' and no decimals, because the default number format
        // can turn a large value into an exponent.
        return refuse(QStringLiteral("目标体积为 %1–%2 MB，或 1%–100%")
                          .arg(TARGET_MB_MIN)
                          .arg(TARGET_MB_MAX, 0, 'f', 0),
                      QStringLiteral("a target size is %1 to %2 MB, or 1% to 100%")
                          .arg(TARGET_MB_MIN)
                          .arg(TARGET_MB_MAX, 0, 'f', 0));
    }
    e.smart_mode = SmartMode::TargetSize;
    e.target_unit = TargetUnit::Megabytes;
    e.target_mb = mb;
    return {};
}

Refusal set_quality(CliRequest& r, const QString& v) {
    const QString key = v.trimmed().toLower();
    for (const auto& [name, level] : std::array<std::pair<const char*, QualityLevel>, 3>{
             {{"high", QualityLevel::High},
              {"standard", QualityLevel::Standard},
              {"compact", QualityLevel::Compact}}}) {
        // A level can be given by its English key or by the name quality_level_name returns for
        // it. A new level needs a row here and a mention in the refusal's text below.
        if (key == QLatin1String(name) || key == quality_level_name(level)) {
            // Shares smart_mode with set_target_size, so the later of the two would win here.
            // parse_command_line keeps its own note of both flags to refuse the pair.
            r.options.encode.smart_mode = SmartMode::TargetQuality;
            r.options.encode.quality_level = level;
            return {};
        }
    }
    return refuse(QStringLiteral("可选 high（高）、standard（标准）、compact（省空间）"),
                  QStringLiteral("one of high, standard, compact"));
}

Refusal set_output_dir(CliRequest& r, const QString& v) {
    if (v.trimmed().isEmpty()) {
        return refuse(QStringLiteral("缺少目录"), QStringLiteral("a folder is needed"));
    }
    const QFileInfo fi(v.trimmed());
    // A folder that does not exist yet is accepted; only a path taken by something other than a
    // folder is refused.
    if (fi.exists() && !fi.isDir()) {
        return refuse(QStringLiteral("不是目录"), QStringLiteral("not a folder"));
    }
    // The path is made absolute against the current folder, so its meaning no longer depends on
    // where the program stands later.
    choose_output_dir(r.options, fi.absoluteFilePath());
    // Without this, --beside-source typed earlier, or the same choice in the settings, would stay
    // on beside the chosen folder.
    r.options.output_to_source = false;
    return {};
}

Refusal set_watch(CliRequest& r, const QString& v) {
    const QFileInfo fi(v.trimmed());
    // Stricter than the output folder: isDir() is false for a path that does not exist, so the
    // folder to watch must be there already.
    if (v.trimmed().isEmpty() || !fi.isDir()) {
        return refuse(QStringLiteral("不是已有的文件夹"), QStringLiteral("not an existing folder"));
    }
    r.watch = fi.absoluteFilePath();
    return {};
}

// A watch's wait in seconds, within `lo` to one day.
Refusal set_seconds(double& field, const QString& v, double lo) {
    bool ok = false;
    const double secs = v.trimmed().toDouble(&ok);
    constexpr double DAY = 24.0 * 3600.0;
    // The negated form refuses "nan" as well as values outside the range. With lo at 0.1, "0.05"
    // is refused and "86400", exactly one day, is taken; `field` keeps its old value on a refusal.
    if (!ok || !(secs >= lo && secs <= DAY)) {
        return refuse(QStringLiteral("秒数为 %1–%2").arg(lo).arg(DAY),
                      QStringLiteral("seconds from %1 to %2").arg(lo).arg(DAY));
    }
    field = secs;
    return {};
}

Refusal set_files_from(CliRequest& r, const QString& v) {
    QString error;
    const std::optional<QStringList> listed = read_file_list(v, &error);
    if (!listed) {
        return refuse(QStringLiteral("无法读取列表：") + error,
                      QStringLiteral("cannot read the list: ") + error);
    }
    // Set even when the list turns out empty. It lets parse_command_line tell an empty list, which
    // is fine, from a command line that names no files, which is an error.
    r.files_from = true;
    // Appends, so that --files-from can be given more than once. At this stage r.inputs holds
    // listed paths only; parse_command_line puts the typed ones in front later and relies on that.
    r.inputs += *listed;
    return {};
}

Refusal set_shard(CliRequest& r, const QString& v) {
    const std::optional<Shard> shard = parse_shard(v);
    if (!shard) {
        return refuse(QStringLiteral("应为 K/N，0 ≤ K < N（如 0/4）"),
                      QStringLiteral("K/N with 0 <= K < N is needed (such as 0/4)"));
    }
    r.shard = shard;
    return {};
}

Refusal set_ledger(CliRequest& r, const QString& v) {
    const QFileInfo fi(v.trimmed());
    // As with --output-dir, a folder that does not exist yet is accepted. Giving one does not by
    // itself make a run keep a ledger; uses_ledger decides that.
    if (v.trimmed().isEmpty() || (fi.exists() && !fi.isDir())) {
        return refuse(QStringLiteral("不是文件夹"), QStringLiteral("not a folder"));
    }
    r.ledger_dir = fi.absoluteFilePath();
    return {};
}

Refusal set_jobs(CliRequest& r, const QString& v) {
    const std::optional<int> n = whole_number(v);
    if (!n || *n < 1 || *n > JOBS_MAX) {
        return out_of_range(1, JOBS_MAX);
    }
    r.jobs = *n;
    return {};
}

// One flag: its names, its value's name (none: a switch), what --help says in both languages,
// and what it does to the request.
struct Flag {
    // The first name is the flag's key: values are counted under it, errors show it, and
    // parse_command_line compares it with "target-size" and "quality". Names of one letter are
    // shown with a single dash.
    QStringList names;
    // Being empty is what makes the flag a switch: the parser then expects no value, and `apply`
    // gets an empty string.
    QString value;
    const char* zh;
    const char* en;
    // Returns a refusal or nothing. It may be null only where `settings` is true, since
    // parse_command_line calls it for the other rows without testing it.
    std::function<Refusal(CliRequest&, const QString&)> apply;
    bool settings = false;  // read before every other flag: where the defaults come from
};

// A switch that sets one field.
template <typename Field>
std::function<Refusal(CliRequest&, const QString&)> set_to(Field field, bool on) {
    // `field` must return a reference into the request, which is why the lambdas in the table
    // spell out -> bool&. Without it they would return a copy of the bool, and the assignment
    // would not compile.
    return [field, on](CliRequest& r, const QString&) -> Refusal {
        field(r) = on;
        return {};
    };
}

const std::vector<Flag>& flags() {
    // Built once, on the first call, and not changed afterwards. parse_command_line keeps pointers
    // to the rows, so the table must stay in place for as long as those are used. The order of the
    // rows is the order of the help.
    static const std::vector<Flag> table = {
        // Where the defaults come from.
        {{QStringLiteral("settings")},
         QStringLiteral("FILE"),
         "用这个设置文件代替用户的 settings.json",
         "take the defaults from this settings file instead of the user's settings.json",
         nullptr,
         true},
        {{QStringLiteral("no-settings")},
         {},
         "不读设置文件：以新安装的默认值开始",
         "ignore settings.json: start from a new installation's defaults",
         nullptr,
         true},
        // The encode.
        {{QStringLiteral("preset"), QStringLiteral("p")},
         QStringLiteral("KEY"),
         "压缩预设（未指定 --crf 时 CRF 随预设）",
         "compression preset (the CRF follows it unless --crf is given)",
         set_preset},
        {{QStringLiteral("crf")},
         QStringLiteral("N|preset"),
         "画质 CRF 18–34，覆盖预设；preset：用预设的",
         "quality CRF 18 to 34 over the preset's; \"preset\": the preset's own",
         set_crf},
        {{QStringLiteral("resolution"), QStringLiteral("r")},
         QStringLiteral("RES"),
         "分辨率：original、1080、720、480（短边）、width:像素、height:像素",
         "picture size: original, 1080, 720, 480 (the short side), width:PX, height:PX",
         set_resolution},
        {{QStringLiteral("container"), QStringLiteral("format")},
         QStringLiteral("EXT"),
         "输出格式",
         "output container",
         set_container},
        {{QStringLiteral("trim-head")},
         QStringLiteral("TIME"),
         "去片头：剪掉开头这么长（如 12.5、1:30）",
         "cut this much off the start (such as 12.5, 1:30)",
         [](CliRequest& r, const QString& v) { return set_trim(r, v, true); }},
        {{QStringLiteral("trim-tail")},
         QStringLiteral("TIME"),
         "去片尾：剪掉结尾这么长",
         "cut this much off the end",
         [](CliRequest& r, const QString& v) { return set_trim(r, v, false); }},
        {{QStringLiteral("no-trim")},
         {},
         "不去片头片尾",
         "cut nothing off",
         set_to([](CliRequest& r) -> bool& { return r.options.encode.trim; }, false)},
        {{QStringLiteral("mute")},
         {},
         "去掉声音",
         "drop the sound",
         set_to([](CliRequest& r) -> bool& { return r.options.encode.mute; }, true)},
        {{QStringLiteral("no-mute")},
         {},
         "保留声音",
         "keep the sound",
         set_to([](CliRequest& r) -> bool& { return r.options.encode.mute; }, false)},
        {{QStringLiteral("keep-sound")},
         {},
         "保留原音轨（容器能装时原样复制）",
         "copy the sound track as it is when the container holds it",
         set_to([](CliRequest& r) -> bool& { return r.options.encode.keep_sound; }, true)},
        {{QStringLiteral("no-keep-sound")},
         {},
         "重新编码声音",
         "encode the sound again",
         set_to([](CliRequest& r) -> bool& { return r.options.encode.keep_sound; }, false)},
        {{QStringLiteral("gpu")},
         {},
         "用显卡编码",
         "encode on the graphics card",
         set_to([](CliRequest& r) -> bool& { return r.options.encode.gpu; }, true)},
        {{QStringLiteral("no-gpu")},
         {},
         "不用显卡编码",
         "encode in software",
         set_to([](CliRequest& r) -> bool& { return r.options.encode.gpu; }, false)},
        {{QStringLiteral("no-compress")},
         {},
         "不压缩，只按去片头片尾快速剪切",
         "do not compress: only cut by stream copy",
         set_to([](CliRequest& r) -> bool& { return r.options.encode.compress; }, false)},
        {{QStringLiteral("compress")},
         {},
         "压缩（默认）",
         "compress (the default)",
         set_to([](CliRequest& r) -> bool& { return r.options.encode.compress; }, true)},
        {{QStringLiteral("target-size")},
         QStringLiteral("SIZE"),
         "目标体积：每个文件 MB（如 50、50MB）或源文件的百分比（如 30%）",
         "target size: MB per file (such as 50, 50MB) or a percentage of each source (such as 30%)",
         set_target_size},
        {{QStringLiteral("quality")},
         QStringLiteral("LEVEL"),
         "智能画质：high（高）、standard（标准）、compact（省空间）",
         "smart quality: high, standard, compact",
         set_quality},
        {{QStringLiteral("no-smart")},
         {},
         "关闭目标体积与智能画质",
         "no target size, no smart quality",
         [](CliRequest& r, const QString&) -> Refusal {
             // Only the mode goes off; the target size and the quality level keep their values,
             // unused until a mode is chosen again.
             r.options.encode.smart_mode = SmartMode::Off;
             return {};
         }},
        // Where the outputs go and what is taken in.
        {{QStringLiteral("output-dir"), QStringLiteral("o")},
         QStringLiteral("DIR"),
         "输出目录",
         "the folder the outputs go to",
         set_output_dir},
        {{QStringLiteral("desktop")},
         {},
         "输出到桌面",
         "outputs to the desktop",
         [](CliRequest& r, const QString&) -> Refusal {
             // An unset folder stands for the desktop. Both fields are written so that an earlier
             // --output-dir or --beside-source, or the same choice from the settings, does not
             // outlive this flag.
             r.options.output_dir.reset();
             r.options.output_to_source = false;
             return {};
         }},
        {{QStringLiteral("beside-source")},
         {},
         "输出到各自源文件旁边",
         "each output beside its source",
         set_to([](CliRequest& r) -> bool& { return r.options.output_to_source; }, true)},
        {{QStringLiteral("keep-structure")},
         {},
         "在输出目录中保留文件夹结构",
         "keep the folders' structure in the output folder",
         set_to([](CliRequest& r) -> bool& { return r.options.keep_structure; }, true)},
        {{QStringLiteral("flat")},
         {},
         "所有输出放在同一个目录",
         "every output in one folder",
         set_to([](CliRequest& r) -> bool& { return r.options.keep_structure; }, false)},
        {{QStringLiteral("keep-source-if-larger")},
         {},
         "输出更大时保留原文件（删除输出）",
         "an output larger than its source is deleted, the source kept",
         set_to([](CliRequest& r) -> bool& { return r.options.keep_source_if_larger; }, true)},
        {{QStringLiteral("keep-larger-output")},
         {},
         "输出更大时也保留输出",
         "keep an output even when it is larger than its source",
         set_to([](CliRequest& r) -> bool& { return r.options.keep_source_if_larger; }, false)},
        {{QStringLiteral("skip-compressed")},
         {},
         "跳过本程序放在源文件旁的输出",
         "leave out this program's outputs lying beside their sources",
         set_to([](CliRequest& r) -> bool& { return r.options.skip_compressed; }, true)},
        {{QStringLiteral("include-compressed")},
         {},
         "也处理本程序放在源文件旁的输出",
         "take this program's outputs beside their sources too",
         set_to([](CliRequest& r) -> bool& { return r.options.skip_compressed; }, false)},
        // The run.
        {{QStringLiteral("detect-segments")},
         {},
         "先检测每个文件的片头片尾，剪掉可信度高的",
         "first detect each file's opening and ending, and cut the sure ones",
         set_to([](CliRequest& r) -> bool& { return r.detect_segments; }, true)},
        {{QStringLiteral("jobs"), QStringLiteral("j")},
         QStringLiteral("N"),
         "同时压缩的文件数（默认：软件编码 1 个，显卡 2–4 个）",
         "files encoded at once (default: 1 in software, 2 to 4 on the graphics card)",
         set_jobs},
        // Long runs and runs shared out among machines.
        {{QStringLiteral("watch")},
         QStringLiteral("DIR"),
         "持续监视文件夹：新的或改过的视频写完后压缩，每个只压缩一次（记在台账里）",
         "watch a folder: new or changed videos are compressed once they stop growing, each "
         "once (kept in the ledger)",
         set_watch},
        {{QStringLiteral("settle")},
         QStringLiteral("SECONDS"),
         "监视时文件大小和时间不变多久才算写完（默认 3 秒）",
         "how long a watched file must stay unchanged before it is taken (default 3)",
         [](CliRequest& r, const QString& v) { return set_seconds(r.settle_seconds, v, 0.1); }},
        {{QStringLiteral("rescan")},
         QStringLiteral("SECONDS"),
         "监视时每隔多久重读整个文件夹（网络共享上唯一的办法；默认 10 秒，有变更通知时 6 倍）",
         "how often a watched folder is read again in full (the only way on network shares; "
         "default 10; six times as long where change notices work)",
         [](CliRequest& r, const QString& v) { return set_seconds(r.rescan_seconds, v, 0.1); }},
        {{QStringLiteral("files-from")},
         QStringLiteral("LIST"),
         "从列表文件读入路径，每行一个（UTF-8，跳过空行和 # 注释；- 为标准输入）",
         "read paths from a list file, one a line (UTF-8; blank lines and # comments skipped; "
         "- for the standard input)",
         set_files_from},
        {{QStringLiteral("shard")},
         QStringLiteral("K/N"),
         "只处理 N 份中的第 K 份（从 0 起，按路径稳定划分，如 $SLURM_ARRAY_TASK_ID/4）",
         "take only part K of N (from 0, a stable split by path, such as "
         "$SLURM_ARRAY_TASK_ID/4)",
         set_shard},
        {{QStringLiteral("ledger")},
         QStringLiteral("DIR"),
         "台账文件夹（默认在程序的内容文件夹里）",
         "the ledger's folder (default: in the program's contents folder)",
         set_ledger},
        {{QStringLiteral("dry-run"), QStringLiteral("n")},
         {},
         "只列出每个文件的输出路径和估计体积，不写任何文件",
         "only list each file's output path and estimate; nothing is written",
         set_to([](CliRequest& r) -> bool& { return r.dry_run; }, true)},
        {{QStringLiteral("measure")},
         {},
         "与 --dry-run 一起：估计体积时试压样本（更准，更慢）",
         "with --dry-run: estimate by encoding samples (closer, slower)",
         set_to([](CliRequest& r) -> bool& { return r.measure; }, true)},
        {{QStringLiteral("json")},
         {},
         "每个事件输出一行 JSON（输出不是终端时默认如此）",
         "one JSON object a line per event (the default when the output is not a terminal)",
         set_to([](CliRequest& r) -> bool& { return r.json; }, true)},
        {{QStringLiteral("print-options")},
         {},
         "打印合成后的选项（JSON）后退出",
         "print the resolved options as JSON and exit",
         set_to([](CliRequest& r) -> bool& { return r.print_options; }, true)},
        {{QStringLiteral("verbose")},
         {},
         "在标准错误输出引擎日志",
         "the engine's log on the standard error",
         set_to([](CliRequest& r) -> bool& { return r.verbose; }, true)},
    };
    return table;
}

// For errors about the command line as a whole, with the usage line added. A refused flag value
// gets a shorter message, put together in parse_command_line.
QString usage_error(const QString& zh, const QString& en) {
    return QStringLiteral("torvix-cli: ") + zh + QStringLiteral(" / ") + en +
           QStringLiteral(
               "\n用法 / usage: torvix-cli [选项 / options] 文件或文件夹 / files or folders…  "
               "(--help)\n");
}

// The settings the flags start from; a refusal when a given file cannot be read.
std::variant<Settings, QString> base_settings(const QCommandLineParser& parser, QString* source) {
    // `source` is filled in on each path, before any file is read, and ends up as settings_source
    // in request_document. The two flags cannot both be set here, as parse_command_line has
    // refused that already.
    if (parser.isSet(QStringLiteral("no-settings"))) {
        *source = QStringLiteral("defaults");
        return default_settings();
    }
    if (parser.isSet(QStringLiteral("settings"))) {
        // If --settings is repeated, value() gives the last one, in line with the rule that later
        // flags win.
        const QString path = QFileInfo(parser.value(QStringLiteral("settings"))).absoluteFilePath();
        *source = path;
        const std::optional<Settings> doc = parse_json_file(path);
        // Valid JSON that is not an object, such as a list, is refused too: there would be no
        // named settings to merge.
        if (!doc || !doc->is_object()) {
            return usage_error(QStringLiteral("无法读取设置文件 ") + path,
                               QStringLiteral("cannot read the settings file ") + path);
        }
        // The file is merged into the defaults rather than used alone, so it may hold only some of
        // the settings.
        return deep_merge(default_settings(), *doc);
    }
    *source = settings_path();
    // This branch has no refusal of its own: only a file the user named can end the run here.
    return load_settings();
}

}  // namespace

// The flags come from the table, so a new row shows up by itself. --help and --version are written
// by hand below, because they are registered outside the table.
QString help_text() {
    QString out =
        QString::fromUtf8(APP_NAME) +
        QStringLiteral(" 命令行 / command line %1\n\n").arg(QString::fromUtf8(APP_VERSION)) +
        QStringLiteral(
            "用法 / usage: torvix-cli [选项 / options] 文件或文件夹 / files or folders…\n\n"
            "未给出的选项取自用户的 settings.json（与窗口相同）。\n"
            "Options not given come from the user's settings.json, as in the window.\n\n");
    for (const Flag& f : flags()) {
        QString names;
        for (const QString& n : f.names) {
            // Builds the heading of a flag: the names "preset" and "p" with the value KEY give
            // "--preset, -p KEY".
            names += (names.isEmpty() ? QString() : QStringLiteral(", ")) +
                     (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        }
        if (!f.value.isEmpty()) {
            names += u' ' + f.value;
        }
        // The three texts go into a single arg() call, which replaces the markers in one pass.
        // With chained calls, a % followed by a digit inside one text could be taken for a marker.
        out += QStringLiteral("  %1\n      %2\n      %3\n")
                   .arg(names, QString::fromUtf8(f.zh), QString::fromUtf8(f.en));
    }
    out += QStringLiteral(
        "  -h, --help\n      显示本帮助\n      show this help\n"
        "  -v, --version\n      显示版本\n      show the version\n\n");
    out += QStringLiteral("预设 / presets: ") + keys_of(PRESETS()) + u'\n';
    out += QStringLiteral("格式 / containers: ") + keys_of(FORMATS()) + QStringLiteral("\n\n");
    out += QStringLiteral(
        "退出状态 / exit status: 0 全部完成 / all done, 1 有文件失败 / some failed, "
        "2 参数错误 / bad arguments, 130 被中断 / interrupted\n");
    return out;
}

// Nothing is printed and the process is not ended here; the caller gets a request to run or an
// exit to carry out. The steps depend on their order: parse, settle the settings, apply the flags,
// check combinations, pass the options through the store, then resolve the paths.
std::variant<CliRequest, CliExit> parse_command_line(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    // Holds each spelling of a flag, long and short, because optionNames() reports the names as
    // they were typed.
    QHash<QString, const Flag*> by_name;
    for (const Flag& f : flags()) {
        parser.addOption(f.value.isEmpty() ? QCommandLineOption(f.names)
                                           : QCommandLineOption(f.names, QString(), f.value));
        for (const QString& n : f.names) {
            by_name.insert(n, &f);
        }
    }
    // parse() only reports an error, whereas QCommandLineParser's process() would print it and end
    // the program. The return value can then carry the status and the bilingual text.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString& name = unknown.first();
            // The parser gives names without dashes, so they are put back: "x" is shown as "-x"
            // and "fast" as "--fast".
            const QString shown =
                (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
            return CliExit{EXIT_BAD_ARGUMENTS,
                           usage_error(QStringLiteral("未知选项 ") + shown,
                                       QStringLiteral("unknown option ") + shown)};
        }
        // Other errors, such as a missing value, have only Qt's own wording, which takes the place
        // of the English half.
        return CliExit{EXIT_BAD_ARGUMENTS,
                       usage_error(QStringLiteral("参数错误"), parser.errorText())};
    }
    // Comes after the parse, so an unknown option is reported even beside --help, but before the
    // settings are read, so a bad settings file cannot block the help.
    if (parser.isSet(help)) {
        return CliExit{EXIT_ALL_DONE, help_text()};
    }
    if (parser.isSet(version)) {
        return CliExit{EXIT_ALL_DONE,
                       QStringLiteral("torvix-cli %1\n").arg(QString::fromUtf8(APP_VERSION))};
    }
    if (parser.isSet(QStringLiteral("settings")) && parser.isSet(QStringLiteral("no-settings"))) {
        return CliExit{
            EXIT_BAD_ARGUMENTS,
            usage_error(QStringLiteral("--settings 与 --no-settings 不能同时使用"),
                        QStringLiteral("--settings and --no-settings exclude each other"))};
    }

    CliRequest request;
    const auto base = base_settings(parser, &request.settings_source);
    if (const QString* refusal = std::get_if<QString>(&base)) {
        return CliExit{EXIT_BAD_ARGUMENTS, *refusal};
    }
    SettingsStore store(std::get<Settings>(base));
    request.options = store.options();

    // In the order given, each occurrence with its own value: a later flag changes what an
    // earlier one set, as a later click does in the window.
    QHash<QString, int> seen;
    // Noted apart from the options, because smart_mode remembers only the last choice. A mode that
    // comes from the settings does not count, so --target-size can replace a smart quality chosen
    // there.
    bool target_size = false;
    bool quality = false;
    for (const QString& name : parser.optionNames()) {
        const Flag* f = by_name.value(name);
        // Rows marked `settings` were used by base_settings already and have a null `apply`;
        // calling it would throw.
        if (f == nullptr || f->settings) {
            continue;
        }
        // Occurrences are counted under the first name, whichever spelling was typed. For "-p a
        // --preset b", values("preset") is [a, b]; seen["preset"] is 0 and then 1, so the first
        // round applies a and the second b.
        const QString key = f->names.first();
        QString value;
        if (!f->value.isEmpty()) {
            const QStringList values = parser.values(key);
            value = values.value(seen[key]++);
        }
        target_size = target_size || key == u"target-size";
        quality = quality || key == u"quality";
        // The first refusal ends the parse, and the half-changed request is dropped with it.
        if (const Refusal why = f->apply(request, value)) {
            // Uses the flag's first name, not the one typed: "-j 0" is reported as "--jobs 0".
            const QString shown =
                QStringLiteral("--") + key + (f->value.isEmpty() ? QString() : u' ' + value);
            return CliExit{EXIT_BAD_ARGUMENTS, QStringLiteral("torvix-cli: ") + shown +
                                                   QStringLiteral("：") + *why + u'\n'};
        }
    }
    // Both flags are refused in either order, even with --no-smart between them, since the two
    // notes are not taken back.
    if (target_size && quality) {
        // The window's dialog offers one smart mode at a time.
        return CliExit{
            EXIT_BAD_ARGUMENTS,
            usage_error(QStringLiteral("--target-size 与 --quality 只能选一个"),
                        QStringLiteral("--target-size and --quality exclude each other"))};
    }
    // Checked after the loop, so --measure may stand before or after --dry-run.
    if (request.measure && !request.dry_run) {
        return CliExit{EXIT_BAD_ARGUMENTS,
                       usage_error(QStringLiteral("--measure 只用于 --dry-run"),
                                   QStringLiteral("--measure goes with --dry-run"))};
    }
    // Without compression only a cut has something to do (the window's start refuses it too);
    // the cuts detection may find are not known yet.
    if (run_mode(request.options) == RunMode::Nothing && !request.detect_segments) {
        // Judged on the options left after the last flag, so a setting taken from the settings
        // file can lead here as well as a flag.
        return CliExit{EXIT_BAD_ARGUMENTS,
                       usage_error(QStringLiteral("--no-compress 需要去片头片尾（--trim-head、"
                                                  "--trim-tail），且不能缩放或输出 webm"),
                                   QStringLiteral("--no-compress needs a cut (--trim-head, "
                                                  "--trim-tail), no resizing and no webm"))};
    }
    // The command line never powers the machine off: what follows a run is the script's to say.
    request.options.shutdown = false;
    // Through the store, as the window keeps what its controls hand over.
    store.set_options(request.options);
    // Read back so that the request carries the options as the store holds them, not as they were
    // handed in.
    request.options = store.options();

    // The list's paths (--files-from) are in the inputs already, after the command line's.
    QStringList given = parser.positionalArguments();
    // Marks where the list's paths begin. With a and b typed and c and d listed, `given` is [a, b,
    // c, d] and this is 2: a missing c goes to request.missing, while a missing b ends the parse
    // with an error.
    const qsizetype first_listed = given.size();
    given += request.inputs;
    // The listed paths are in `given` by now. Without clearing, they would stay here as written
    // and be added a second time by the loop below.
    request.inputs.clear();
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QString& input = given[i];
        const QFileInfo fi(input);
        // Must stand before the plain test for a missing file, which would otherwise refuse the
        // whole command line for a listed path as well.
        if (!fi.exists() && i >= first_listed) {
            // A list is made before its run: a file gone since then is this run's failure,
            // not a reason to stop every other file (and every other shard) of the list.
            request.missing << fi.absoluteFilePath();
            continue;
        }
        if (!fi.exists()) {
            return CliExit{EXIT_BAD_ARGUMENTS,
                           usage_error(QStringLiteral("找不到 ") + input,
                                       QStringLiteral("no such file or folder: ") + input)};
        }
        // Absolute paths do not depend on the current folder, which matters because shards are
        // split by path.
        request.inputs << fi.absoluteFilePath();
    }
    if (!request.watch.isEmpty()) {
        // inputs alone would not show an empty list, or one whose files are gone, so files_from is
        // tested too.
        if (!request.inputs.isEmpty() || request.files_from || request.dry_run || request.shard) {
            return CliExit{EXIT_BAD_ARGUMENTS,
                           usage_error(QStringLiteral("--watch 不与文件、--files-from、--shard "
                                                      "或 --dry-run 同用"),
                                       QStringLiteral("--watch takes no files, --files-from, "
                                                      "--shard or --dry-run"))};
        }
        return request;
    }
    // Also reached when none of the listed files exist: the request goes out with no inputs, and
    // the lost files stand in request.missing.
    if (request.files_from && request.inputs.isEmpty() && !request.print_options) {
        // An empty list is a share of nothing: not an error of the command line.
        return request;
    }
    // --print-options needs no files, as it only shows what the options came to.
    if (request.inputs.isEmpty() && !request.print_options) {
        return CliExit{EXIT_BAD_ARGUMENTS,
                       usage_error(QStringLiteral("没有给出文件或文件夹"),
                                   QStringLiteral("no files or folders given"))};
    }
    return request;
}

bool uses_ledger(const CliRequest& request) {
    // --ledger is not among the conditions: it says where a ledger goes, not that one is kept.
    // request_document relies on this to show a null ledger for a plain run.
    return !request.watch.isEmpty() || request.files_from || request.shard.has_value();
}

Json request_document(const CliRequest& request) {
    // Starts from the defaults, not from the user's settings, so a setting that write_options does
    // not write shows its default value here.
    Settings doc = default_settings();
    write_options(doc, request.options);
    Json inputs = Json::array();
    for (const QString& i : request.inputs) {
        inputs.push_back(u8(i));
    }
    // The keys are the same for every request: watch, shard and ledger are null when not in use,
    // so a reader need not test whether they exist. A shard with index 0 and count 4 is written as
    // "0/4", the form --shard takes.
    return Json{
        {"settings_source", u8(request.settings_source)},
        {"options", doc},
        {"jobs", request.jobs},
        {"detect_segments", request.detect_segments},
        {"dry_run", request.dry_run},
        {"measure", request.measure},
        {"inputs", inputs},
        {"watch", request.watch.isEmpty() ? Json(nullptr) : Json(u8(request.watch))},
        {"shard",
         request.shard
             ? Json(u8(QStringLiteral("%1/%2").arg(request.shard->index).arg(request.shard->count)))
             : Json(nullptr)},
        {"ledger", uses_ledger(request) ? Json(u8(ledger_folder(request))) : Json(nullptr)}};
}

}  // namespace torvix
