#pragma once

#include "core/settings_store.h"

#include <QString>
#include <QStringList>

class QCoreApplication;
class QLocale;

namespace torvix {

// The folders searched for Qt's own Chinese catalogue, first match wins: "translations" beside
// the program (where the Windows build ships it), then the folder of the Qt installation in use
// (Debian's qt6-translations-l10n).
QStringList qt_translation_dirs(const QString& program_dir);

// Loads Qt's Chinese texts (the merged "qt_zh_CN" catalogue, else "qtbase_zh_CN") (file dialogs,
// the buttons of message boxes, context menus of text fields) into the application, which owns the
// translator from then on. The folder it came from, or nothing (and a log line) when no folder
// holds it.
QString install_qt_translations(QCoreApplication& app, const QString& program_dir);

// Whether the interface speaks Chinese: the choice, or for "follow the system" whether the
// system's locale is a Chinese one.
bool speaks_chinese(UiLanguage choice, const QLocale& system);

// The program's own texts are written in Chinese; English comes from the catalogue built into
// the program (":/torvix/i18n/torvix_en.qm").
inline constexpr const char* ENGLISH_CATALOGUE = ":/torvix/i18n/torvix_en.qm";

// Puts the interface in one language, ours and Qt's alike: Chinese is the program's own texts
// with Qt's Chinese catalogue, English the English catalogue with Qt's own (English) texts.
// Translators installed by an earlier call are taken out first. False when the English
// catalogue cannot be loaded (the texts stay Chinese).
bool set_ui_language(QCoreApplication& app, const QString& program_dir, UiLanguage choice);

}  // namespace torvix
