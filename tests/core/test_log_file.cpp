/*
 * Sends messages through Qt's logging and reads the log file back from disk, checking line format,
 * rotation, overlong text and several threads writing at once. A message passes through the log's
 * handler into the file and on to the handler installed before it. The fixture therefore installs
 * a recording handler first, starts the log over it, and undoes the two in reverse order. The
 * recorded messages live in one global list, shared by all tests and threads and guarded by a
 * mutex.
 */
#include "app/log_category.h"
#include "core/app_paths.h"
#include "core/log_category.h"
#include "core/log_file.h"
#include "ffmpeg/log_category.h"
#include "platform/log_category.h"
#include "queue/log_category.h"
#include "support/temp_app.h"
#include "table/log_category.h"
#include "update/log_category.h"

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>
#include <memory>
#include <vector>

using namespace torvix;
using torvix::test::read_file;
using torvix::test::TempApp;

namespace {

// The handler installed before the log: what it receives shows that messages are passed on.
QMutex g_seen_lock;
// Global because a Qt message handler is a plain function pointer and can carry no state of its
// own.
QStringList g_seen;

// Runs on whichever thread logged the message, hence the lock. The text arrives bare, without the
// time, level and category that the file's lines carry.
void recording_handler(QtMsgType, const QMessageLogContext&, const QString& text) {
    QMutexLocker lock(&g_seen_lock);
    g_seen << text;
}

// Returns a copy made under the lock, so a caller can compare it without holding the mutex.
QStringList seen() {
    QMutexLocker lock(&g_seen_lock);
    return g_seen;
}

// A file ending in a newline splits into one empty part too many, which is dropped so that the
// count equals the number of lines. Only that one goes: a blank line elsewhere still shows up and
// fails the checks.
QByteArrayList lines_of(const QString& path) {
    QByteArrayList lines = read_file(path).split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// Every test starts the log in a fresh development layout (the contents folder is the root)
// over the recording handler, and puts everything back afterwards.
class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        {
            // The inner block releases the mutex before the handler is installed. The mutex is not
            // recursive, so a message logged by this thread while holding it would deadlock in
            // recording_handler.
            QMutexLocker lock(&g_seen_lock);
            g_seen.clear();
        }
        before_ = qInstallMessageHandler(recording_handler);
    }
    void TearDown() override {
        // Stopping the log puts back the handler it replaced, which is the recording one, so this
        // has to come before the original is reinstalled. The other way round could leave the
        // recording handler in place for later tests.
        stop_log_file();
        qInstallMessageHandler(before_);
    }

    TempApp app_{Layout::Development};
    // Must stay declared after app_: log_path() depends on the layout in force, and members are
    // initialised in the order of their declaration.
    QString log_ = log_path();
    QtMessageHandler before_ = nullptr;
};

// A Qt logging category is declared as a function returning the category, so a case holds the
// function's address and the logging macros call it.
struct CategoryCase {
    const QLoggingCategory& (*category)();
    const char* name;
};

void PrintTo(const CategoryCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one LogFile already has.
class LogCategories : public LogFile, public ::testing::WithParamInterface<CategoryCase> {};

}  // namespace

TEST_F(LogFile, LivesInTheContentsFolder) {
    EXPECT_EQ(log_, QDir(app_.root()).filePath("torvix.log"));
    // The second app changes what log_path() returns from here on, while log_ keeps the path
    // worked out for the first.
    TempApp installed(Layout::Installed);
    EXPECT_EQ(log_path(), installed.path("torvix/torvix.log"));
    // The contents folder need not exist yet: starting the log makes it.
    start_log_file(log_path());
    qCWarning(log_core) << "first line";
    // The log is read without being stopped, so a message has to be in the file by the time the
    // logging call returns.
    EXPECT_TRUE(read_file(installed.path("torvix/torvix.log")).contains("first line"));
}

TEST_P(LogCategories, MessagesLandWithTheirCategoryAndLevel) {
    start_log_file(log_);
    const QByteArray name = GetParam().name;
    // QDebug puts quotes around a QByteArray unless told otherwise, and the expected line has none
    // around the name. For core it ends in " warning torvix.core: probe of 视频.mp4 failed: core".
    qCWarning(GetParam().category).noquote() << "probe of 视频.mp4 failed:" << name;
    qCInfo(GetParam().category).noquote() << "info from" << name;

    const QByteArrayList lines = lines_of(log_);
    ASSERT_EQ(lines.size(), 2) << read_file(log_).toStdString();
    const QString warning = QString::fromUtf8(lines[0]);
    EXPECT_TRUE(warning.endsWith(QStringLiteral(" warning %1: probe of 视频.mp4 failed: %2")
                                     .arg(QString::fromLatin1(GetParam().category().categoryName()),
                                          QString::fromLatin1(name))))
        << lines[0].toStdString();
    const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
    EXPECT_TRUE(stamp.match(warning).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" info " + QByteArray(GetParam().category().categoryName()) +
                                  ": info from " + name))
        << lines[1].toStdString();
    // The checks above take the category's name from the category itself and would accept a wrong
    // one; this one compares it with the table.
    EXPECT_EQ(QByteArray(GetParam().category().categoryName()), "torvix." + name);
}

INSTANTIATE_TEST_SUITE_P(
    EverySubsystem, LogCategories,
    ::testing::Values(CategoryCase{&log_platform, "platform"}, CategoryCase{&log_core, "core"},
                      CategoryCase{&log_ffmpeg, "ffmpeg"}, CategoryCase{&log_queue, "queue"},
                      CategoryCase{&log_table, "table"}, CategoryCase{&log_update, "update"},
                      CategoryCase{&log_app, "app"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogFile, MessagesStillReachThePreviousHandlerAndStopRestoresIt) {
    start_log_file(log_);
    qCWarning(log_queue) << "while logging";
    qWarning("%s", "without a category");
    stop_log_file();
    qCWarning(log_queue) << "after the stop";

    // Three messages reach the earlier handler but only two lines reach the file. Each appears
    // once here, so stopping neither loses the handler nor calls it twice.
    EXPECT_EQ(seen(), QStringList({"while logging", "without a category", "after the stop"}));
    const QByteArrayList lines = lines_of(log_);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" warning torvix.queue: while logging"));
    EXPECT_TRUE(lines[1].endsWith(" warning default: without a category"));
}

TEST_F(LogFile, UnwritableLogNeitherThrowsNorLosesTheMessageForThePreviousHandler) {
    // A file where the log's folder should be: nothing can be created below it.
    const QString blocked = app_.write("blocker", "not a folder");
    start_log_file(QDir(blocked).filePath("torvix.log"));
    qCWarning(log_update) << "nowhere to write";
    // An exact match: a failure to write that was itself reported through Qt's logging would add a
    // second entry.
    EXPECT_EQ(seen(), QStringList({"nowhere to write"}));
    EXPECT_FALSE(QFileInfo::exists(QDir(blocked).filePath("torvix.log")));
}

TEST_F(LogFile, RotatesAtTheLimitKeepingOnePreviousFile) {
    // A line takes 106 bytes: 24 for the time and its space, 8 for the level, 15 for the category,
    // 10 for the number, 48 of padding and the newline. So 38 lines fit in a file, and the 150
    // lines leave 76 to 113 in the previous file and 114 to 149 in the current one.
    constexpr qint64 limit = 4096;
    start_log_file(log_, limit);
    // About 100 bytes a line: more than three files' worth, so the log rotates at least twice.
    constexpr int count = 150;
    const QByteArray padding(48, 'x');
    for (int i = 0; i < count; ++i) {
        qCWarning(log_ffmpeg, "line %04d %s", i, padding.constData());
    }

    const QString previous = log_ + ".1";
    ASSERT_TRUE(QFileInfo::exists(previous));
    EXPECT_FALSE(QFileInfo::exists(log_ + ".2"));
    EXPECT_LE(QFileInfo(log_).size(), limit);
    EXPECT_LE(QFileInfo(previous).size(), limit);

    const QByteArrayList old_lines = lines_of(previous);
    const QByteArrayList new_lines = lines_of(log_);
    ASSERT_FALSE(old_lines.isEmpty());
    ASSERT_FALSE(new_lines.isEmpty());
    // The previous file was full: the line that started the new one did not fit.
    EXPECT_GT(QFileInfo(previous).size() + new_lines.front().size() + 1, limit);

    // Together the two files hold an unbroken run of the newest lines; the oldest are gone.
    const QRegularExpression number(QStringLiteral(" line (\\d{4}) x+$"));
    std::vector<int> kept;
    // The previous file goes first, because its lines are the older ones and the check below needs
    // them in ascending order.
    for (const QByteArray& line : old_lines + new_lines) {
        const auto m = number.match(QString::fromUtf8(line));
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        kept.push_back(m.captured(1).toInt());
    }
    EXPECT_EQ(kept.back(), count - 1);
    EXPECT_GT(kept.front(), 0);
    // Steps of exactly one show that no line was lost, doubled or reordered where one file ends
    // and the next begins.
    for (size_t i = 1; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i], kept[i - 1] + 1);
    }
}

TEST_F(LogFile, AnOverlongMessageIsCutSoTheLogKeepsItsBound) {
    start_log_file(log_);
    // 3 MiB of text in one message, ending in a character of three bytes cut at the limit.
    const QString huge = QString(LOG_LINE_LIMIT - 1, u'a') + QString(3 << 20, u'视');
    qCWarning(log_ffmpeg).noquote() << huge;
    qCWarning(log_ffmpeg).noquote() << "the next line";

    EXPECT_LE(QFileInfo(log_).size(), LOG_FILE_LIMIT);
    EXPECT_FALSE(QFileInfo::exists(log_ + ".1")) << "one message rotated the log away";
    const QByteArrayList lines = lines_of(log_);
    ASSERT_EQ(lines.size(), 2);
    const QString cut = QString::fromUtf8(lines[0]);
    // The letters leave one byte before the limit and 视 takes three in UTF-8, so it is dropped
    // whole instead of being split, and the ellipsis marks the cut.
    EXPECT_TRUE(cut.endsWith(": " + QString(LOG_LINE_LIMIT - 1, u'a') + u'…'))
        << "cut at a character boundary, marked";
    // The limit applies to the message text, not the whole line. The prefix adds 47 bytes and the
    // ellipsis 3, which puts this line at LOG_LINE_LIMIT + 49.
    EXPECT_LE(lines[0].size(), LOG_LINE_LIMIT + 100);
    EXPECT_TRUE(lines[1].endsWith("the next line"));
}

TEST_F(LogFile, MessagesFromOtherThreadsLandWhole) {
    start_log_file(log_);
    constexpr int threads = 4;
    constexpr int each = 250;
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(QThread::create([t] {
            for (int i = 0; i < each; ++i) {
                qCWarning(log_queue, "thread %d message %d", t, i);
            }
        }));
        workers.back()->start();
    }
    for (auto& w : workers) {
        // Every thread must have finished before the file is read, and before its QThread is
        // destroyed, since destroying a running one aborts the program.
        ASSERT_TRUE(w->wait());
    }

    const QRegularExpression whole(
        QStringLiteral("^\\S+ warning torvix\\.queue: thread (\\d) message (\\d+)$"));
    // Counts each message of each thread separately: the total number of lines alone would not
    // notice one message lost and another written twice.
    std::vector<std::vector<int>> got(threads, std::vector<int>(each, 0));
    const QByteArrayList lines = lines_of(log_);
    EXPECT_EQ(lines.size(), threads * each);
    for (const QByteArray& line : lines) {
        const auto m = whole.match(QString::fromUtf8(line));
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        ++got[m.captured(1).toInt()][m.captured(2).toInt()];
    }
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < each; ++i) {
            EXPECT_EQ(got[t][i], 1) << "thread " << t << " message " << i;
        }
    }
    EXPECT_EQ(seen().size(), threads * each);
}

TEST_F(LogFile, RotationFromManyThreadsKeepsLinesWholeAndFilesWithinTheLimit) {
    // The 1200 lines of at most 67 bytes come to almost 80 kB, so the file rotates about nine
    // times while the threads are still writing.
    constexpr qint64 limit = 8192;
    start_log_file(log_, limit);
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back(QThread::create([t] {
            for (int i = 0; i < 300; ++i) {
                qCWarning(log_table, "thread %d message %d", t, i);
            }
        }));
        workers.back()->start();
    }
    for (auto& w : workers) {
        ASSERT_TRUE(w->wait());
    }

    // Only the shape of the lines is checked, not their number or order, because the older ones
    // are gone after the rotations. Anchoring at both ends makes a torn or merged line fail.
    const QRegularExpression whole(
        QStringLiteral("^\\S+ warning torvix\\.table: thread \\d message \\d+$"));
    for (const QString& path : {log_, log_ + ".1"}) {
        EXPECT_LE(QFileInfo(path).size(), limit) << path.toStdString();
        const QByteArrayList lines = lines_of(path);
        EXPECT_FALSE(lines.isEmpty()) << path.toStdString();
        for (const QByteArray& line : lines) {
            EXPECT_TRUE(whole.match(QString::fromUtf8(line)).hasMatch()) << line.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(log_ + ".2"));
}
