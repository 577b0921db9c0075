// Runs the shell installer for real: a program folder in a temporary folder, a zip package, an
// "old process" that ends shortly after the start, and tiny shell programs standing in for the
// old and the new executable, which record that they were restarted and from where.
#include "support/temp_app.h"
#include "update/installer_script.h"
#include "update/zip_writer.h"
#include "update_ui/installer_texts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <map>
#include <ostream>

namespace torvix {
namespace {

using test::make_zip;
using test::ZipMember;
using Tree = std::map<QString, QByteArray>;

const QString EXE_NAME = QStringLiteral("torvix-compressor");

// The old executable says "old" and its working folder.
const QByteArray OLD_EXE = "#!/bin/sh\nprintf 'old %s' \"$(pwd)\" > \"$TVX_TEST_OUT/restarted\"\n";
// The new one also says whether the old process had ended before it was started.
const QByteArray NEW_EXE =
    "#!/bin/sh\n"
    "if [ -e \"$TVX_TEST_OUT/old_ended\" ]; then w=after; else w=before; fi\n"
    "printf 'new %s %s' \"$w\" \"$(pwd)\" > \"$TVX_TEST_OUT/restarted\"\n";

// Stands in for cp, first on PATH: for one file name it fails the way a full disk does (the target
// left empty, an error, a non-zero exit); every other call goes to the real cp.
const QByteArray FAILING_CP =
    "#!/bin/sh\n"
    "for a do\n"
    "    if [ \"${a##*/}\" = \"$TVX_FAIL_CP\" ]; then\n"
    "        for last do :; done\n"
    "        if [ ! -d \"$last\" ]; then : >\"$last\"; fi\n"
    "        echo \"cp: error writing '$last': No space left on device\" >&2\n"
    "        exit 1\n"
    "    fi\n"
    "done\n"
    "exec /bin/cp \"$@\"\n";

// Every file below a folder (hidden ones included) with its content.
Tree snapshot(const QString& root) {
    Tree tree;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree[QDir(root).relativeFilePath(path)] = test::read_file(path);
    }
    return tree;
}

QStringList siblings_matching(const QString& folder, const QString& pattern) {
    return QDir(folder).entryList({pattern},
                                  QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

void write_file(const QString& path, const QByteArray& data, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    if (executable) {
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
}

std::vector<ZipMember> good_package(const QByteArray& prefix = {}) {
    return {
        {prefix + "torvix-compressor", NEW_EXE, 0755},
        {prefix + "torvix/", {}, 0755},
        {prefix + "torvix/ffmpeg.exe", "new ffmpeg", 0755},
        {prefix + "torvix/profile.json", "new profile", 0644},
        {prefix + "torvix/icon.ico", "new icon", 0644},
        {prefix + "torvix/lib/libx.so", "new lib", 0644},
        {prefix + "torvix/.hidden_new", "hidden new", 0644},
    };
}

struct RunResult {
    int exit_code = -1;
    QByteArray restarted;  // what the restarted program wrote
    QString log;
};

class ShellInstaller : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString base, dst, exe, tmp, out, zip, marker, script;
    QString dst_arg;      // the program folder as given to the installer; dst when empty
    QString fail_cp_for;  // a file name that cp fails to copy; none when empty
    // What the "old program" does before it ends ($1 the out folder, $2 the marker path).
    QString old_process_body = QStringLiteral("sleep 0.3");

    // The program folder and the temporary folder live inside `folder_name`.
    void make_program(const QString& folder_name) {
        ASSERT_TRUE(root.isValid());
        base = root.filePath(folder_name);
        dst = base + QStringLiteral("/托维 app");
        exe = dst + QLatin1Char('/') + EXE_NAME;
        tmp = base + QStringLiteral("/tmp");
        out = root.filePath(QStringLiteral("out"));
        zip = tmp + QStringLiteral("/tvx_upd_1/update 包.zip");
        marker = tmp + QStringLiteral("/tvx_upd_marker.txt");
        script = tmp + QStringLiteral("/tvx_upd_1/tvx_upgrade.sh");
        QDir().mkpath(tmp);
        QDir().mkpath(out);
        write_file(exe, OLD_EXE, true);
        write_file(dst + QStringLiteral("/torvix/settings.json"), R"({"theme": "mine"})");
        write_file(dst + QStringLiteral("/torvix/ffmpeg.exe"), "old ffmpeg");
        write_file(dst + QStringLiteral("/torvix/profile.json"), "old profile");
        write_file(dst + QStringLiteral("/torvix/old.dll"), "old dll");
        write_file(dst + QStringLiteral("/torvix/README.txt"), "old readme");
        write_file(dst + QStringLiteral("/torvix/.hidden_state"), "hidden state");
        write_file(dst + QStringLiteral("/torvix/data/user.txt"), "user data");
        write_file(dst + QStringLiteral("/torvix/data/sub/deep.txt"), "deep data");
    }

    RunResult run(const QByteArray& package) {
        RunResult result;
        write_file(zip, package);

        // The "old program": it ends a moment after the installer starts.
        QProcess old_process;
        old_process.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), old_process_body + QStringLiteral("; : > \"$1/old_ended\""),
             QStringLiteral("sh"), out, marker});
        EXPECT_TRUE(old_process.waitForStarted(5000));

        InstallerParams p;
        p.zip_path = zip;
        p.dst_dir = dst_arg.isEmpty() ? dst : dst_arg;
        p.exe_path = exe;
        p.exe_name = EXE_NAME;
        p.old_pid = old_process.processId();
        p.marker_path = marker;
        set_program_texts(p);
        write_file(script, build_installer_script_sh(p).toUtf8());

        QProcess installer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("TVX_TEST_OUT"), out);
        if (!fail_cp_for.isEmpty()) {
            const QString bin = root.filePath(QStringLiteral("bin"));
            write_file(bin + QStringLiteral("/cp"), FAILING_CP, true);
            env.insert(QStringLiteral("PATH"),
                       bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
            env.insert(QStringLiteral("TVX_FAIL_CP"), fail_cp_for);
        }
        installer.setProcessEnvironment(env);
        const InstallerCommand cmd = installer_command(script);
        installer.start(cmd.program, cmd.arguments);
        EXPECT_TRUE(installer.waitForFinished(60000));
        result.exit_code = installer.exitCode();
        old_process.waitForFinished(5000);

        // The restart is a detached start: poll for its note, within a bounded wait.
        const QString note = out + QStringLiteral("/restarted");
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(note) && waited.elapsed() < 10000) {
            QThread::msleep(20);
        }
        QThread::msleep(50);  // let the one printf finish writing
        result.restarted = test::read_file(note);

        const QStringList logs = siblings_matching(tmp, QStringLiteral("tvx_upd_log_*.txt"));
        EXPECT_EQ(logs.size(), 1) << logs.join(' ').toStdString();
        if (!logs.isEmpty()) {
            result.log = QString::fromUtf8(test::read_file(tmp + QLatin1Char('/') + logs.first()));
        }
        return result;
    }

    // The installer leaves no marker, no script, no private copy of the package and no backup.
    void expect_no_traces() const {
        expect_no_temp_files();
        EXPECT_TRUE(siblings_matching(base, QStringLiteral("*.bak_*")).isEmpty());
    }
    void expect_no_temp_files() const {
        EXPECT_FALSE(QFileInfo::exists(marker));
        EXPECT_FALSE(QFileInfo(marker).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(script));
        EXPECT_EQ(siblings_matching(tmp, QStringLiteral("tvx_upd_pkg_*")), QStringList());
        EXPECT_EQ(siblings_matching(tmp, QStringLiteral("tvx_upd_marker.txt.*")), QStringList());
        EXPECT_EQ(
            siblings_matching(tmp, QStringLiteral("tvx_upd_????????????????????????????????")),
            QStringList())
            << "no extraction folder";
    }
};

// Log lines in this order (other lines may come between them).
void expect_log_in_order(const QString& log, const QStringList& lines) {
    qsizetype at = 0;
    for (const QString& line : lines) {
        const qsizetype found = log.indexOf(line, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << line.toStdString() << "\nlog:\n"
                            << log.toStdString();
        if (found >= 0) {
            at = found + line.size();
        }
    }
}

class ShellInstallerGood : public ShellInstaller,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(ShellInstallerGood, InstallsKeepsUserFilesAndRestartsTheNewProgram) {
    make_program(QString::fromUtf8(GetParam()));
    const RunResult r = run(make_zip(good_package()));

    EXPECT_EQ(r.exit_code, 0) << r.log.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.restarted), QStringLiteral("new after ") + dst)
        << "the new program, started in its folder after the old one ended";

    const Tree tree = snapshot(dst);
    EXPECT_EQ(tree.at(EXE_NAME), NEW_EXE);
    EXPECT_EQ(tree.at(QStringLiteral("torvix/ffmpeg.exe")), "new ffmpeg");
    EXPECT_EQ(tree.at(QStringLiteral("torvix/lib/libx.so")), "new lib");
    EXPECT_EQ(tree.at(QStringLiteral("torvix/.hidden_new")), "hidden new");
    // A file the package brings is never overwritten by the old copy...
    EXPECT_EQ(tree.at(QStringLiteral("torvix/profile.json")), "new profile");
    // ...and the local-only ones are carried over, program files and README.txt are not.
    EXPECT_EQ(tree.at(QStringLiteral("torvix/settings.json")), R"({"theme": "mine"})");
    EXPECT_EQ(tree.at(QStringLiteral("torvix/.hidden_state")), "hidden state");
    EXPECT_EQ(tree.count(QStringLiteral("torvix/old.dll")), 0u);
    EXPECT_EQ(tree.count(QStringLiteral("torvix/README.txt")), 0u);
    EXPECT_EQ(tree.at(QStringLiteral("torvix/data/user.txt")), "user data");
    EXPECT_EQ(tree.at(QStringLiteral("torvix/data/sub/deep.txt")), "deep data");
    EXPECT_EQ(tree.at(QStringLiteral("torvix/icon.ico")), "new icon");
    EXPECT_EQ(tree.size(), 10u);

    EXPECT_TRUE(QFileInfo(exe).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(zip)) << "the package is deleted after a good install";
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(zip).path())) << "and the folder it came in";
    EXPECT_TRUE(siblings_matching(tmp, QStringLiteral("tvx_upd_????????????????????????????????"))
                    .isEmpty())
        << "no extraction folder is left";
    expect_no_traces();

    expect_log_in_order(
        r.log,
        {QStringLiteral("=== torvix updater start ==="), QStringLiteral("dst=") + dst,
         QStringLiteral("zip=") + zip + QStringLiteral(" exists=True"), QStringLiteral("oldpid="),
         QStringLiteral("marker written"), QStringLiteral("old process exited"),
         QStringLiteral("extract ok"), QStringLiteral("renamed dst -> 托维 app.bak_"),
         QStringLiteral("copy done files=6 fail=0"), QStringLiteral("verify good=True"),
         QStringLiteral("user data restored from ") + dst + QStringLiteral(".bak_"),
         QStringLiteral("local-only kept: 2"), QStringLiteral("restart -> ") + exe,
         QStringLiteral("restart ok: ") + exe});
    EXPECT_FALSE(r.log.contains(QStringLiteral("single top dir")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] === torvix"))
                    .match(r.log)
                    .hasMatch());
}

INSTANTIATE_TEST_SUITE_P(Folders, ShellInstallerGood,
                         ::testing::Values("plain", "Zhang O'Brien's 张三 $HOME `id` [1] *"),
                         [](const auto& info) {
                             return info.index == 0 ? std::string("Plain")
                                                    : std::string("ApostropheSpaceChinese");
                         });

TEST_F(ShellInstaller, PackageWithOneTopFolderInstallsItsContents) {
    make_program(QStringLiteral("top"));
    const RunResult r = run(make_zip(good_package("torvix-2.11/")));
    EXPECT_EQ(r.exit_code, 0) << r.log.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.restarted), QStringLiteral("new after ") + dst);
    EXPECT_EQ(test::read_file(exe), NEW_EXE);
    EXPECT_EQ(test::read_file(dst + QStringLiteral("/torvix/ffmpeg.exe")), "new ffmpeg");
    EXPECT_FALSE(QFileInfo::exists(dst + QStringLiteral("/torvix-2.11")));
    EXPECT_TRUE(r.log.contains(QStringLiteral("single top dir -> ")));
    expect_no_traces();
}

struct BadPackage {
    const char* name;
    std::vector<ZipMember> members;
};

class ShellInstallerRollback : public ShellInstaller,
                               public ::testing::WithParamInterface<BadPackage> {};

TEST_P(ShellInstallerRollback, PutsTheOldFolderBackAndRestartsTheOldProgram) {
    make_program(QStringLiteral("rollback O'Neil"));
    const Tree before = snapshot(dst);
    const RunResult r = run(make_zip(GetParam().members));

    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(QString::fromUtf8(r.restarted), QStringLiteral("old ") + dst);
    EXPECT_EQ(snapshot(dst), before);
    EXPECT_TRUE(QFileInfo::exists(zip)) << "a rejected package stays for inspection";
    expect_no_traces();
    expect_log_in_order(r.log, {QStringLiteral("extract ok"), QStringLiteral("renamed dst -> "),
                                QStringLiteral("verify good=False"), QStringLiteral("ROLLBACK"),
                                QStringLiteral("rollback done"), QStringLiteral("restart ok: ")});
}

INSTANTIATE_TEST_SUITE_P(Packages, ShellInstallerRollback,
                         ::testing::Values(BadPackage{"WithoutTheExecutable",
                                                      {{"torvix/ffmpeg.exe", "new ffmpeg", 0755},
                                                       {"torvix/profile.json", "new profile",
                                                        0644}}},
                                           BadPackage{"WithoutTheContentsFolder",
                                                      {{"torvix-compressor", NEW_EXE, 0755},
                                                       {"other/ffmpeg.exe", "new ffmpeg", 0755}}},
                                           // Present, but the system would refuse to run it.
                                           BadPackage{"WithAnExecutableThatMayNotRun",
                                                      {{"torvix-compressor", NEW_EXE, 0644},
                                                       {"torvix/", {}, 0755},
                                                       {"torvix/ffmpeg.exe", "new ffmpeg", 0755}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new program that passes every check but does not start (here: its interpreter is missing):
// the old folder comes back and the old program is started, and nothing of the new one is left.
TEST_F(ShellInstaller, ANewProgramThatDoesNotStartIsRolledBack) {
    make_program(QStringLiteral("no start"));
    const Tree before = snapshot(dst);
    std::vector<ZipMember> members = good_package();
    members[0].data = "#!/nonexistent/interpreter\nexit 0\n";
    const RunResult r = run(make_zip(members));

    EXPECT_EQ(r.exit_code, 1) << r.log.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.restarted), QStringLiteral("old ") + dst);
    EXPECT_EQ(snapshot(dst), before) << "the old program is back, untouched";
    EXPECT_TRUE(QFileInfo::exists(zip)) << "a failed package stays for inspection";
    expect_no_traces();
    expect_log_in_order(r.log,
                        {QStringLiteral("verify good=True"), QStringLiteral("restart -> ") + exe,
                         QStringLiteral("restart err: "), QStringLiteral("ROLLBACK"),
                         QStringLiteral("rollback done"), QStringLiteral("restart ok: ") + exe});
}

class ShellInstallerDamaged : public ShellInstaller,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(ShellInstallerDamaged, LeavesTheProgramFolderUntouched) {
    make_program(QStringLiteral("damaged"));
    const Tree before = snapshot(dst);
    const QByteArray good = make_zip(good_package());
    const QByteArray package = QByteArray(GetParam()) == "Truncated"
                                   ? good.left(good.size() / 2)
                                   : QByteArray("this is not a zip archive at all");
    const RunResult r = run(package);

    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(QString::fromUtf8(r.restarted), QStringLiteral("old ") + dst);
    EXPECT_EQ(snapshot(dst), before);
    expect_no_traces();
    expect_log_in_order(
        r.log, {QStringLiteral("old process exited"), QStringLiteral("extract FAIL: "),
                QStringLiteral("ABORT: extract failed"), QStringLiteral("restart ok: ") + exe});
    EXPECT_FALSE(r.log.contains(QStringLiteral("renamed dst")));
}

INSTANTIATE_TEST_SUITE_P(Packages, ShellInstallerDamaged,
                         ::testing::Values("Garbage", "Truncated"));

TEST_F(ShellInstaller, RefusesEntriesThatEscapeTheExtractionFolder) {
    make_program(QStringLiteral("slip"));
    const QString absolute = root.filePath(QStringLiteral("absolute_escape.txt"));
    std::vector<ZipMember> members = good_package();
    members.push_back({"../escaped.txt", "evil", 0644});
    members.push_back({"torvix/../../escaped2.txt", "evil", 0644});
    members.push_back({"..\\escaped3.txt", "evil", 0644});
    members.push_back({absolute.toUtf8(), "evil", 0644});
    members.push_back({"torvix/odd [name]*?.txt", "odd but safe", 0644});
    const RunResult r = run(make_zip(members));

    EXPECT_EQ(r.exit_code, 0) << r.log.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.restarted), QStringLiteral("new after ") + dst);
    for (const char* name : {"../escaped.txt", "torvix/../../escaped2.txt", "..\\escaped3.txt"}) {
        EXPECT_TRUE(r.log.contains(QStringLiteral("skip unsafe entry: ") + QString::fromUtf8(name)))
            << name;
    }
    EXPECT_TRUE(r.log.contains(QStringLiteral("skip unsafe entry: ") + absolute));
    EXPECT_FALSE(QFileInfo::exists(absolute));
    EXPECT_FALSE(QFileInfo::exists(tmp + QStringLiteral("/escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(tmp + QStringLiteral("/escaped2.txt")));
    // Not smuggled in under a stripped name either.
    const Tree tree = snapshot(dst);
    for (const auto& [path, data] : tree) {
        EXPECT_NE(data, "evil") << path.toStdString();
    }
    EXPECT_EQ(tree.at(QStringLiteral("torvix/odd [name]*?.txt")), "odd but safe");
}

}  // namespace
}  // namespace torvix

namespace torvix {
namespace {

// When the program folder cannot be renamed there is no backup, so a failed verification must
// keep the folder: deleting it would lose the only copy of the program and the user's files.
// Renaming "<folder>/." always fails, which makes the rename fail even for root. (rm also refuses
// to delete "<folder>/.", so here the log line is what tells the guard from a failed delete.)
TEST_F(ShellInstaller, FailedRenameNeverDeletesTheProgramFolder) {
    make_program(QStringLiteral("norename"));
    QDir(dst + QStringLiteral("/torvix")).removeRecursively();
    write_file(dst + QStringLiteral("/notes.txt"), "the user's notes");
    dst_arg = dst + QStringLiteral("/.");
    const RunResult r = run(make_zip({{"readme.txt", "a package without a program", 0644}}));

    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(test::read_file(exe), OLD_EXE);
    EXPECT_EQ(test::read_file(dst + QStringLiteral("/notes.txt")), "the user's notes");
    EXPECT_EQ(QString::fromUtf8(r.restarted), QStringLiteral("old ") + dst);
    expect_log_in_order(r.log,
                        {QStringLiteral("rename FAIL: "), QStringLiteral("verify good=False"),
                         QStringLiteral("ROLLBACK"), QStringLiteral("rollback FAIL: no backup")});
}

// A program file that fails to copy (a full disk, a failing cp) leaves a broken install even when
// the executable and the contents folder exist: the old folder must come back.
struct ProgramCopyFailure {
    const char* name;
    const char* file;
};

void PrintTo(const ProgramCopyFailure& c, std::ostream* os) {
    *os << c.file;
}

class ShellInstallerProgramCopyFails : public ShellInstaller,
                                       public ::testing::WithParamInterface<ProgramCopyFailure> {};

TEST_P(ShellInstallerProgramCopyFails, RollsBackAndRestartsTheOldProgram) {
    make_program(QStringLiteral("full disk"));
    const Tree before = snapshot(dst);
    fail_cp_for = QString::fromUtf8(GetParam().file);
    const RunResult r = run(make_zip(good_package()));

    EXPECT_EQ(r.exit_code, 1) << r.log.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.restarted), QStringLiteral("old ") + dst);
    EXPECT_EQ(snapshot(dst), before) << "the old program is back, untouched";
    EXPECT_TRUE(QFileInfo::exists(zip)) << "a failed package stays for inspection";
    expect_no_traces();
    expect_log_in_order(
        r.log, {QStringLiteral("copy done files=6 fail=1"), QStringLiteral("verify good=False"),
                QStringLiteral("ROLLBACK"), QStringLiteral("rollback done"),
                QStringLiteral("restart ok: ") + exe});
}

INSTANTIATE_TEST_SUITE_P(Files, ShellInstallerProgramCopyFails,
                         ::testing::Values(ProgramCopyFailure{"Executable", "torvix-compressor"},
                                           ProgramCopyFailure{"Ffmpeg", "ffmpeg.exe"},
                                           ProgramCopyFailure{"LibraryInASubfolder", "libx.so"},
                                           ProgramCopyFailure{"HiddenFile", ".hidden_new"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A user file that fails to reach the new folder: the new program stays (it is complete), but the
// backup, which still holds the file, is kept and the log says why. The other user files still
// come along.
struct UserFileCopyFailure {
    const char* name;
    const char* file;        // the name cp fails on
    const char* path;        // where it lives below the program folder
    const char* content;     // its content in the old folder
    const char* error_line;  // the log line of the failure
    const char* other_path;  // another user file, carried over all the same
    const char* other_content;
};

void PrintTo(const UserFileCopyFailure& c, std::ostream* os) {
    *os << c.file;
}

class ShellInstallerUserFileCopyFails : public ShellInstaller,
                                        public ::testing::WithParamInterface<UserFileCopyFailure> {
};

TEST_P(ShellInstallerUserFileCopyFails, KeepsTheNewProgramAndTheBackup) {
    const UserFileCopyFailure& c = GetParam();
    make_program(QStringLiteral("user files"));
    fail_cp_for = QString::fromUtf8(c.file);
    const RunResult r = run(make_zip(good_package()));

    EXPECT_EQ(r.exit_code, 0) << r.log.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.restarted), QStringLiteral("new after ") + dst);
    EXPECT_EQ(test::read_file(exe), NEW_EXE);
    EXPECT_EQ(test::read_file(dst + QStringLiteral("/torvix/ffmpeg.exe")), "new ffmpeg");
    EXPECT_EQ(test::read_file(dst + QLatin1Char('/') + QString::fromUtf8(c.other_path)),
              c.other_content);
    EXPECT_FALSE(QFileInfo::exists(dst + QLatin1Char('/') + QString::fromUtf8(c.path)))
        << "no half-written copy is left in the new folder";

    const QStringList backups = siblings_matching(base, QStringLiteral("*.bak_*"));
    ASSERT_EQ(backups.size(), 1) << "the backup holding the user's file is kept\n"
                                 << r.log.toStdString();
    const QString backup = base + QLatin1Char('/') + backups.first();
    EXPECT_EQ(test::read_file(backup + QLatin1Char('/') + QString::fromUtf8(c.path)), c.content);
    EXPECT_EQ(test::read_file(backup + QLatin1Char('/') + EXE_NAME), OLD_EXE);
    expect_no_temp_files();
    expect_log_in_order(r.log,
                        {QStringLiteral("verify good=True"),
                         QString::fromUtf8(c.error_line) + QStringLiteral("cp: error writing '"),
                         QStringLiteral("backup kept: ") + backup + QStringLiteral(" ("),
                         QStringLiteral("restart ok: ") + exe});
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShellInstallerUserFileCopyFails,
    ::testing::Values(UserFileCopyFailure{"Settings", "settings.json", "torvix/settings.json",
                                          R"({"theme": "mine"})", "local-only err: ",
                                          "torvix/.hidden_state", "hidden state"},
                      UserFileCopyFailure{
                          "DataFile", "user.txt", "torvix/data/user.txt", "user data",
                          "data restore err: ", "torvix/data/sub/deep.txt", "deep data"}),
    [](const auto& info) { return std::string(info.param.name); });

// unzip reads wildcard characters in an archive's name as a pattern; "update[1].zip" matches
// "update1.zip" and not itself. Only the verified package may be installed.
TEST_F(ShellInstaller, InstallsTheVerifiedPackageNotANameMatchingIt) {
    make_program(QStringLiteral("brackets"));
    zip = tmp + QStringLiteral("/tvx_upd_1/update[1].zip");
    const QString other = tmp + QStringLiteral("/tvx_upd_1/update1.zip");
    const QByteArray unverified =
        make_zip({{"torvix-compressor",
                   "#!/bin/sh\nprintf unverified > \"$TVX_TEST_OUT/restarted\"\n", 0755},
                  {"torvix/", {}, 0755},
                  {"torvix/ffmpeg.exe", "unverified ffmpeg", 0755}});
    write_file(other, unverified);
    const RunResult r = run(make_zip(good_package()));

    EXPECT_EQ(r.exit_code, 0) << r.log.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.restarted), QStringLiteral("new after ") + dst);
    EXPECT_EQ(test::read_file(exe), NEW_EXE);
    EXPECT_EQ(test::read_file(dst + QStringLiteral("/torvix/ffmpeg.exe")), "new ffmpeg");
    EXPECT_EQ(test::read_file(other), unverified) << "the other file is left alone";
    EXPECT_FALSE(QFileInfo::exists(zip)) << "the installed package is deleted";
    expect_no_traces();
}

// The marker's folder is shared, so a link may wait at its name. The installer writes its own
// file there (the old program, waiting for the marker, reads it) and never writes through the link.
struct PlantedLink {
    const char* name;
    bool victim_exists;
};

void PrintTo(const PlantedLink& c, std::ostream* os) {
    *os << c.name;
}

class ShellInstallerMarker : public ShellInstaller,
                             public ::testing::WithParamInterface<PlantedLink> {};

TEST_P(ShellInstallerMarker, NeverWritesThroughALinkAtTheMarkerPath) {
    make_program(QStringLiteral("marker"));
    const QString victim = root.filePath(QStringLiteral("victim.txt"));
    if (GetParam().victim_exists) {
        write_file(victim, "the victim's own text");
    }
    ASSERT_TRUE(QFile::link(victim, marker));
    // Ends once the marker is a file of its own (bounded: it gives up after ten seconds).
    old_process_body = QStringLiteral(
        "i=0; while { [ -L \"$2\" ] || [ ! -f \"$2\" ]; } && [ $i -lt 200 ]; do "
        "sleep 0.05; i=$((i + 1)); done; cat \"$2\" > \"$1/marker_seen\"");
    const RunResult r = run(make_zip(good_package()));

    EXPECT_EQ(r.exit_code, 0) << r.log.toStdString();
    if (GetParam().victim_exists) {
        EXPECT_EQ(test::read_file(victim), "the victim's own text");
    } else {
        EXPECT_FALSE(QFileInfo::exists(victim));
    }
    EXPECT_EQ(test::read_file(out + QStringLiteral("/marker_seen")), "ready");
    expect_no_traces();
    expect_log_in_order(r.log,
                        {QStringLiteral("marker written"), QStringLiteral("old process exited"),
                         QStringLiteral("restart ok: ") + exe});
}

INSTANTIATE_TEST_SUITE_P(Links, ShellInstallerMarker,
                         ::testing::Values(PlantedLink{"ToAFile", true},
                                           PlantedLink{"ToAMissingFile", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torvix
