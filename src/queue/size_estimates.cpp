#include "queue/size_estimates.h"

#include "core/target_size.h"

#include "core/estimator.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace torvix {

namespace {

// A file measured under many option sets keeps the latest few.
constexpr std::size_t MAX_ENTRIES_PER_FILE = 16;

bool done(const Task& t) {
    return t.status == TaskStatus::Completed;
}

}  // namespace

EncodeOptions encode_options(const BatchOptions& o) {
    return encode_in_effect(o.encode);
}

namespace {

// The run's correction holds for the batch's encode settings, whatever each file's own cuts.
EncodeOptions run_key(const BatchOptions& o) {
    EncodeOptions k = encode_options(o);
    k.own_cuts.reset();
    return k;
}

}  // namespace

std::optional<FileStamp> stamp_file(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        return std::nullopt;
    }
    return FileStamp{path, fi.size(), fi.lastModified().toMSecsSinceEpoch()};
}

std::optional<double> median_ratio(std::vector<double> ratios) {
    // A NaN would also break the ordering that std::sort relies on.
    std::erase_if(ratios, [](double r) { return !(std::isfinite(r) && r > 0.0); });
    if (ratios.empty()) {
        return std::nullopt;
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t n = ratios.size();
    // Sorted ratios 0.8, 0.9, 1.1 and 2.0 give (0.9 + 1.1) / 2 = 1.0, so one outlier hardly moves
    // the result.
    return n % 2 == 1 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2.0;
}

const MeasuredSize* SizeEstimates::measured(const Task& t, const BatchOptions& o) const {
    const auto it = files_.constFind(t.input_path);
    if (it == files_.cend() || it->stamp.size != t.source_size) {
        return nullptr;
    }
    const EncodeOptions key = encode_options(options_for(o, t));
    for (const Entry& e : it->entries) {
        if (e.options == key) {
            return &e.size;
        }
    }
    return nullptr;
}

void SizeEstimates::note_file(const FileStamp& file) {
    // An unknown path gets an empty entry here, which then takes the stamp.
    FileEntry& f = files_[file.path];
    if (!(f.stamp == file)) {
        f.stamp = file;
        f.entries.clear();
    }
}

void SizeEstimates::store(const FileStamp& file, const BatchOptions& o, const MeasuredSize& m) {
    note_file(file);
    FileEntry& f = files_[file.path];
    const EncodeOptions key = encode_options(o);
    std::erase_if(f.entries, [&key](const Entry& e) { return e.options == key; });
    if (f.entries.size() >= MAX_ENTRIES_PER_FILE) {
        f.entries.erase(f.entries.begin());
    }
    f.entries.push_back({key, m});
}

std::optional<FileStamp> SizeEstimates::stamp_of(const QString& path) const {
    const auto it = files_.constFind(path);
    if (it == files_.cend()) {
        return std::nullopt;
    }
    return it->stamp;
}

void SizeEstimates::forget_all() {
    files_.clear();
}

OutputEstimate SizeEstimates::raw_estimate(const Task& t, const BatchOptions& o) const {
    OutputEstimate e;
    // Held to a size, the encode aims at its target, which the formula's figure already is;
    // samples at the preset's quality would say nothing about it.
    if (run_mode(o) == RunMode::Encode && !target_size_applies(o)) {
        if (const MeasuredSize* m = measured(t, o); m != nullptr && m->total_bytes > 0) {
            e.bytes = m->total_bytes;
            e.measured = true;
            e.samples = m->samples;
            e.sure = m->sure;
            return e;
        }
    }
    e.bytes = estimate_output_size(static_cast<double>(t.source_size), options_for(o, t),
                                   t.media ? &*t.media : nullptr);
    return e;
}

OutputEstimate SizeEstimates::estimate(const Task& t, const BatchOptions& o) const {
    OutputEstimate e = raw_estimate(t, o);
    // The correction says how far the formula was off; a measured figure already is the encode's.
    if (e.bytes > 0 && !e.measured && !done(t)) {
        if (const auto f = correction(o)) {
            e.bytes = std::max(1LL, std::llround(static_cast<double>(e.bytes) * *f));
            e.corrected = true;
        }
    }
    return e;
}

void SizeEstimates::start_run() {
    run_options_.reset();
    predicted_.clear();
    ratios_.clear();
    factor_.reset();
}

void SizeEstimates::encode_started(const Task& t, const BatchOptions& o) {
    const EncodeOptions key = run_key(o);
    if (!run_options_ || !(*run_options_ == key)) {
        // Options that changed mid-run (they cannot while the run holds them) start afresh.
        start_run();
        run_options_ = key;
    }
    // Only a formula figure says how far the formula is off.
    if (const OutputEstimate e = raw_estimate(t, o); e.bytes > 0 && !e.measured) {
        predicted_.insert(t.id, e.bytes);
    }
}

void SizeEstimates::task_changed(const Task& t) {
    const auto it = predicted_.constFind(t.id);
    if (it == predicted_.cend() || is_encoding(t.status)) {
        return;
    }
    const long long predicted = *it;
    // Taken out however the encode ended, so later changes of the task cannot count it twice.
    predicted_.erase(it);
    if (!done(t) || !t.output_size || *t.output_size <= 0) {
        return;
    }
    ratios_.push_back(static_cast<double>(*t.output_size) / static_cast<double>(predicted));
    factor_ = median_ratio(ratios_);
}

std::optional<double> SizeEstimates::correction(const BatchOptions& o) const {
    // Estimates under options other than the run's stay uncorrected.
    if (!factor_ || !run_options_ || !(*run_options_ == run_key(o))) {
        return std::nullopt;
    }
    return factor_;
}

}  // namespace torvix
