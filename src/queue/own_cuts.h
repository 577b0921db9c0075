#pragma once

#include "core/file_cuts.h"
#include "queue/task_list.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace torvix {

// A file's cuts as chosen for it: new ones, or none to drop the ones it has.
struct CutsChoice {
    QString task_id;
    std::optional<FileCuts> cuts;
};

// Whether a task may take or lose cuts of its own: not once it is finished, nor while it is
// being encoded.
bool cuts_changeable(const Task& t);

// What apply_cuts() did: the tasks it changed, and how many it left alone because they were
// finished or being encoded (or gone).
struct CutsApplied {
    QStringList changed;
    int skipped = 0;
};

// Gives each chosen task its cuts (made sane first; nothing left drops them). Nothing at all
// while `running`: a run works through the list and its rows are not edited meanwhile.
CutsApplied apply_cuts(TaskList& tasks, const std::vector<CutsChoice>& choices, bool running);

}  // namespace torvix
