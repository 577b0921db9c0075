// When a file being copied in counts as finished: real files written in pieces, a clock the test
// moves itself, and the system's answer about writers that still hold the file open.
#include "watch/settle.h"

#include "platform/write_lock.h"

#include "support/lease_probe.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <optional>

namespace torvix {
namespace {

FileLook look_at(const QString& path) {
    const QFileInfo fi(path);
    return FileLook{fi.size(), fi.lastModified().toMSecsSinceEpoch()};
}

class SettleTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return QDir(dir_.path()).filePath(name); }
    WatchClock clock() {
        return [this] { return now_; };
    }
    QTemporaryDir dir_;
    qint64 now_ = 1'000'000;
};

TEST_F(SettleTest, AFileWrittenInPiecesIsNotTakenUntilItHasStoppedForTheSettleTime) {
    SettleDetector settle(clock(), 3000);
    const QString file = path("copy.mp4");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A copy that writes a piece every two seconds: each look sees it grown.
    for (int piece = 0; piece < 5; ++piece) {
        ASSERT_EQ(f.write(QByteArray(64 * 1024, static_cast<char>('a' + piece))), 64 * 1024);
        ASSERT_TRUE(f.flush());
        EXPECT_FALSE(settle.settled(file, look_at(file))) << "piece " << piece;
        now_ += 2000;
    }
    f.close();
    // The wait runs from the look that first saw the last piece, two seconds ago.
    EXPECT_FALSE(settle.settled(file, look_at(file)));
    now_ += 999;
    EXPECT_FALSE(settle.settled(file, look_at(file)));
    now_ += 1;
    EXPECT_TRUE(settle.settled(file, look_at(file)));
    EXPECT_EQ(QFileInfo(file).size(), 5 * 64 * 1024) << "taken complete";
}

TEST_F(SettleTest, ANewModificationTimeAloneStartsTheWaitAgain) {
    SettleDetector settle(clock(), 3000);
    const QString file = path("same_size.mp4");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789");
    f.close();
    EXPECT_FALSE(settle.settled(file, look_at(file)));
    now_ += 2500;
    // Rewritten in place with as many bytes: only the time tells.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60),
                              QFileDevice::FileModificationTime));
    f.close();
    now_ += 2500;
    EXPECT_FALSE(settle.settled(file, look_at(file)));
    now_ += 3000;
    EXPECT_TRUE(settle.settled(file, look_at(file)));
}

TEST_F(SettleTest, AFileStillOpenForWritingWaitsEvenWhenItHasNotGrown) {
    const QString file = path("paused.mp4");
    QFile writer(file);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.write("first half");
    ASSERT_TRUE(writer.flush());
    const std::optional<QString> why = test::leases_unavailable(dir_.path());
    if (why && platform::writer_state(file) != platform::WriterState::Writing) {
        // No leases here: the kernel may still refuse one for the writer (it looks for writers
        // first, then at the switch), but where it cannot tell, it says so, never "nobody", and
        // the file goes by size and time alone, as on a network share.
        RecordProperty("writer_check", why->toStdString());
        ASSERT_EQ(platform::writer_state(file), platform::WriterState::Unknown)
            << why->toStdString();
        SettleDetector settle(clock(), 3000);
        EXPECT_FALSE(settle.settled(file, look_at(file)));
        now_ += 2999;
        EXPECT_FALSE(settle.settled(file, look_at(file)));
        now_ += 1;
        EXPECT_TRUE(settle.settled(file, look_at(file)))
            << "size and time alone: " << why->toStdString();
        return;
    }
    ASSERT_EQ(platform::writer_state(file), platform::WriterState::Writing)
        << "a local folder tells a writer";
    SettleDetector settle(clock(), 3000);
    EXPECT_FALSE(settle.settled(file, look_at(file)));
    now_ += 10'000;
    EXPECT_FALSE(settle.settled(file, look_at(file))) << "the copy has only paused";
    writer.close();
    EXPECT_FALSE(settle.settled(file, look_at(file))) << "the wait starts when the writer went";
    now_ += 3000;
    EXPECT_TRUE(settle.settled(file, look_at(file)));
}

TEST_F(SettleTest, AForgottenFileWaitsItsFullTimeAgain) {
    SettleDetector settle(clock(), 3000);
    const QString file = path("back.mp4");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    EXPECT_FALSE(settle.settled(file, look_at(file)));
    EXPECT_EQ(settle.watching(), 1);
    now_ += 3000;
    settle.forget(file);
    EXPECT_EQ(settle.watching(), 0);
    EXPECT_FALSE(settle.settled(file, look_at(file)));
    now_ += 3000;
    EXPECT_TRUE(settle.settled(file, look_at(file)));
}

// The system's answer, on a real file held open in the ways a copy or a player would.
struct WriterCase {
    const char* name;
    QIODevice::OpenMode held;  // NotOpen: nobody holds it
    platform::WriterState expected;
};
void PrintTo(const WriterCase& c, std::ostream* os) {
    *os << c.name;
}

class WriterStateTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriterStateTest, TellsAWriterFromAReader) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("held.mp4"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("bytes");
    }
    QFile holder(file);
    if (GetParam().held != QIODevice::NotOpen) {
        ASSERT_TRUE(holder.open(GetParam().held));
    }
    if (const std::optional<QString> why = test::leases_unavailable(dir.path())) {
        // Without leases the kernel still refuses one while a writer holds the file (it looks
        // for writers before it looks at the switch), and else can only say it cannot tell: a
        // writer is never taken for nobody, nor a reader for a writer.
        RecordProperty("writer_check", why->toStdString());
        const platform::WriterState state = platform::writer_state(file);
        if (GetParam().expected == platform::WriterState::Writing) {
            EXPECT_NE(state, platform::WriterState::None) << why->toStdString();
        } else {
            EXPECT_EQ(state, platform::WriterState::Unknown) << why->toStdString();
        }
        return;
    }
    EXPECT_EQ(platform::writer_state(file), GetParam().expected);
}

#ifndef Q_OS_WIN
TEST(WriterStateSignalTest, ALeaseBreakSignalNeverEndsTheProgram) {
    // A writer opening the file in the moment the lease is held makes the kernel send the
    // lease-break signal. The moment cannot be hit at will; the signal itself can be sent.
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("raced.mp4"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_NE(platform::writer_state(file), platform::WriterState::Writing);
    ASSERT_EQ(::raise(SIGIO), 0);
    // Still here, and the check still answers as before.
    QFile writer(file);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append));
    EXPECT_NE(platform::writer_state(file), platform::WriterState::None)
        << "a writer is never taken for nobody";
}
#endif

INSTANTIATE_TEST_SUITE_P(
    Holders, WriterStateTest,
    ::testing::Values(WriterCase{"nobody", QIODevice::NotOpen, platform::WriterState::None},
                      WriterCase{"a_reader", QIODevice::ReadOnly, platform::WriterState::None},
                      WriterCase{"a_writer", QIODevice::WriteOnly | QIODevice::Append,
                                 platform::WriterState::Writing},
                      WriterCase{"a_reader_and_writer", QIODevice::ReadWrite,
                                 platform::WriterState::Writing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriterStateMissingTest, AMissingFileIsUnknown) {
    QTemporaryDir dir;
    EXPECT_EQ(platform::writer_state(QDir(dir.path()).filePath(QStringLiteral("none.mp4"))),
              platform::WriterState::Unknown);
}

}  // namespace
}  // namespace torvix
