#pragma once

#include "detect/audio_print.h"

#include <QString>
#include <optional>

namespace torvix {

// Fingerprints already taken in this run of the program, keyed by the file (path, size and
// modification time) and the window: detecting a folder again after adding one episode decodes
// only the new one. A file changed since is fingerprinted anew. Safe from any thread.
std::optional<AudioPrint> cached_print(const QString& path, const PrintWindow& window);
void keep_print(const QString& path, const PrintWindow& window, const AudioPrint& print);
// Forgets every fingerprint held in memory (for tests and to free memory); files on disk stay.
void clear_print_cache();

// Also keeps fingerprints as files in `folder` (made when missing), so a later run of the program
// finds them: one small file per file and window (~20 KB for 10 minutes). Empty: memory only,
// the default. A file there that cannot be read back is ignored.
void set_print_cache_folder(const QString& folder);

// Removes the fingerprint files of that folder written more than `max_age_days` ago, so that the
// folder does not grow for ever with files long gone; a file still wanted is simply made again.
inline constexpr int PRINT_FILE_MAX_AGE_DAYS = 60;
void prune_print_cache_folder(int max_age_days = PRINT_FILE_MAX_AGE_DAYS);

}  // namespace torvix
