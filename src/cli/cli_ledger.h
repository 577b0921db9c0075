#pragma once

#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "watch/ledger.h"

#include <QString>

namespace torvix {

class CliRun;
struct Task;

// The ledger a run of the command line keeps (see uses_ledger): in the folder --ledger names or
// the contents folder's, written under a name of this run's role, so that the shards of a list
// never share a file.
QString ledger_writer(const CliRequest& request);
QString ledger_folder(const CliRequest& request);

// The inputs with the files of other shards taken out (folders stay: their files are split as
// the intake finds them), so a shard of a large list makes no records for the others' files.
QStringList inputs_of_shard(const CliRequest& request);

// What the ledger keeps of a file whose encode begins: its planned output, so that a kill after
// the output is kept and before its end is written down does not make it be done twice.
LedgerRecord started_record(const Task& t);

// What the ledger keeps of a file whose encode ended: nothing for a cancelled one.
std::optional<LedgerRecord> ledger_record(const Task& t);

// A list or a shard of it: the files of other shards and those done already (as they are now)
// are left out before they are probed, each said with a "skipped" event; each file that ends is
// written to the ledger.
void keep_ledger(CliRun& run, Ledger& ledger, CliOutput& out, const CliRequest& request);

}  // namespace torvix
