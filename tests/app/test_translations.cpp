// Qt's own texts (standard dialogs, message box buttons) in Chinese, from the folder beside the
// program or else the Qt installation's.
#include "app/translations.h"
#include "core/app_info.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

namespace torvix {
namespace {

const QString SYSTEM_DIR = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#ifdef TORVIX_SHIPPED_CATALOGUE_DIR
// Windows: the catalogue the release ships beside the program (a Windows machine has no Qt
// installation to take it from).
const QString CATALOGUE_DIR = QStringLiteral(TORVIX_SHIPPED_CATALOGUE_DIR);
#else
const QString CATALOGUE_DIR = SYSTEM_DIR;
#endif

TEST(QtTranslations, TheStandardDialogsSpeakChinese) {
    QTemporaryDir program;
#ifdef TORVIX_SHIPPED_CATALOGUE_DIR
    // The release's layout: the catalogue in "translations" beside the program.
    const QDir shipped(QDir(program.path()).filePath("translations"));
    ASSERT_TRUE(QDir().mkpath(shipped.path()));
    ASSERT_TRUE(QFile::copy(QDir(CATALOGUE_DIR).filePath("qtbase_zh_CN.qm"),
                            shipped.filePath("qtbase_zh_CN.qm")));
    EXPECT_EQ(install_qt_translations(*qApp, program.path()), shipped.path());
#else
    // Nothing beside the program: the Qt installation's catalogue.
    EXPECT_EQ(install_qt_translations(*qApp, program.path()), SYSTEM_DIR);
#endif

    QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")))
        << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")))
        << box.button(QMessageBox::No)->text().toStdString();
    // The texts of the non-native file dialog the Linux build shows.
    EXPECT_EQ(QFileDialog::tr("Look in:"), QStringLiteral("查找范围："));
}

TEST(QtTranslations, TheCatalogueBesideTheProgramComesFirst) {
    QTemporaryDir program;
    const QDir shipped(QDir(program.path()).filePath("translations"));
    ASSERT_TRUE(QDir().mkpath(shipped.path()));
    const QString name = "qtbase_zh_CN.qm";
    ASSERT_TRUE(QFile::copy(QDir(CATALOGUE_DIR).filePath(name), shipped.filePath(name)));
    EXPECT_EQ(install_qt_translations(*qApp, program.path()), shipped.path());
}

TEST(UiLanguage, TheSystemDecidesUnlessTheUserChose) {
    struct Case {
        UiLanguage choice;
        const char* system;
        bool chinese;
    };
    for (const Case& c : {
             Case{UiLanguage::System, "zh_CN", true},
             Case{UiLanguage::System, "zh_TW", true},
             Case{UiLanguage::System, "zh_HK", true},
             Case{UiLanguage::System, "en_US", false},
             Case{UiLanguage::System, "de_DE", false},
             Case{UiLanguage::System, "ja_JP", false},
             Case{UiLanguage::Chinese, "en_US", true},
             Case{UiLanguage::English, "zh_CN", false},
         }) {
        EXPECT_EQ(speaks_chinese(c.choice, QLocale(QString::fromLatin1(c.system))), c.chinese)
            << static_cast<int>(c.choice) << " on " << c.system;
    }
}

// One choice decides ours and Qt's texts alike, and a later choice replaces the earlier one.
TEST(UiLanguage, OursAndQtsTextsFollowTheChoice) {
    const QString dir = QCoreApplication::applicationDirPath();
    QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
    const auto yes = [&] { return box.button(QMessageBox::Yes)->text(); };
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(set_ui_language(*qApp, dir, UiLanguage::English));
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(yes(), QStringLiteral("&Yes"));
        EXPECT_EQ(QFileDialog::tr("Look in:"), QStringLiteral("Look in:"));
        EXPECT_EQ(app_display_name(), QStringLiteral("Torvix Video Compressor"));
        // Counts take the English plural forms from the catalogue.
        EXPECT_EQ(QCoreApplication::translate("torvix::StatusBar", "共 %n 个", nullptr, 1),
                  QStringLiteral("1 file"));
        EXPECT_EQ(QCoreApplication::translate("torvix::StatusBar", "共 %n 个", nullptr, 3),
                  QStringLiteral("3 files"));

        ASSERT_TRUE(set_ui_language(*qApp, dir, UiLanguage::Chinese));
#ifndef TORVIX_SHIPPED_CATALOGUE_DIR
        // (The Windows test programs have no Qt catalogue beside them; the first test covers it.)
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        EXPECT_TRUE(yes().startsWith(QStringLiteral("是"))) << yes().toStdString();
#endif
        EXPECT_EQ(app_display_name(), QStringLiteral("托维视频压缩器"));
        EXPECT_EQ(QCoreApplication::translate("torvix::StatusBar", "共 %n 个", nullptr, 3),
                  QStringLiteral("共 3 个"));
    }
}

}  // namespace
}  // namespace torvix
