// The main window at start: made at its final place and size before it is
// first shown, so that the window system never resizes it once it is on the
// screen, and laid out and painted once, at that size.
#include "game/MW.h"
#include "program/TapelounetApp.h"
#include "shell/ShellTestFixture.h"
#include "support/GameFolder.h"
#include "support/TestSupport.h"

#include "content/ResourceCatalogue.h"

#include <QApplication>
#include <QTest>

namespace {

class WindowStartTest : public ShellTest {
protected:
    testsupport::GameFolder game{10, true};

    void SetUp() override
    {
        ASSERT_TRUE(game.IsValid());
        resourcecatalogue::ResetForTests();
        ShellTest::SetUp();
        SetAvailableScreenAreaForTests(QRect(0, 23, 1440, 877));
        SetSystemNameForTests(QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    }
    void TearDown() override
    {
        SetOpeningSequenceForTests({});
        SetAvailableScreenAreaForTests(std::nullopt);
        SetSystemNameForTests(std::nullopt);
        ShellTest::TearDown();
    }
};

// What the main window and its play area go through.
struct WindowWatch : QObject {
    std::optional<QRect> shownAt;
    QList<QSize> windowResizesAfterShow;
    QList<QSize> layouts; // the play area's sizes, one per resize
    std::optional<QSize> firstPaint;

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (auto* window = qobject_cast<MW*>(receiver)) {
            if (event->type() == QEvent::Show && !shownAt)
                shownAt = window->geometry();
            else if (event->type() == QEvent::Resize && shownAt)
                windowResizesAfterShow << static_cast<QResizeEvent*>(event)->size();
        } else if (receiver->isWidgetType() && qobject_cast<MW*>(static_cast<QWidget*>(receiver)->parentWidget())
                   && receiver->objectName() == QStringLiteral("MW")) {
            if (event->type() == QEvent::Resize)
                layouts << static_cast<QResizeEvent*>(event)->size();
            else if (event->type() == QEvent::Paint && !firstPaint)
                firstPaint = static_cast<QWidget*>(receiver)->size();
        }
        return false;
    }
};

TEST_F(WindowStartTest, TheMainWindowIsMadeInPlaceAndNeverResizedAtStart)
{
    testsupport::ModalAnswerer answer([](QWidget* modal) { QMetaObject::invokeMethod(modal, "reject"); });
    WindowWatch watch;
    qApp->installEventFilter(&watch);
    // The start as the program runs it, its opening left out.
    StartUp();
    OpenDefaultWindow();
    SetOpeningSequenceForTests([] {});
    TheApp()->Event_Open();
    ASSERT_TRUE(testsupport::WaitFor([&] { return watch.firstPaint.has_value(); }));
    ASSERT_TRUE(testsupport::WaitUntilSettled());
    qApp->removeEventFilter(&watch);

    // The available area less the window bar's 20 pixels at its top.
    ASSERT_TRUE(watch.shownAt);
    EXPECT_EQ(*watch.shownAt, QRect(0, 43, 1440, 857));
    EXPECT_EQ(MWInstance()->size(), QSize(1440, 857));
    EXPECT_TRUE(watch.windowResizesAfterShow.isEmpty());
    const QSize area = MWInstance()->PlayArea()->size();
    EXPECT_EQ(watch.layouts, QList<QSize>{area});
    ASSERT_TRUE(watch.firstPaint);
    EXPECT_EQ(*watch.firstPaint, area);
}

} // namespace
