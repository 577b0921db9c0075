#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <optional>

namespace torvix {

// The output folders one run had to create, so that the run can take back those that end up
// empty (every file in them failed, was cancelled or was not kept). Shared by the encode
// threads of the run: every member may be called from any thread.
//
// With a list file the folders are also written down as they are made, so that a run that is
// killed before it can take them back leaves them to the next run or start (take_back_listed).
class CreatedFolders {
public:
    explicit CreatedFolders(QString list_path = {});

    // Creates the folder of `output_path` with the parents it lacks and notes each one this call
    // created; a folder that already existed, or that another thread made first, is not noted.
    // Nothing on success, else the system's error text.
    std::optional<QString> create_for(const QString& output_path);

    // The folders noted so far, deepest first.
    QStringList folders() const;

    // Removes each noted folder that is empty now, deepest first, so that a parent emptied by
    // its child's removal goes too; a folder with anything in it stays. Forgets them all
    // afterwards, and deletes the list file. Returns how many went.
    int remove_empty();

    // What an earlier run wrote to `list_path` and could not take back: each folder that is empty
    // now goes, deepest first, and then the list. Returns how many went.
    static int take_back_listed(const QString& list_path);

private:
    // Writes the noted folders to the list file; the mutex is held.
    void save_list() const;

    const QString list_path_;
    mutable QMutex mutex_;
    QStringList created_;
};

}  // namespace torvix
