// Qt's own texts (standard dialogs, message box buttons) in Chinese, from the folder beside the
// program or else the Qt installation's.
#include "app/translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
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

}  // namespace
}  // namespace torvix
