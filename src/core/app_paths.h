#pragma once

#include "core/batch_options.h"

#include <QString>

namespace torvix {

// Installed: the executable alone in the program root, everything else in the contents folder
// beside it. Development: the program runs from its build tree and keeps its files there.
enum class Layout { Installed, Development };

// How this run is laid out, judged from the executable's directory: a development run is marked
// by DEV_RUN_MARKER beside the executable; the environment variable TORVIX_DEV_RUN set to 1 or 0
// overrides the marker either way.
Layout detect_layout(const QString& exe_dir);

// Fixes the program root and the layout for the rest of the run. main() calls it once at start-up
// with the executable's directory; tests call it to point the program at a temporary folder.
void configure_paths(const QString& program_root, Layout layout);

// The program root: the absolute directory of the executable. Before configure_paths() the
// running executable's own directory and detected layout are used.
QString app_dir();
// The contents folder: app_dir()/torvix when installed, app_dir() itself in a development run.
QString contents_dir();
Layout current_layout();

QString settings_path();         // contents folder / settings.json
QString crash_log_path();        // contents folder / crash.log
QString queue_path();            // contents folder / queue.json, the task list kept between runs
QString log_path();              // contents folder / torvix.log, the program's rotating log
QString created_folders_path();  // contents folder / created_folders.json, a run's new folders
QString legacy_settings_path();  // program root / settings.json, read once for migration

// The user's real desktop folder; never fails (the home folder is the last resort).
QString desktop_dir();

// The folder outputs go to: the custom folder when it is switched on and named, else the desktop.
QString resolve_output_dir(const BatchOptions& o);

}  // namespace torvix
