#include "platform/Application.h"
#include "platform/MsgBox.h"
#include "shell/Language.h"
#include "update/Updater.h"

#include <gtest/gtest.h>


namespace {
class UpdaterTest : public ::testing::Test {
protected:
    void TearDown() override { Application::SetExecutableFileForTests(std::nullopt); }
    RecordingMessageBoxPresenter boxes;
};
} // namespace

TEST_F(UpdaterTest, FailureTextFollowsTheLanguageAndNoClientStartsSilently)
{
    const char* expected[] = {"The software updater could not be loaded.",
                              "Le module de mise à jour n'a pas pu être chargé.",
                              "Das Aktualisierungsmodul konnte nicht geladen werden."};
    for (qint32 code : {0, 1, 2}) {
        LanguageCode = code;
        SetUpdateTexts();
        boxes.calls.clear();
        InitSparkle();
        EXPECT_FALSE(SparkleOK);
        EXPECT_TRUE(boxes.calls.empty());
        EXPECT_EQ(SparkleInitFailedText, QString::fromUtf8(expected[code]));
    }
    // Another code keeps the texts.
    LanguageCode = 4;
    SetUpdateTexts();
    EXPECT_EQ(SparkleInitFailedText, QString::fromUtf8(expected[2]));
}

TEST_F(UpdaterTest, NoFolderBesideTheExecutable)
{
    Application::SetExecutableFileForTests(FolderItem(QStringLiteral("/")));
    InitSparkle();
    EXPECT_FALSE(SparkleOK);
    ASSERT_EQ(boxes.calls.size(), 1);
    EXPECT_EQ(boxes.calls[0].text, QStringLiteral("Nil folder item"));
}
