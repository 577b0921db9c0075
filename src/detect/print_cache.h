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
// Forgets every fingerprint (for tests and to free memory).
void clear_print_cache();

}  // namespace torvix
