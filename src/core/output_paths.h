#pragma once

#include "core/batch_options.h"

#include <QSet>
#include <QString>

namespace torvix {

inline constexpr const char* OUTPUT_SEP = "_";
inline constexpr const char* SOURCE_OUTPUT_SEP = "~";
inline constexpr const char* OUTPUT_CONTAINER_SUFFIX = "_输出";

// Normalised forms of the paths already handed out in one assignment pass.
using UsedPaths = QSet<QString>;

// The output file for one source. `rel_dir` is the source's folder relative to the parent of the
// folder the user added ("Trip/Day1"), empty for files added one by one. Without `used` only the
// disk guards against collisions.
QString compute_output_path(const QString& input_path, const QString& rel_dir,
                            const BatchOptions& o, UsedPaths* used = nullptr);

// The output planned at `planned` for `input_path`, renamed because something has taken that
// name since it was planned: the same folder and the plan's own rule (the first free number).
QString renumbered_output_path(const QString& planned, const QString& input_path,
                               const BatchOptions& o, UsedPaths* used);

// out_dir/stem + sep + n + ext for the first n from 1 that is neither on disk nor in `used`;
// the returned path is added to `used`.
QString unique_output_path(const QString& out_dir, const QString& stem, const QString& ext,
                           const QString& sep, UsedPaths* used);

// `out_dir`, or a sibling tree with "_输出" on its top folder when `out_dir` is the source's
// folder or lies inside it.
QString avoid_source_overlap(const QString& base, const QString& out_dir,
                             const QString& input_path);

// The file name without its last extension (".clip" keeps its leading dot as the name).
QString output_stem(const QString& input_path);

// The names in one folder's listing that are this program's outputs beside their sources: a video
// named "<stem>~<n>.<ext>" while a video of that stem lies in the same folder ("clip~1.mp4" next
// to "clip.mov"). Names compare as the platform's file system compares them.
QSet<QString> own_outputs_among(const QStringList& names);

}  // namespace torvix
