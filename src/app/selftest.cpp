/*
 * Gathers facts about the program's setup into one JSON object and stores it as a file.
 * build_selftest_report() first records what needs no ffmpeg and then, inside a try block, what
 * does, so a failure there still leaves a report with the first facts and an "error" text.
 * run_selftest() builds the report, writes it and derives the exit status from its "ok" entry.
 */
#include "app/selftest.h"

#include "app/log_category.h"
#include "core/app_info.h"
#include "core/app_paths.h"
#include "core/estimator.h"
#include "core/own_file.h"
#include "core/profiles.h"
#include "core/settings_store.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "table/failure_text.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <exception>

namespace torvix {

namespace {

// Fixed figures stand in for a probed file, so the estimates depend on the options and the
// estimator, not on a video at hand.
MediaInfo sample_media(int w, int h, long long audio_bps) {
    MediaInfo m;
    m.duration = 279.28;
    m.width = w;
    m.height = h;
    m.fps = 29.97;
    m.audio_bps = audio_bps;
    m.has_audio = true;
    return m;
}

// Rounds to tenths of a MiB, with halves going to the even digit in the default rounding mode:
// 1310720 bytes are 1.25 MiB, 12.5 tenths, and give 1.2.
double mib_one_decimal(long long bytes) {
    return std::nearbyint(static_cast<double>(bytes) / 1024.0 / 1024.0 * 10.0) / 10.0;
}

Json string_list(const QStringList& list) {
    Json arr = Json::array();
    for (const QString& item : list) {
        arr.push_back(u8(item));
    }
    return arr;
}

}  // namespace

Json build_selftest_report() {
    Json r = Json::object();
    r["app"] = APP_NAME;
    r["version"] = APP_VERSION;
    r["frozen"] = current_layout() == Layout::Installed;
    r["app_dir"] = u8(app_dir());
    r["desktop_dir"] = u8(desktop_dir());
    const BatchOptions defaults;
    r["default_preset"] = u8(defaults.encode.preset);
    Json keys = Json::array();
    for (const Preset& p : PRESETS()) {
        keys.push_back(p.key);
    }
    r["preset_keys"] = keys;
    // Stays false unless the try block runs to its last line, so an exception on the way needs no
    // extra handling.
    r["ok"] = false;
    try {
        const QString ffmpeg = find_ffmpeg();
        r["ffmpeg"] = u8(ffmpeg);
        r["default_output_dir"] = u8(resolve_output_dir(defaults));
        // The command is recorded in the report and not run here, so the two file names need not
        // exist.
        const BuildResult built =
            build_args(QStringLiteral("in.mp4"), QStringLiteral("out.mp4"), defaults, 10.0, ffmpeg);
        r["default_command"] = string_list(built.cmd);
        r["naming"] = {{"default", "<原名>_1.mp4"}, {"source_dir", "<原名>~1.mp4"}};
        r["keep_structure"] = defaults.keep_structure;
        r["output_to_source"] = defaults.output_to_source;
        const MediaInfo first = sample_media(1920, 1080, 317000);
        const MediaInfo second = sample_media(1280, 720, 128000);
        // The inputs are whole MiB counts in bytes: 699 × 1048576 = 732954624, and 16 × 1048576 =
        // 16777216 below.
        r["estimate_699mb_default_mb"] =
            mib_one_decimal(estimate_output_size(732954624.0, defaults, &first));
        r["estimate_recompressed_16mb_mb"] =
            mib_one_decimal(estimate_output_size(16777216.0, defaults, &second));
#ifdef Q_OS_WIN
        r["hidden_console"] = true;
#else
        r["hidden_console"] = nullptr;
#endif
        // A path alone is not enough: it has to lead to an existing file.
        r["ok"] = QFileInfo(ffmpeg).isFile();
    } catch (const FfmpegError& e) {
        r["error"] = u8(failure_text(e.failure()));
    } catch (const std::exception& e) {
        r["error"] = e.what();
    }
    return r;
}

int run_selftest() {
    Json report;
    try {
        report = build_selftest_report();
    } catch (const std::exception& e) {
        qCCritical(log_app) << "self-test report not built:" << e.what();
        return 2;
    } catch (...) {
        // ffmpeg's search and the estimator may let a library's non-std exception through; the
        // self-test still ends with status 2.
        qCCritical(log_app) << "self-test report not built: unknown exception";
        return 2;
    }
    // Invalid UTF-8 is replaced instead of making dump() throw, which matters as this call stands
    // outside the try block.
    const std::string text =
        report.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
    const QString path = QDir(contents_dir()).filePath(QStringLiteral("selftest.json"));
    if (!QDir().mkpath(contents_dir())) {
        return 2;
    }
    if (!drop_link(path)) {
        return 2;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed or short
    // write leaves an earlier report as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        return 2;
    }
    return report.value("ok", false) ? 0 : 1;
}

}  // namespace torvix
