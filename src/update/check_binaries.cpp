/*
 * Looks in an install's contents folder for the helper programs it depends on and returns the
 * missing or undersized ones, with success meaning an empty list.
 */
#include "update/update_client.h"

#include <QDir>
#include <QFileInfo>

namespace torvix {

namespace {

constexpr qint64 MIN_BIN = 1000000;
const QStringList CRITICAL_BINS = {QStringLiteral("ffmpeg.exe")};

}  // namespace

std::pair<bool, std::vector<BinaryProblem>> check_binaries(const QString& dist_dir,
                                                           const QString& contents_name) {
    QString base = QDir(dist_dir).filePath(contents_name);
    const QString older = QDir(dist_dir).filePath(QStringLiteral("_internal"));
    // The older folder name is used when it alone exists; with neither folder present, the binary
    // is reported missing.
    if (!QFileInfo(base).isDir() && QFileInfo(older).isDir()) {
        base = older;
    }
    std::vector<BinaryProblem> problems;
    for (const QString& name : CRITICAL_BINS) {
        const QFileInfo bin(QDir(base).filePath(name));
        if (!bin.isFile()) {
            problems.push_back({name, std::nullopt});
        } else if (bin.size() < MIN_BIN) {
            // 999999 bytes is reported with its size, 1000000 passes.
            problems.push_back({name, static_cast<long long>(bin.size())});
        }
    }
    return {problems.empty(), problems};
}

}  // namespace torvix
