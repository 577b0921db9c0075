#pragma once

#include "core/batch_options.h"
#include "ffmpeg/sample_measure.h"
#include "queue/task.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace torvix {

// The output size the table shows for a file not encoded yet, and how it was obtained.
struct OutputEstimate {
    long long bytes = 0;     // 0: no estimate
    bool measured = false;   // from encoded samples, else from the formula
    int samples = 0;         // how many samples a measured figure rests on
    bool sure = true;        // a measured figure that can be relied on (else a rough one)
    bool corrected = false;  // scaled by what this run's finished files came out at
};

// The key a measurement is cached under: the encode's own options in effect. Nothing outside
// BatchOptions::encode reaches it, so the output folder, the shutdown or a later option of that
// kind can never tell two keys apart.
EncodeOptions encode_options(const BatchOptions& o);

// The identity of a file's contents as far as a cached measurement goes.
struct FileStamp {
    QString path;
    long long size = 0;
    qint64 mtime_ms = 0;
    bool operator==(const FileStamp&) const = default;
};
// Read from disk; nothing when the file cannot be read.
std::optional<FileStamp> stamp_file(const QString& path);

// The median of the ratios, nothing for an empty list; ratios that are not positive numbers
// are left out.
std::optional<double> median_ratio(std::vector<double> ratios);

// What the table knows about output sizes beyond the formula: the measurements, per file and
// encode options (in memory only), and the correction this run's finished files give. GUI
// thread only.
class SizeEstimates {
public:
    // The measurement of this task's file under these options, if one was made for the file as
    // it was when its measurement was asked for.
    const MeasuredSize* measured(const Task& t, const BatchOptions& o) const;
    void store(const FileStamp& file, const BatchOptions& o, const MeasuredSize& m);
    // Records the file's stamp, dropping measurements of an older version of it.
    void note_file(const FileStamp& file);
    std::optional<FileStamp> stamp_of(const QString& path) const;
    void forget_all();

    // The estimate before any correction: measured when there is a measurement, else the
    // formula's.
    OutputEstimate raw_estimate(const Task& t, const BatchOptions& o) const;
    // The estimate shown: a formula figure scaled by the run's correction for a file not done
    // yet; a measured figure as it is.
    OutputEstimate estimate(const Task& t, const BatchOptions& o) const;

    // This run's correction of the formula: a new run starts without one; each file the run
    // finishes whose estimate at its encode's start was the formula's adds its real size over
    // that figure (a measured one, a failed or cancelled encode adds nothing). It lasts as long as
    // the run: what a run's files came out at says nothing reliable about files added or left after
    // it.
    void start_run();
    void end_run() { start_run(); }
    void encode_started(const Task& t, const BatchOptions& o);
    void task_changed(const Task& t);
    // The median of this run's ratios, for the options the run encodes with.
    std::optional<double> correction(const BatchOptions& o) const;

private:
    struct Entry {
        EncodeOptions options;
        MeasuredSize size;
    };
    struct FileEntry {
        FileStamp stamp;
        std::vector<Entry> entries;
    };
    QHash<QString, FileEntry> files_;  // by path

    std::optional<EncodeOptions> run_options_;
    QHash<QString, long long> predicted_;  // task id -> estimate at its encode's start
    std::vector<double> ratios_;
    std::optional<double> factor_;
};

}  // namespace torvix
