#include "app/translations.h"

#include "app/log_category.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace torvix {

namespace {

// The catalogue windeployqt merges from the modules it ships, then the widgets' own (Debian's
// "qt" catalogue only points at every module's, some of which may be missing).
const char* const CATALOGUES[] = {"qt_zh_CN", "qtbase_zh_CN"};

// The object name of every translator set_ui_language() installs, so a later call finds them.
constexpr auto OURS = QLatin1StringView("torvix_translator");

void remove_ours(QCoreApplication& app) {
    for (QTranslator* t :
         app.findChildren<QTranslator*>(QString(OURS), Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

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
            translator->setObjectName(QString(OURS));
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

bool speaks_chinese(UiLanguage choice, const QLocale& system) {
    switch (choice) {
        case UiLanguage::Chinese:
            return true;
        case UiLanguage::English:
            return false;
        case UiLanguage::System:
            break;
    }
    // The languages the user reads first (Windows: the display language; Linux: LANGUAGE,
    // LC_ALL, LC_MESSAGES, LANG), not the number and date formats.
    const QStringList ui = system.uiLanguages();
    return (ui.isEmpty() ? system : QLocale(ui.first())).language() == QLocale::Chinese;
}

bool set_ui_language(QCoreApplication& app, const QString& program_dir, UiLanguage choice) {
    remove_ours(app);
    if (speaks_chinese(choice, QLocale::system())) {
        install_qt_translations(app, program_dir);
        return true;
    }
    auto* translator = new QTranslator(&app);
    translator->setObjectName(QString(OURS));
    if (translator->load(QString::fromLatin1(ENGLISH_CATALOGUE)) &&
        QCoreApplication::installTranslator(translator)) {
        return true;
    }
    delete translator;
    qCWarning(log_app).noquote() << "the English catalogue" << ENGLISH_CATALOGUE
                                 << "cannot be loaded; the interface stays Chinese";
    return false;
}

}  // namespace torvix
