#pragma once

#include "core/settings_store.h"

namespace torvix {

// Batch options from a settings document given as JSON text, read the way the settings store
// reads settings.json (keys it lacks read as the controls would show them).
inline BatchOptions options_from(const Settings& doc) {
    return read_options(doc);
}
inline BatchOptions options_from(const char* json) {
    return read_options(Settings::parse(json));
}

}  // namespace torvix
