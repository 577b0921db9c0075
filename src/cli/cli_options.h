#pragma once

#include "core/batch_options.h"
#include "core/json.h"
#include "watch/file_list.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace torvix {

// The exit statuses of the command line.
inline constexpr int EXIT_ALL_DONE = 0;
inline constexpr int EXIT_SOME_FAILED = 1;
inline constexpr int EXIT_BAD_ARGUMENTS = 2;
inline constexpr int EXIT_INTERRUPTED = 130;

// The most encodes --jobs lets run side by side.
inline constexpr int JOBS_MAX = 32;

// What one start of the command line asks for: the batch options (the user's settings with the
// flags over them, exactly as the window would hold them), the files and folders, and how the
// run reports.
struct CliRequest {
    BatchOptions options;
    QStringList inputs;  // absolute paths, in the order given
    bool json = false;   // one JSON object a line even on a terminal
    bool dry_run = false;
    bool measure = false;  // estimates measured on samples of each file, not the formula's
    bool detect_segments = false;
    bool print_options = false;
    bool verbose = false;  // the engine's log on the standard error
    int jobs = 0;          // encodes at once; 0: as the window decides (one, or 2–4 on the GPU)
    // Where the defaults came from: the user's settings.json, a given file, or none.
    QString settings_source;

    // A long run over a folder: new and changed videos under it are compressed once they have
    // settled, each once (the ledger), until the run is interrupted. Empty: no watch.
    QString watch;
    double settle_seconds = 3.0;   // unchanged this long before a watched file is taken
    double rescan_seconds = 10.0;  // the watched folder is read again this often
    // The part of the inputs this run takes (--shard K/N); absent: all.
    std::optional<Shard> shard;
    // Inputs were read from a list file (--files-from).
    bool files_from = false;
    // The list's entries that did not exist (absolute paths): reported, and the run fails.
    QStringList missing;
    // Where the ledger of done files is kept; empty: the contents folder's.
    QString ledger_dir;

    // The flags' own bookkeeping: whether a trim length was given (then the other end is not
    // cut unless it is given too).
    bool trims_given = false;
};

// The command line ends before running anything: help, version, or bad arguments.
struct CliExit {
    int status = EXIT_ALL_DONE;
    QString text;  // printed on the standard output (status 0) or the standard error
};

// Reads the command line (argv[0] first). The defaults are the user's settings.json, or the
// file of --settings, or a new installation's with --no-settings; each flag then changes the
// options the way its control in the window does, in the order the flags are given. A value
// out of its range, an unknown flag or value, an input on the command line that does not exist:
// CliExit with EXIT_BAD_ARGUMENTS and a message in Chinese and English. A --files-from entry
// that does not exist goes into CliRequest::missing instead.
std::variant<CliRequest, CliExit> parse_command_line(const QStringList& arguments);

// Whether the run keeps the ledger: a watch folder, a list file or a shard, which are the runs
// that are started again over the same files and must not do one twice.
bool uses_ledger(const CliRequest& request);

// The help text, every flag in Chinese and in English.
QString help_text();

// What --print-options writes: the options as settings.json would hold them, and the
// command line's own choices.
Json request_document(const CliRequest& request);

}  // namespace torvix
