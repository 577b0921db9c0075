#pragma once

#include <QByteArray>
#include <vector>

namespace torvix::test {

// One member of a test archive. Names are stored exactly as given (UTF-8 flag set), so a test can
// build entries no archiver would write, such as "../x" or "/abs".
struct ZipMember {
    QByteArray name;
    QByteArray data;
    unsigned mode = 0644;  // Unix permission bits; a name ending in "/" is a folder
};

// A stored (uncompressed) zip archive "made on Unix", so unzip restores the permission bits.
QByteArray make_zip(const std::vector<ZipMember>& members);

}  // namespace torvix::test
