// The files the program writes in its contents folder: a link put in the place of one (to a
// file of the user's, or to a folder) is replaced by the program's own file, and what it points
// to is never written, nor removed.
#include "app/crash_handler.h"
#include "core/app_paths.h"
#include "core/log_category.h"
#include "core/log_file.h"
#include "core/settings_store.h"
#include "detect/print_cache.h"
#include "queue/queue_file.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

using namespace torvix;
using torvix::test::read_file;
using torvix::test::TempApp;

namespace {

const QByteArray USERS_OWN = "the user's own words, not to be touched\n";

// A source file of the user's for the fingerprint cases, and the window taken of it.
const PrintWindow WINDOW{0.0, 30.0};

AudioPrint some_print() {
    AudioPrint p;
    p.values = {1, 2, 3};
    p.step = 0.1;
    return p;
}

QString print_folder() {
    return QDir(contents_dir()).filePath("fingerprints");
}

struct LinkCase {
    const char* name;
    // Writes the file once (so that its name is known), returning its path.
    std::function<QString(const QString& media)> first_write;
    // Writes it again, as a later run would.
    std::function<void(const QString& media)> write;
    // The program's own words that the write leaves in the file.
    QByteArray own;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

void save_settings_now() {
    SettingsStore store;
    store.set_add_dialog_dir(QStringLiteral("/somewhere/else"));
    ASSERT_TRUE(store.save());
}

void log_a_line() {
    start_log_file(log_path());
    qCWarning(log_core) << "a line of the program's log";
    stop_log_file();
}

void crash_report() {
    set_crash_box([](const QString&, const QString&) {});
    hook("E", "the program's report", "");
    set_crash_box({});
}

void keep_a_print(const QString& media) {
    clear_print_cache();
    set_print_cache_folder(print_folder());
    keep_print(media, WINDOW, some_print());
    set_print_cache_folder(QString());
}

QString only_print_file() {
    const QStringList files = QDir(print_folder()).entryList({"*.print"}, QDir::Files);
    EXPECT_EQ(files.size(), 1);
    return QDir(print_folder()).filePath(files.value(0));
}

const LinkCase LINK_CASES[] = {
    {"settings",
     [](const QString&) {
         save_settings_now();
         return settings_path();
     },
     [](const QString&) { save_settings_now(); }, "/somewhere/else"},
    {"queue",
     [](const QString&) {
         write_queue_file(queue_path(), "{}");
         return queue_path();
     },
     [](const QString&) { EXPECT_TRUE(write_queue_file(queue_path(), "{\"tasks\":[]}")); },
     "\"tasks\""},
    {"fingerprint",
     [](const QString& media) {
         keep_a_print(media);
         return only_print_file();
     },
     [](const QString& media) { keep_a_print(media); }, "TVXP"},
    {"log",
     [](const QString&) {
         log_a_line();
         return log_path();
     },
     [](const QString&) { log_a_line(); }, "a line of the program's log"},
    {"crash_log",
     [](const QString&) {
         crash_report();
         return crash_log_path();
     },
     [](const QString&) { crash_report(); }, "the program's report"},
};

class ALinkInPlaceOfAFile : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ALinkInPlaceOfAFile, IsReplacedAndItsTargetLeftAlone) {
    TempApp app;
    QTemporaryDir user;
    const QString media = app.write("media/a.mp4", "not really a video");
    const QString path = GetParam().first_write(media);
    ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();

    // The name is predictable: someone puts a link to a file of the user's in its place.
    const QString victim = user.filePath("diary.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(USERS_OWN);
    }
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(victim, path));

    GetParam().write(media);
    EXPECT_EQ(read_file(victim).toStdString(), USERS_OWN.toStdString())
        << "written through the link";
    const QFileInfo now(path);
    EXPECT_FALSE(now.isSymLink());
    EXPECT_TRUE(now.isFile());
    EXPECT_TRUE(read_file(path).contains(GetParam().own)) << read_file(path).toStdString();
}

INSTANTIATE_TEST_SUITE_P(ContentsFolder, ALinkInPlaceOfAFile, ::testing::ValuesIn(LINK_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A link that stands for a folder: on Windows QFile::link makes a shortcut, a plain file that
// no program follows, so there is no folder link to stand in for.
#ifndef Q_OS_WIN
TEST(OwnFiles, AFingerprintFolderThatIsALinkIsNeitherWrittenNorPruned) {
    TempApp app;
    QTemporaryDir user;
    const QString media = app.write("media/a.mp4", "not really a video");
    // A folder of the user's holding an old file with the cache's suffix.
    const QString old = user.filePath("kept.print");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(USERS_OWN);
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-400),
                                  QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QDir().mkpath(contents_dir()));
    ASSERT_TRUE(QFile::link(user.path(), print_folder()));

    set_print_cache_folder(print_folder());
    prune_print_cache_folder();
    EXPECT_TRUE(QFileInfo::exists(old)) << "removed from the folder the link points to";
    clear_print_cache();
    keep_print(media, WINDOW, some_print());
    set_print_cache_folder(QString());
    clear_print_cache();

    EXPECT_EQ(QDir(user.path()).entryList(QDir::Files), QStringList{"kept.print"});
    EXPECT_EQ(read_file(old).toStdString(), USERS_OWN.toStdString());
    EXPECT_FALSE(QFileInfo(print_folder()).isSymLink());
    EXPECT_EQ(QDir(print_folder()).entryList({"*.print"}, QDir::Files).size(), 1)
        << "the print is kept in a folder of the program's own";
}
#endif

}  // namespace
