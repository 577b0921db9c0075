#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace torvix {

// One part of a list shared out among N runs: the K-th of N, counted from 0.
struct Shard {
    int index = 0;
    int count = 1;
};

// "K/N" with 0 <= K < N (what a job array's task number gives: "--shard $SLURM_ARRAY_TASK_ID/4").
// Nothing for anything else.
std::optional<Shard> parse_shard(const QString& text);

// The part (0 .. count-1) a path belongs to: a jump consistent hash (Lamping and Veach) of a
// SHA-256 digest of the path's comparison key (normal_path). It depends on the path alone, so
// every machine computes the same split without talking to the others, a file added to the
// library never moves another file to another part, and going from N to N+1 parts moves only
// the files the new part takes.
int shard_of(const QString& path, int count);

// Whether `path` is one of the files of `shard`: the one test of the split, for the files named
// in a list and for those found in a folder alike.
bool in_shard(const QString& path, const Shard& shard);

// What of `paths` (the files and folders a run was given) the run of `shard` takes, in their
// order: the files in_shard, and every folder (its files are split one by one as they are found).
QStringList take_shard(const QStringList& paths, const Shard& shard);

// What a list file held: one path a line (a leading byte-order mark allowed), line
// ends LF or CRLF. Lines that are empty or blank are skipped, and so are comments: lines whose
// first character that is not blank is '#' (a file whose name starts with '#' is written
// "./#name"). Relative paths are taken against `base_dir`. Surrounding blanks of a path are
// kept except a trailing carriage return: names may end in spaces.
QStringList parse_file_list(const QString& text, const QString& base_dir);

// Reads the list file `path` ("-": standard input); relative paths are taken against the
// current folder, as every other path on the command line is. Nothing and `error` set when it
// cannot be read or is not UTF-8.
std::optional<QStringList> read_file_list(const QString& path, QString* error);

}  // namespace torvix
