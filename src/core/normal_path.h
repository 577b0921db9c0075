#pragma once

#include <QString>

namespace torvix {

// The one rule for comparing paths, as the platform's file system compares them.
//
// Windows ignores letter case and takes both separators; Linux compares names exactly, so
// "/home/u/Desktop" and "/home/u/desktop" are two folders there and folding case would merge them.
#ifdef Q_OS_WIN
inline constexpr bool FILE_NAMES_IGNORE_CASE = true;
#else
inline constexpr bool FILE_NAMES_IGNORE_CASE = false;
#endif

// The comparison key of a path: absolute (relative paths against the current folder), "." and
// ".." resolved, and on Windows case-folded with backslashes only. "" for "": no path has no key.
QString normal_path(const QString& path);
// Whether `child` is `parent` or lies below it, by the same rule.
bool is_same_or_inside(const QString& child, const QString& parent);

// The Windows rule as a pure function of the path and a current folder, so it is the same on
// every system.
QString normal_path_windows(const QString& path, const QString& cwd);
bool is_same_or_inside_windows(const QString& child, const QString& parent, const QString& cwd);

// The key of one version of a file: its comparison key with its size and modification time, so a
// file rewritten or grown is another version.
QString file_version_key(const QString& path, qint64 size, qint64 mtime_ms);

// A file name as the file system compares names (case-folded where FILE_NAMES_IGNORE_CASE).
QString file_name_key(const QString& name);

}  // namespace torvix
