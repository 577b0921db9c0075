#pragma once

#include "core/batch_options.h"
#include "core/failure.h"
#include "core/output_paths.h"

#include <QString>
#include <optional>

namespace torvix {

// Where a finished output ended up, or why it could not be put there.
struct CommitResult {
    QString path;                    // the final path; empty on failure
    std::optional<Failure> failure;  // why it could not be put there
};

// Moves a complete output from its temporary name `partial` to the name planned for it. When
// something has taken that name since the plan (the user saved a file there, another program
// wrote one), the output takes the plan's next free number instead, skipping the names in
// `reserved` (planned for other files). No existing file is ever replaced.
CommitResult commit_output(const QString& partial, const QString& planned,
                           const QString& input_path, const BatchOptions& o, UsedPaths reserved);

}  // namespace torvix
