/*
 * Splits the files by folder, has each folder examined in turn, and puts the findings back at the
 * files' own positions. A folder with one file goes to detect_single_file, a larger one to
 * detect_series, and both advance the same progress count.
 */
#include "detect/segment_detect.h"

#include "detect/print_cache.h"

#include <QDir>
#include <QFileInfo>
#include <map>

namespace torvix {

std::vector<std::vector<std::size_t>> series_groups(const std::vector<DetectInput>& files) {
    std::vector<std::vector<std::size_t>> groups;
    std::map<QString, std::size_t> by_folder;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString folder = QDir::cleanPath(QFileInfo(files[i].path).absolutePath());
        // emplace leaves a known folder's entry alone and returns it, so it->second is the group's
        // index either way. Files from folders A, B, A give {0, 2} and {1}.
        const auto [it, added] = by_folder.emplace(folder, groups.size());
        if (added) {
            groups.emplace_back();
        }
        groups[it->second].push_back(i);
    }
    return groups;
}

std::vector<SegmentFinding> detect_segments(const QString& ffmpeg,
                                            const std::vector<DetectInput>& files,
                                            const std::atomic<bool>& cancel,
                                            const DetectProgress& progress,
                                            const DetectTuning& tuning) {
    prune_print_cache_folder();
    const int total = static_cast<int>(files.size()) * 2;
    int done = 0;
    const auto step = [&] {
        ++done;
        // Calling an empty std::function would throw, and `progress` is empty by default.
        if (progress) {
            progress(done, total);
        }
    };
    std::vector<SegmentFinding> out(files.size());
    for (const auto& group : series_groups(files)) {
        if (cancel.load()) {
            return {};
        }
        if (group.size() == 1) {
            out[group[0]] = detect_single_file(ffmpeg, files[group[0]], cancel, step);
            continue;
        }
        std::vector<DetectInput> members;
        for (std::size_t i : group) {
            members.push_back(files[i]);
        }
        const std::vector<SegmentFinding> found =
            detect_series(ffmpeg, members, cancel, step, tuning);
        // A cancelled series comes back empty, and found[k] below would then read past its end.
        if (found.size() != group.size()) {
            return {};
        }
        for (std::size_t k = 0; k < group.size(); ++k) {
            out[group[k]] = found[k];
        }
    }
    // A single file returns a finding even when cancelled, so a stop during the last group is
    // caught here.
    if (cancel.load()) {
        return {};
    }
    return out;
}

}  // namespace torvix
