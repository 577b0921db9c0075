#include "core/option_edits.h"

#include "core/app_paths.h"
#include "core/normal_path.h"
#include "core/profiles.h"

namespace torvix {

namespace {

// Compared as the file system compares paths: "." and ".." resolved, and on Windows any letter
// case and either slash; on Linux "DESKTOP" beside "Desktop" is another folder.
bool is_desktop(const QString& path) {
    return normal_path(path.trimmed()) == normal_path(desktop_dir());
}

}  // namespace

void choose_preset(BatchOptions& o, const QString& key) {
    o.encode.preset = key;
    if (!o.encode.crf_override) {
        o.encode.crf = selected_preset(o).crf;
    }
}

void choose_output_dir(BatchOptions& o, const QString& chosen) {
    if (chosen.trimmed().isEmpty() || is_desktop(chosen)) {
        o.output_dir.reset();
    } else {
        o.output_dir = chosen.trimmed();
    }
}

}  // namespace torvix
