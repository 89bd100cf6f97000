// The up-down arrows: which button raises which event, the keys, the focus.

#include "platform/UpDownArrows.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(UpDownArrows, ButtonsAndKeysRaiseUpAndDown)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    field->setGeometry(0, 0, 60, 22);
    auto* arrows = new UpDownArrows(&window);
    arrows->setGeometry(60, 0, 11, 23);
    QSignalSpy up(arrows, &UpDownArrows::Up);
    QSignalSpy down(arrows, &UpDownArrows::Down);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    // The upper half is Up, the lower half Down; a click leaves the focus alone.
    EXPECT_EQ(arrows->UpButton()->geometry(), QRect(0, 0, 11, 11));
    EXPECT_EQ(arrows->DownButton()->geometry(), QRect(0, 11, 11, 12));
    QTest::mouseClick(arrows->UpButton(), Qt::LeftButton, {}, arrows->UpButton()->rect().center());
    QTest::mouseClick(arrows->DownButton(), Qt::LeftButton, {}, arrows->DownButton()->rect().center());
    QTest::mouseClick(arrows->DownButton(), Qt::LeftButton, {}, arrows->DownButton()->rect().center());
    EXPECT_EQ(up.size(), 1);
    EXPECT_EQ(down.size(), 2);
    EXPECT_TRUE(field->hasFocus());

    // Reached by Tab, the arrow keys act as the buttons.
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(arrows->hasFocus());
    QTest::keyClick(arrows, Qt::Key_Up);
    QTest::keyClick(arrows, Qt::Key_Down);
    EXPECT_EQ(up.size(), 2);
    EXPECT_EQ(down.size(), 3);
}
