#include "game/MW.h"
#include "shell/FullScreen.h"

#include <gtest/gtest.h>

TEST(MainWindow, TakesPartInFullScreenAsThePrimaryWindowWhenItOpens)
{
    fullscreen::ResetForTests();
    MW window;
    EXPECT_TRUE(FullScreenEnabled);
    EXPECT_EQ(window.property(fullscreen::kCollectionBehaviorProperty).toLongLong(),
              fullscreen::kBehaviorFullScreenPrimary);
    bool sentToWindow = false;
    for (const auto& m : fullscreen::SentMessages())
        sentToWindow = sentToWindow || (m.receiver == &window && m.selector == fullscreen::kSetCollectionBehavior);
    EXPECT_TRUE(sentToWindow);
    fullscreen::ResetForTests();
}
