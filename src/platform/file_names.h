#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace torvix::platform {

// Whether the bytes of a file name survive the way into a QString and back. On Linux a name that
// is not valid UTF-8 does not: it comes back with replacement characters and names nothing.
// Windows names are UTF-16 and always do.
bool name_bytes_representable(const QByteArray& bytes);

// Whether a path read from the system has lost bytes on its way into a QString, so it no longer
// leads to the file it came from (replacement characters where the name was not UTF-8, and
// nothing there under the re-encoded name). Never on Windows.
bool path_lost_bytes(const QString& path);

// The entries of the folder `dir` whose names cannot be represented (see above), as their raw
// bytes. Qt's own folder listings leave such names out without a word, so they are looked for
// here. Always none on Windows.
struct RawEntry {
    QByteArray name;
    bool dir = false;
};
QList<RawEntry> unrepresentable_entries(const QString& dir);

}  // namespace torvix::platform
