/*
 * Checks Application's event guard and its executable-file lookup. Deliver gives a Thrower the
 * callable to run on a User event, sends that event inside Application::DeliverGuarded, and
 * returns an Outcome holding the guard's result plus what its error handler saw. The three guard
 * tests compare those Outcomes case by case. The last test overrides the executable file through a
 * test hook and then restores it.
 */
#include "platform/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

// The test process runs one Application (tests/support), so no other can be
// made here. Application::notify delivers every event through DeliverGuarded
// around QApplication::notify; these tests drive that same path: an event
// sent through QApplication::notify (the unguarded one) to an object whose
// event handler throws.

namespace {

class Thrower : public QObject {
public:
    std::function<void()> onEvent;
    bool event(QEvent* e) override
    {
        // Only the User event runs the callable, and only when one is set; every other event goes
        // straight on to QObject::event.
        if (e->type() == QEvent::User && onEvent)
            onEvent();
        return QObject::event(e);
    }
};

struct Outcome {
    bool delivered = false; // DeliverGuarded's answer
    int handlerCalls = 0;
    QString message;
    bool wasNilObject = false;
};

Outcome Deliver(std::function<void()> throwing, bool handlerAnswer = true)
{
    Thrower receiver;
    receiver.onEvent = std::move(throwing);
    QEvent event(QEvent::User);
    Outcome outcome;
    // The qualified call reaches QApplication::notify itself, so the only guard around this
    // delivery is the DeliverGuarded under test.
    outcome.delivered = Application::DeliverGuarded(
        [&] { static_cast<QApplication*>(QCoreApplication::instance())->QApplication::notify(&receiver, &event); },
        [&](const RuntimeException& error) {
            ++outcome.handlerCalls;
            outcome.message = error.Message();
            // Taking the address lets dynamic_cast tell whether the handler got the error as its
            // derived NilObjectException type.
            outcome.wasNilObject = dynamic_cast<const NilObjectException*>(&error) != nullptr;
            return handlerAnswer;
        });
    return outcome;
}

} // namespace

TEST(Application, GuardHandsEveryExceptionToTheHandler)
{
    const Outcome nil = Deliver([] { throw NilObjectException("no picture"); });
    EXPECT_TRUE(nil.delivered);
    EXPECT_EQ(nil.handlerCalls, 1);
    EXPECT_EQ(nil.message, "no picture");
    EXPECT_TRUE(nil.wasNilObject); // the handler sees the exception's own type

    const Outcome io = Deliver([] { throw IOException(104); });
    EXPECT_EQ(io.handlerCalls, 1);
    EXPECT_FALSE(io.wasNilObject);

    const Outcome standard = Deliver([] { throw std::runtime_error("d\xC3\xA9j\xC3\xA0 vu"); });
    EXPECT_TRUE(standard.delivered);
    EXPECT_EQ(standard.handlerCalls, 1);
    EXPECT_EQ(standard.message, QString::fromUtf8("d\xC3\xA9j\xC3\xA0 vu"));

    // A thrown int has no message of its own; the handler still receives a RuntimeException, and
    // its message only has to be non-empty.
    const Outcome other = Deliver([] { throw 42; });
    EXPECT_TRUE(other.delivered);
    EXPECT_EQ(other.handlerCalls, 1);
    EXPECT_FALSE(other.message.isEmpty());
}

TEST(Application, GuardLeavesQuietEventsAlone)
{
    bool ran = false;
    const Outcome quiet = Deliver([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(quiet.delivered);
    EXPECT_EQ(quiet.handlerCalls, 0);
}

TEST(Application, GuardReportsAHandlerThatRefusesOrFails)
{
    const Outcome refused = Deliver([] { throw OutOfBoundsException("index 9"); }, false);
    EXPECT_EQ(refused.handlerCalls, 1);
    // The handler's false answer becomes the guard's result even though the delivery itself ran.
    EXPECT_FALSE(refused.delivered);

    // A handler that throws in turn lets nothing out either.
    bool delivered = true;
    // delivered starts true, so reading false afterwards shows the guard returned false rather
    // than leaving it unset.
    EXPECT_NO_THROW(delivered = Application::DeliverGuarded(
                        [] { throw KeyNotFoundException("key"); },
                        [](const RuntimeException&) -> bool { throw std::logic_error("handler"); }));
    EXPECT_FALSE(delivered);
}

TEST(Application, ExecutableFile)
{
    const FolderItem real = Application::ExecutableFile();
    EXPECT_EQ(real, FolderItem(QCoreApplication::applicationFilePath()));
    EXPECT_TRUE(real.Exists());

    Application::SetExecutableFileForTests(FolderItem("/opt/Tapelounet/bin/tapelounet"));
    EXPECT_EQ(Application::ExecutableFile().AbsolutePath(), "/opt/Tapelounet/bin/tapelounet");
    // std::nullopt removes the override, and the real path read at the start comes back.
    Application::SetExecutableFileForTests(std::nullopt);
    EXPECT_EQ(Application::ExecutableFile(), real);
}
