#include "app/translations.h"

#include "app/log_category.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace torvix {

namespace {

// The catalogue windeployqt merges from the modules it ships, then the widgets' own (Debian's
// "qt" catalogue only points at every module's, some of which may be missing).
const char* const CATALOGUES[] = {"qt_zh_CN", "qtbase_zh_CN"};

}  // namespace

QStringList qt_translation_dirs(const QString& program_dir) {
    return {QDir(program_dir).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString install_qt_translations(QCoreApplication& app, const QString& program_dir) {
    const QStringList dirs = qt_translation_dirs(program_dir);
    for (const QString& dir : dirs) {
        for (const char* name : CATALOGUES) {
            auto* translator = new QTranslator(&app);
            if (translator->load(QString::fromLatin1(name), dir) &&
                QCoreApplication::installTranslator(translator)) {
                return dir;
            }
            delete translator;
        }
    }
    qCWarning(log_app).noquote() << "Qt's Chinese texts not found in" << dirs.join(", ")
                                 << "; the standard dialogs stay in English";
    return {};
}

}  // namespace torvix
