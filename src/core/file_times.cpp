/*
 * Copies a modification time in two steps, reading it from the source before opening the target.
 * Each failure is logged and ends the function at once, so a source without a valid time leaves
 * the target unopened.
 */
#include "core/file_times.h"

#include "core/log_category.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace torvix {

bool copy_modification_time(const QString& from, const QString& to) {
    const QDateTime when = QFileInfo(from).lastModified();
    if (!when.isValid()) {
        qCWarning(log_core).noquote() << "no modification time to keep from" << from;
        return false;
    }
    // Setting a time needs an open file; ReadWrite without Truncate leaves the contents alone.
    QFile out(to);
    // ExistingOnly makes a missing target fail here; ReadWrite alone would create an empty file.
    if (!out.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        qCWarning(log_core).noquote()
            << "cannot open" << to << "to set its modification time:" << out.errorString();
        return false;
    }
    if (!out.setFileTime(when, QFileDevice::FileModificationTime)) {
        qCWarning(log_core).noquote()
            << "cannot set the modification time of" << to << ":" << out.errorString();
        return false;
    }
    return true;
}

}  // namespace torvix
