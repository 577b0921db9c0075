#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <optional>

namespace torvix {

// The output folders one run had to create, so that the run can take back those that end up
// empty (every file in them failed, was cancelled or was not kept). Shared by the encode
// threads of the run: every member may be called from any thread.
class CreatedFolders {
public:
    // Creates the folder of `output_path` with the parents it lacks and notes each one this call
    // created; a folder that already existed, or that another thread made first, is not noted.
    // Nothing on success, else the system's error text.
    std::optional<QString> create_for(const QString& output_path);

    // The folders noted so far, deepest first.
    QStringList folders() const;

    // Removes each noted folder that is empty now, deepest first, so that a parent emptied by
    // its child's removal goes too; a folder with anything in it stays. Forgets them all
    // afterwards. Returns how many went.
    int remove_empty();

private:
    mutable QMutex mutex_;
    QStringList created_;
};

}  // namespace torvix
