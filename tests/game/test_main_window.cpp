#include "GameTestFixture.h"
#include "game/GameSupport.h"
#include "game/MW.h"
#include "platform/Exceptions.h"
#include "shell/FullScreen.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QRegion>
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

// A failure in a handler that Qt runs inside its own work (a resize, a paint)
// does not unwind through it: it is raised again from the event loop, where
// the application's handling of failures gets it, with its own type.
TEST(RunGuarded, AFailureComesBackFromTheEventLoopOnceTheEventIsOver)
{
    testsupport::UnhandledExceptionCount() = 0;
    bool nilObject = false;
    testsupport::UnhandledExceptionHandler() = [&nilObject](const RuntimeException& error) {
        nilObject = dynamic_cast<const NilObjectException*>(&error) != nullptr;
        return true;
    };
    bool ranOn = false;
    EXPECT_NO_THROW(game::RunGuarded([&ranOn] {
        ranOn = true;
        throw NilObjectException(QStringLiteral("in the middle of a resize"));
    }));
    EXPECT_TRUE(ranOn);
    EXPECT_EQ(testsupport::UnhandledExceptionCount(), 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(testsupport::UnhandledExceptionCount(), 1);
    EXPECT_TRUE(nilObject);
    testsupport::UnhandledExceptionHandler() = {};

    int runs = 0;
    game::RunGuarded([&runs] { ++runs; });
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(testsupport::UnhandledExceptionCount(), 1);
}

// After a layout, the whole play area is painted again, also where no
// control moved: nothing of an earlier size is left on the screen.
TEST_F(GameTest, ALayoutRepaintsTheWholePlayArea)
{
    QWidget* area = window->PlayArea();
    struct Painted : QObject {
        QWidget* area = nullptr;
        QRegion region;
        bool eventFilter(QObject* receiver, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && receiver->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(receiver);
                if (widget == area || area->isAncestorOf(widget))
                    region += static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(area, QPoint(0, 0)));
            }
            return false;
        }
    } painted;
    painted.area = area;
    window->repaint(); // what was left to paint is painted now, before the layout
    qApp->installEventFilter(&painted);
    window->DoResize(); // the same size: only some controls change
    WaitUntil([&] { return (QRegion(area->rect()) - painted.region).isEmpty(); });
    qApp->removeEventFilter(&painted);
    EXPECT_TRUE((QRegion(area->rect()) - painted.region).isEmpty())
        << "left unpainted, within " << (QRegion(area->rect()) - painted.region).boundingRect().width() << " x "
        << (QRegion(area->rect()) - painted.region).boundingRect().height();
}
