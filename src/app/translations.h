#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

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

}  // namespace torvix
