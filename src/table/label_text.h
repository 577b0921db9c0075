#pragma once

#include "core/batch_options.h"
#include "core/file_cuts.h"
#include "core/profiles.h"
#include "core/quality_target.h"
#include "core/settings_store.h"

#include <QString>

namespace torvix {

// The words of the engine's choices and tables: the presets, resolutions, containers, quality
// levels and the modes' summaries. Each is made here, from the key or value the engine keeps.

// The preset's name in the list ("小体积（推荐）"), its one-line hint ("推荐档：体积小、全设备可
// 播"), and the warning it carries (empty for none).
QString preset_label(const Preset& p);
QString preset_hint(const Preset& p);
QString preset_warning(const Preset& p);
QString resolution_label(const Resolution& r);
QString format_label(const Format& f);

// "高", "标准", "省空间".
QString quality_level_label(QualityLevel level);
// The info dialog's line, e.g. "CRF 26（SSIM 0.9612，目标 ≥ 0.9600）", with
// "，未达到目标，已用最高画质" appended when the target was out of reach.
QString quality_choice_text(const QualityChoice& c);
// The panel's line for the mode, e.g. "智能画质：标准".
QString quality_summary(const BatchOptions& o);
// The panel's line for the mode, e.g. "目标体积：每个文件 ≤ 64 MB".
QString target_summary(const BatchOptions& o);

// What the user hears once about a settings file that had to be repaired or replaced.
QString settings_repair_text(SettingsRepair repair);

// The row's note for its own cuts: "本文件片头 0:05–1:30，片尾 21:10 起".
QString cuts_text(const FileCuts& cuts);

}  // namespace torvix
