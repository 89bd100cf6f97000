/*
 * Tests LoadDemoMovie, which hands the player returned by DemoMoviePlayerHook a movie from the
 * Resources folder and sets DemoMovieWidth and DemoMovieHeight to 768 by 576. The fixture copies
 * the movie into a throwaway application folder, installs a fresh player through the hook and sets
 * MovieAllowed. TearDown undoes all of this. The cases cover a second load that opens the file
 * again, a missing player, a load that is not allowed, broken or missing files, and a table build
 * that includes the movie.
 */
#include "AppFolder.h"
#include "content/GameData.h"
#include "content/ResourceCatalogue.h"
#include "platform/Movie.h"
#include "platform/Application.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// An application folder <tmp>/App/bin/tapelounet + <tmp>/App/Resources with the
// game's movie in it, and an empty player named as the main window's.
class DemoMovieTest : public ::testing::Test {
protected:
    // app_ is built before SetUp runs, so its Resources folder already exists. A failed ASSERT
    // here ends the test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(app_.IsValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAPELOUNET_APP_RESOURCES "/") + kDemoMovieFileName, MoviePath()));
        // The fixture owns the player and deletes it in TearDown.
        player_ = new MoviePlayer;
        // The hook captures this fixture, so it must be cleared before player_ is deleted.
        DemoMoviePlayerHook() = [this] { return player_; };
        MovieAllowed = true;
        // Zeroed so that each test can see whether LoadDemoMovie set the sizes itself.
        DemoMovieWidth = DemoMovieHeight = 0;
        // The movie played here ends by the test alone, also on a machine
        // that leaves its decoders waiting longer than the stall rule allows.
        MoviePlayer::SetStallLimitForTests(2 * testsupport::kHangMs);
    }
    void TearDown() override
    {
        // The hook is emptied first, then playback is stopped, then the player is deleted, so
        // nothing can reach the player after it is freed.
        DemoMoviePlayerHook() = {};
        player_->Stop();
        delete player_;
        MovieAllowed = false;
        DemoMovieWidth = DemoMovieHeight = 0;
    }
    // The exact path LoadDemoMovie is expected to open, compared against the loaded movie's
    // Path().
    QString MoviePath() const { return app_.Resources() + kDemoMovieFileName; }

    AppFolder app_;
    MoviePlayer* player_ = nullptr;
};

} // namespace

// 768 by 576 is both the movie file's frame size and the value the globals are expected to hold.
TEST_F(DemoMovieTest, GivesTheMainWindowsPlayerTheMovieFromTheResourcesFolder)
{
    LoadDemoMovie();

    const MovieRef first = player_->Movie();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Path(), MoviePath());
    EXPECT_EQ(first->MovieWidth(), 768);
    EXPECT_EQ(first->MovieHeight(), 576);
    EXPECT_EQ(DemoMovieWidth, 768);
    EXPECT_EQ(DemoMovieHeight, 576);

    // Every run opens the file again: a new movie from the same file.
    LoadDemoMovie();
    // The two references differ, so a load opens a new movie each time instead of reusing the
    // first one.
    const MovieRef second = player_->Movie();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Path(), MoviePath());

    // The movie handed over plays.
    player_->Play();
    EXPECT_TRUE(player_->IsPlaying());
    // Polls until the position passes 500. The test fails if that takes longer than kHangMs, which
    // is also below the stall limit raised in SetUp.
    EXPECT_TRUE(QTest::qWaitFor([&] { return player_->Position() > 500; }, testsupport::kHangMs));
    player_->Stop();
}

// An empty hook and a hook that returns nullptr both mean there is no player. The sizes are still
// set, while the fixture's player keeps no movie.
TEST_F(DemoMovieTest, WithoutAPlayerTheMovieGoesNowhere)
{
    DemoMoviePlayerHook() = {};
    ASSERT_NO_THROW(LoadDemoMovie());
    EXPECT_EQ(DemoMovieWidth, 768);
    DemoMoviePlayerHook() = [] { return nullptr; };
    ASSERT_NO_THROW(LoadDemoMovie());
    EXPECT_EQ(player_->Movie(), nullptr);
}

// With MovieAllowed false, the sizes keep the zeros from SetUp and the player gets nothing.
TEST_F(DemoMovieTest, NotAllowedDoesNothing)
{
    MovieAllowed = false;
    LoadDemoMovie();
    EXPECT_EQ(player_->Movie(), nullptr);
    EXPECT_EQ(DemoMovieWidth, 0);
    EXPECT_EQ(DemoMovieHeight, 0);
}

// The cases run in order and each break stays in place, so later cases run on top of earlier ones.
// The file is first truncated, then replaced, then removed, then its folder is removed, then the
// executable is moved to the root.
TEST_F(DemoMovieTest, NoMovieSetsTheSizesAndKeepsThePlayersMovie)
{
    LoadDemoMovie();
    const MovieRef loaded = player_->Movie();
    ASSERT_NE(loaded, nullptr);

    struct Case {
        const char* what;
        std::function<void()> breakIt;
    };
    const Case cases[] = {
        {"file cut short after the description of its tracks",
         [&] {
             QFile file(MoviePath());
             // The file keeps three quarters of its size; a 1000-byte file becomes 750 bytes. An
             // ASSERT inside the lambda returns only from the lambda.
             ASSERT_TRUE(file.resize(file.size() * 3 / 4));
         }},
        {"file not a movie",
         [&] {
             QFile::remove(MoviePath());
             QFile file(MoviePath());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("not a movie at all");
         }},
        {"file missing", [&] { QFile::remove(MoviePath()); }},
        {"no Resources folder", [&] { QDir(app_.Root() + "/App/Resources").removeRecursively(); }},
        {"no folder above the executable's",
         [&] { Application::SetExecutableFileForTests(FolderItem("/tapelounet")); }},
    };
    for (const Case& c : cases) {
        c.breakIt();
        // The sizes are reset each round, so 768 by 576 afterwards shows that this load set them
        // even with no usable file.
        DemoMovieWidth = DemoMovieHeight = 0;
        ASSERT_NO_THROW(LoadDemoMovie()) << c.what;
        EXPECT_EQ(DemoMovieWidth, 768) << c.what;
        EXPECT_EQ(DemoMovieHeight, 576) << c.what;
        // The player still holds the first loaded movie, because a failed open hands nothing over.
        EXPECT_EQ(player_->Movie(), loaded) << c.what;
    }
}

TEST_F(DemoMovieTest, TheTableBuildingLoadsTheMovieLast)
{
    // The table build also loads the movie, so the player holds one and the phrase table is
    // filled.
    BuildGameTables();
    EXPECT_NE(player_->Movie(), nullptr);
    EXPECT_EQ(DemoMovieWidth, 768);
    EXPECT_EQ(PhraseTexts.size(), 100);

    // A movie that does not open stops neither the building nor the start.
    QFile::remove(MoviePath());
    // The player's movie is cleared first, so a null afterwards proves the second build handed
    // over no movie.
    player_->SetMovie(nullptr);
    ASSERT_NO_THROW(BuildGameTables());
    EXPECT_EQ(player_->Movie(), nullptr);
    // Every table is still complete, with 132 character sounds, and the sizes are still set.
    EXPECT_EQ(CharSounds->size(), 132u);
    EXPECT_EQ(DemoMovieHeight, 576);
}
