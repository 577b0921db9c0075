#pragma once

#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "watch/ledger.h"
#include "watch/source_scan.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <vector>

namespace torvix {

class CliRun;
class WatchSession;
struct Task;

// --watch: a run that does not end by itself. The folder is watched (see WatchSession); the
// files that have settled are compressed in batches, each batch a run of the command line's
// engine with every check of a normal run, while the next files gather; each file that ends is
// written to the ledger. Ctrl+C stops the batch under way as in a normal run and ends the watch
// with EXIT_INTERRUPTED. GUI thread only.
class CliWatch : public QObject {
    Q_OBJECT
public:
    CliWatch(CliRequest request, CliOutput& output, QObject* parent = nullptr);
    ~CliWatch() override;

    void start();
    void interrupt(int count);

signals:
    void finished(int status);

private:
    void on_wanted(const WatchedFile& f);
    void next_batch();
    void on_file_finished(const Task& t);
    void on_batch_finished(int status);
    void end(int status);

    CliRequest request_;
    CliOutput& out_;
    Ledger ledger_;
    WatchSession* session_ = nullptr;
    CliRun* run_ = nullptr;
    std::vector<WatchedFile> waiting_;
    QHash<QString, WatchedFile> in_batch_;  // by path key
    bool stopping_ = false;
    bool ended_ = false;
};

}  // namespace torvix
