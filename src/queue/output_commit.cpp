#include "queue/output_commit.h"

#include "core/normal_path.h"
#include "platform/move_no_replace.h"

namespace torvix {

namespace {

// Names tried before giving up; each is free when chosen, so only a folder filling up as fast as
// the names are tried gets this far.
constexpr int COMMIT_TRIES = 100;

}  // namespace

CommitResult commit_output(const QString& partial, const QString& planned,
                           const QString& input_path, const BatchOptions& o, UsedPaths reserved) {
    reserved.insert(normal_path(planned));
    QString target = planned;
    for (int i = 0; i < COMMIT_TRIES; ++i) {
        const platform::MoveResult moved = platform::move_no_replace(partial, target);
        switch (moved.outcome) {
            case platform::MoveOutcome::Moved:
                return {target, std::nullopt};
            case platform::MoveOutcome::Failed:
                return {{}, failure_of(FailureKind::NotSaved, moved.error)};
            case platform::MoveOutcome::TargetTaken:
                // Marked as used by the search itself, so the next one is another name.
                target = renumbered_output_path(planned, input_path, o, &reserved);
                break;
        }
    }
    return {{}, failure_of(FailureKind::NoFreeName)};
}

}  // namespace torvix
