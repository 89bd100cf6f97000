// Full-screen support: what is sent to the window system, its guards, and the
// answer for a real (offscreen) main window toggled in and out of full screen.

#include "shell/FullScreen.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using fullscreen::SentMessage;
using fullscreen::SentMessages;

// A window system that answers or fails as a test says, and otherwise
// behaves as the Qt layer.
class FakeWindowSystem : public fullscreen::WindowSystem {
public:
    // Answer to the version query; an empty value makes Gestalt report failure and leaves the
    // caller's value untouched.
    std::optional<qint32> version = fullscreen::kFullScreenVersion; // nothing: query unanswered
    // When unset, the Qt layer's shared application is used; a test sets it to hand back null or
    // to throw.
    std::function<QObject*()> sharedApplication;
    // When unset, messages go to the Qt layer. When set, it takes every delivery, style-mask
    // queries included.
    std::function<qint64(QObject*, const QByteArray&, qint64)> deliver;

    bool Gestalt(const QByteArray&, qint32& value) override
    {
        if (!version)
            return false;
        value = *version;
        return true;
    }
    QObject* SharedApplication() override
    {
        return sharedApplication ? sharedApplication() : WindowSystem::SharedApplication();
    }
    qint64 Deliver(QObject* receiver, const QByteArray& selector, qint64 argument) override
    {
        return deliver ? deliver(receiver, selector, argument) : WindowSystem::Deliver(receiver, selector, argument);
    }
};

class FullScreenTest : public ::testing::Test {
protected:
    // Restores the default window system and clears the module's record and the application
    // property, so a message or option from an earlier test is not mistaken for this test's.
    void SetUp() override
    {
        fullscreen::SetWindowSystemForTests(nullptr);
        fullscreen::ResetForTests();
        qApp->setProperty(fullscreen::kPresentationOptionsProperty, QVariant());
    }
    void TearDown() override
    {
        fullscreen::SetWindowSystemForTests(nullptr);
        fullscreen::ResetForTests();
    }

    // The module takes ownership; the returned reference stays usable until the next
    // SetWindowSystemForTests call.
    FakeWindowSystem& UseFake()
    {
        auto fake = std::make_unique<FakeWindowSystem>();
        FakeWindowSystem& ref = *fake;
        fullscreen::SetWindowSystemForTests(std::move(fake));
        return ref;
    }

    // Only the selectors, in the order they were sent, so whole sequences can be compared.
    static QList<QByteArray> Selectors()
    {
        QList<QByteArray> result;
        for (const SentMessage& m : SentMessages())
            result << m.selector;
        return result;
    }
};

TEST_F(FullScreenTest, MainWindowTogglesInAndOutOfFullScreen)
{
    QMainWindow window;
    window.resize(968, 473);
    window.show();
    // The window must be exposed so that it has a native handle whose flags and full-screen state
    // can be read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Enabling sends two messages in order: the presentation options to the application, then the
    // collection behaviour to the window. Each value is also kept as a property on its receiver.
    SetFullScreenBehavior(&window, true);
    EXPECT_TRUE(FullScreenEnabled);
    ASSERT_EQ(SentMessages().size(), 2);
    EXPECT_EQ(SentMessages()[0].receiver, qApp);
    EXPECT_EQ(SentMessages()[0].selector, "setPresentationOptions:");
    EXPECT_EQ(SentMessages()[0].argument, 1024);
    EXPECT_EQ(SentMessages()[1].receiver, &window);
    EXPECT_EQ(SentMessages()[1].selector, "setCollectionBehavior:");
    EXPECT_EQ(SentMessages()[1].argument, 128);
    EXPECT_EQ(qApp->property(fullscreen::kPresentationOptionsProperty).toLongLong(), 1024);
    EXPECT_EQ(window.property(fullscreen::kCollectionBehaviorProperty).toLongLong(), 128);
    EXPECT_TRUE(window.windowHandle()->flags().testFlag(Qt::WindowFullscreenButtonHint));
    EXPECT_TRUE(window.isVisible()); // taking the behaviour does not hide the window

    // Each IsFullScreen call sends one styleMask query to the window, which is why three of them
    // follow the two setup messages in the sequence below.
    EXPECT_FALSE(IsFullScreen(&window));
    window.showFullScreen();
    // The state change may not take effect at once, so the test waits for it before asking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.windowState().testFlag(Qt::WindowFullScreen); }));
    EXPECT_TRUE(IsFullScreen(&window));
    window.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.windowState().testFlag(Qt::WindowFullScreen); }));
    EXPECT_FALSE(IsFullScreen(&window));

    EXPECT_EQ(Selectors(), QList<QByteArray>({"setPresentationOptions:", "setCollectionBehavior:",
                                              "styleMask", "styleMask", "styleMask"}));
    EXPECT_EQ(SentMessages().last().receiver, &window);
}

TEST_F(FullScreenTest, AuxiliaryWindowAndPresentationSentOnce)
{
    QWidget window;
    // The window is never shown, so the button hint is checked on the widget's own flags, and the
    // widget must stay hidden.
    SetFullScreenBehavior(&window, true);
    // The second call sends the behaviour again and overwrites the property. The application's
    // options are not sent again, neither here nor by EnableFullScreenApp afterwards.
    SetFullScreenBehavior(&window, false);
    EnableFullScreenApp();
    // The application's options went once; the second behaviour replaced the first.
    EXPECT_EQ(Selectors(), QList<QByteArray>({"setPresentationOptions:", "setCollectionBehavior:",
                                              "setCollectionBehavior:"}));
    EXPECT_EQ(SentMessages().last().argument, 256);
    EXPECT_EQ(window.property(fullscreen::kCollectionBehaviorProperty).toLongLong(), 256);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowFullscreenButtonHint));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(FullScreenTest, VersionLevelDecidesWhetherAnythingIsSent)
{
    struct Case {
        std::optional<qint32> version;
        bool fullScreenOffered;
    };
    // 0x1070 is the threshold: 0x106F, just below it, is refused, and -1 is refused because the
    // comparison is signed.
    const Case cases[] = {
        {std::nullopt, false}, // unanswered query: 0
        {0x106F, false},
        {0x1070, true},
        {-1, false}, // compared as a signed number
    };
    QWidget window;
    // Set to full screen so that IsFullScreen would answer true whenever the version lets the
    // question through; below the threshold it answers false without sending anything.
    window.setWindowState(Qt::WindowFullScreen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.value_or(0));
        // Clears the sent messages so that each version is judged on its own.
        fullscreen::ResetForTests();
        UseFake().version = c.version;
        EXPECT_EQ(IsMacOS107OrLater(), c.fullScreenOffered);
        SetFullScreenBehavior(&window, true);
        EXPECT_EQ(IsFullScreen(&window), c.fullScreenOffered);
        EXPECT_EQ(FullScreenEnabled, c.fullScreenOffered);
        EXPECT_EQ(SentMessages().isEmpty(), !c.fullScreenOffered);
    }
}

TEST_F(FullScreenTest, FailedPresentationIsTriedAgainAndTheBehaviourStillSet)
{
    FakeWindowSystem& fake = UseFake();
    // Only the presentation message fails; every other message goes to a fresh Qt-layer window
    // system.
    fake.deliver = [](QObject* receiver, const QByteArray& selector, qint64 argument) -> qint64 {
        if (selector == fullscreen::kSetPresentationOptions)
            throw WindowSystemException(QStringLiteral("refused"));
        return fullscreen::WindowSystem().Deliver(receiver, selector, argument);
    };
    QWidget window;
    SetFullScreenBehavior(&window, true);
    SetFullScreenBehavior(&window, true);
    // The failed presentation leaves full screen disabled and is tried again on the next call,
    // while the behaviour is sent both times.
    EXPECT_FALSE(FullScreenEnabled);
    EXPECT_EQ(Selectors(), QList<QByteArray>({"setPresentationOptions:", "setCollectionBehavior:",
                                              "setPresentationOptions:", "setCollectionBehavior:"}));
    EXPECT_EQ(window.property(fullscreen::kCollectionBehaviorProperty).toLongLong(), 128);
}

TEST_F(FullScreenTest, NoApplicationObjectSendsNothingToIt)
{
    struct Case {
        const char* what;
        std::function<QObject*()> sharedApplication;
    };
    // A null shared application and one that throws for lack of the window-system function are
    // handled alike: the presentation is skipped, full screen stays disabled, and the window still
    // gets its behaviour.
    const Case cases[] = {
        {"no application", []() -> QObject* { return nullptr; }},
        {"no window system", []() -> QObject* { throw FunctionNotFoundException(QStringLiteral("missing")); }},
    };
    QWidget window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fullscreen::ResetForTests();
        UseFake().sharedApplication = c.sharedApplication;
        SetFullScreenBehavior(&window, false);
        EXPECT_FALSE(FullScreenEnabled);
        EXPECT_EQ(Selectors(), QList<QByteArray>({"setCollectionBehavior:"}));
    }
}

TEST_F(FullScreenTest, NilWindowSendsNothingToAWindowAndRaisesNothing)
{
    // With no window, only the application message goes out and full screen still counts as
    // enabled; IsFullScreen on null sends nothing.
    SetFullScreenBehavior(nullptr, true);
    EXPECT_TRUE(FullScreenEnabled);
    EXPECT_EQ(Selectors(), QList<QByteArray>({"setPresentationOptions:"}));
    EXPECT_FALSE(IsFullScreen(nullptr));
    EXPECT_EQ(SentMessages().size(), 1);
}

TEST_F(FullScreenTest, StyleMaskBitDecidesTheAnswer)
{
    struct Case {
        qint64 mask;
        bool fullScreen;
    };
    // Only bit 0x4000 of the style mask counts: any mask holding it answers true, and neighbouring
    // bits alone answer false.
    const Case cases[] = {
        {0x4000, true},
        {0x4000 | 0x1 | 0x8, true},
        {0xFFFFFFFF, true}, // every bit, sign-extended from 32 bits
        {0x3FFF, false},
        {0x0, false},
        {0x10000 | 0x8000, false},
    };
    FakeWindowSystem& fake = UseFake();
    qint64 answer = 0;
    // Every message gets the same answer, read from answer at call time, so one fake serves all
    // cases.
    fake.deliver = [&answer](QObject*, const QByteArray&, qint64) { return answer; };
    QWidget window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        answer = c.mask;
        EXPECT_EQ(IsFullScreen(&window), c.fullScreen);
    }
}

TEST_F(FullScreenTest, RefusedStyleMaskAnswersFalseAndOtherFailuresPassOn)
{
    FakeWindowSystem& fake = UseFake();
    fake.deliver = [](QObject*, const QByteArray&, qint64) -> qint64 {
        throw WindowSystemException(QStringLiteral("refused"));
    };
    QWidget window;
    window.setWindowState(Qt::WindowFullScreen);
    // A refused style-mask query reads as not full screen even though the window's state says
    // otherwise, and the behaviour call swallows the same exception.
    EXPECT_FALSE(IsFullScreen(&window));
    EXPECT_NO_THROW(SetFullScreenBehavior(&window, true));

    // Only the window system's own failures are absorbed.
    fake.deliver = [](QObject*, const QByteArray&, qint64) -> qint64 { throw std::logic_error("bug"); };
    EXPECT_THROW(IsFullScreen(&window), std::logic_error);
}

} // namespace
