#pragma once

#include <QString>
#include <functional>

namespace torvix {

// Every output is written under a temporary name beside its final one and moved there only when
// it is complete: ".<final name without extension>.torvix-part<extension>". The leading dot hides
// it in Linux file managers; the container's extension stays last, so ffmpeg picks the same
// muxer for it as for the final name. A name too long for that (with the statistics a two-pass
// encode keeps beside it) has its part before the extension cut and a short digest added.
inline constexpr const char* PARTIAL_MARK = ".torvix-part";

// The temporary name of the output planned at `final_path`, in the same folder.
QString partial_output_path(const QString& final_path);

// Whether a file name (no folder) has the temporary names' shape: a temporary output, or the
// statistics files of a two-pass encode into one.
bool is_partial_output_name(const QString& file_name);

// Deletes the two-pass statistics files kept beside the temporary output `partial_path`; returns
// how many went.
int remove_pass_logs(const QString& partial_path);

// Deletes the temporary outputs an earlier run left in `dir` (not its subfolders): the files
// whose names have the temporary shape, except those `keep` holds on to (it sees each candidate's
// path). Returns how many went; a file that stays is logged.
int remove_leftover_partials(const QString& dir,
                             const std::function<bool(const QString& path)>& keep = {});

}  // namespace torvix
