#include "platform/MediaSetup.h"
#include "support/TestSupport.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

// A player handed a file reads it only from this thread's event loop: while
// setSource() runs (and for as long as this thread is busy) its decoder sees
// no data, so it cannot appear on a streaming thread in the middle of
// setSource()'s own seek, where Qt's GStreamer back end can deadlock.
TEST(SetSourceFile, NothingIsReadBeforeTheEventLoopRunsThenTheFilePlaysToItsEnd)
{
    std::unique_ptr<QFile> file; // outlives the player
    QMediaPlayer player;
    QAudioOutput output;
    output.setMuted(true);
    player.setAudioOutput(&output);

    SetSourceFile(player, file, testsupport::FixturePath("beep.mp3"));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->isOpen());
    player.play();
    // Ample time for a streaming thread to find, parse and decode the file.
    QThread::msleep(300);
    EXPECT_EQ(file->pos(), 0);

    EXPECT_TRUE(QTest::qWaitFor([&] { return player.mediaStatus() == QMediaPlayer::EndOfMedia; }, 10000));
    EXPECT_EQ(file->pos(), file->size());

    // Another file: the player reads the new device; the old one is let go.
    const QFile* first = file.get();
    SetSourceFile(player, file, testsupport::FixturePath("beep.wav"));
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file.get(), first);
    player.play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.mediaStatus() == QMediaPlayer::EndOfMedia; }, 10000));
}

// A file that cannot be opened goes to the player as a path, which reports
// the error itself, as for any missing file.
TEST(SetSourceFile, AFileThatCannotBeOpenedIsReportedByThePlayer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::unique_ptr<QFile> file;
    QMediaPlayer player;
    QAudioOutput output;
    output.setMuted(true);
    player.setAudioOutput(&output);

    SetSourceFile(player, file, dir.filePath("missing.mp3"));
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(player.source(), QUrl::fromLocalFile(dir.filePath("missing.mp3")));
    player.play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.error() != QMediaPlayer::NoError; }, 10000));
}
