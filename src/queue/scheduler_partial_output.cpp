// The scheduler's clean-up of a stopped, cancelled or failed encode: its temporary file goes,
// never a file under the final name and never the source.
#include "queue/scheduler.h"

#include "core/normal_path.h"
#include "core/output_paths.h"
#include "core/partial_output.h"
#include "queue/log_category.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace torvix {

void delete_partial(const Task& t, int tries, int pause_ms) {
    if (!t.output_path || t.output_path->isEmpty()) {
        return;
    }
    // Only the encode's own temporary name: a file under the final name is either a finished
    // output or somebody else's.
    const QString out = partial_output_path(*t.output_path);
    const QFileInfo out_info(out);
    const QFileInfo in_info(t.input_path);
    // Never the source: not by name in the platform's own comparison, and not through a link.
    if (normal_path(out_info.absoluteFilePath()) == normal_path(in_info.absoluteFilePath())) {
        return;
    }
    if (out_info.exists() && in_info.exists() &&
        out_info.canonicalFilePath() == in_info.canonicalFilePath()) {
        return;
    }
    for (int i = 0; i < tries; ++i) {
        if (!QFileInfo::exists(out) && !QFileInfo(out).isSymLink()) {
            return;
        }
        if (QFile::remove(out)) {
            return;
        }
        // The killed ffmpeg may still hold the file for a moment.
        if (i + 1 < tries) {
            QThread::msleep(static_cast<unsigned long>(pause_ms));
        }
    }
    qCWarning(log_queue).noquote() << "partial output not deleted:" << out;
}

}  // namespace torvix
