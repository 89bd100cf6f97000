/*
 * Turns full-screen support on for the application and for single windows, and reads back whether
 * a window is full-screen. Every routine first checks the version level reported by a replaceable
 * WindowSystem layer. Each message goes through Send, which records it in a shared log before the
 * layer delivers it. FullScreenEnabled, the layer and the log are shared by all routines.
 * SetFullScreenBehavior enables the application first, and failures from the layer are caught here
 * and never reach callers.
 */
#include "shell/FullScreen.h"

#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

bool FullScreenEnabled = false;

namespace fullscreen {
namespace {

std::unique_ptr<WindowSystem>& Layer()
{
    // Created on first use; SetWindowSystemForTests swaps it.
    static std::unique_ptr<WindowSystem> layer = std::make_unique<WindowSystem>();
    return layer;
}

QList<SentMessage>& Log()
{
    static QList<SentMessage> log;
    return log;
}

// Records the message, then hands it to the layer.
qint64 Send(QObject* receiver, const QByteArray& selector, qint64 argument)
{
    // The entry is appended before delivery, so a message the layer refuses still shows in the
    // log.
    Log().append(SentMessage{receiver, receiver, selector, argument});
    return Layer()->Deliver(receiver, selector, argument);
}

// The window a message for this widget goes to; nil raises.
QObject* WindowHandle(QWidget* window)
{
    // The widget is itself the receiver; a null one raises NilObjectException, which callers
    // catch.
    if (!window)
        throw NilObjectException(QStringLiteral("No window"));
    return window;
}

void SetFullScreenButton(QWidget* window, bool on)
{
    // Changing a visible widget's flags would hide it; its native window
    // takes the hint in place.
    if (QWindow* handle = window->windowHandle(); handle && window->isVisible())
        handle->setFlag(Qt::WindowFullscreenButtonHint, on);
    else
        window->setWindowFlag(Qt::WindowFullscreenButtonHint, on);
}

} // namespace

// Answers only "sysv", and only under a GUI application; otherwise value is left untouched.
bool WindowSystem::Gestalt(const QByteArray& selector, qint32& value)
{
    if (selector != "sysv" || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    value = kFullScreenVersion;
    return true;
}

QObject* WindowSystem::SharedApplication()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    // A core application without a GUI has no window system to address, unlike no application at
    // all, which gives nullptr.
    if (!qobject_cast<QGuiApplication*>(app))
        throw FunctionNotFoundException(QStringLiteral("No window system in this application"));
    return app;
}

qint64 WindowSystem::Deliver(QObject* receiver, const QByteArray& selector, qint64 argument)
{
    if (!receiver)
        throw WindowSystemException(QStringLiteral("Message sent to nothing"));
    // Checked before the widget test, since the application object is no widget.
    if (selector == kSetPresentationOptions) {
        if (!qobject_cast<QGuiApplication*>(receiver))
            throw WindowSystemException(QStringLiteral("Presentation options go to the application"));
        receiver->setProperty(kPresentationOptionsProperty, argument);
        return 0;
    }
    auto* window = qobject_cast<QWidget*>(receiver);
    if (!window || !window->isWindow())
        throw WindowSystemException(QStringLiteral("Not a window"));
    if (selector == kSetCollectionBehavior) {
        window->setProperty(kCollectionBehaviorProperty, argument);
        SetFullScreenButton(window, (argument & kBehaviorFullScreenPrimary) != 0);
        return 0;
    }
    // A framed window in full-screen state answers 0x1 | 0x4000 = 0x4001; a frameless one that is
    // not full-screen answers 0.
    if (selector == kStyleMask) {
        qint64 mask = 0;
        if (!window->windowFlags().testFlag(Qt::FramelessWindowHint))
            mask |= kStyleMaskTitled;
        if (window->windowState().testFlag(Qt::WindowFullScreen))
            mask |= kStyleMaskFullScreen;
        return mask;
    }
    throw WindowSystemException(QStringLiteral("Unknown message ") + QString::fromLatin1(selector));
}

const QList<SentMessage>& SentMessages()
{
    return Log();
}

void ClearSentMessages()
{
    Log().clear();
}

void SetWindowSystemForTests(std::unique_ptr<WindowSystem> system)
{
    // A null system puts a fresh Qt layer back rather than leaving none.
    Layer() = system ? std::move(system) : std::make_unique<WindowSystem>();
}

void ResetForTests()
{
    // The layer is not restored here; SetWindowSystemForTests does that.
    FullScreenEnabled = false;
    ClearSentMessages();
}

} // namespace fullscreen

bool IsMacOS107OrLater()
{
    qint32 value = 0;
    // The success flag is not consulted: an unanswered query leaves 0.
    fullscreen::Layer()->Gestalt(QByteArrayLiteral("sysv"), value);
    // Under the Qt layer in a GUI application, 0x1070 > 0x106F gives true; with no answer, 0 gives
    // false.
    return value > fullscreen::kLastVersionWithoutFullScreen;
}

void EnableFullScreenApp()
{
    if (!IsMacOS107OrLater() || FullScreenEnabled)
        return;
    try {
        QObject* app = fullscreen::Layer()->SharedApplication();
        // Returning without setting the flag lets a later call try again.
        if (!app)
            return;
        fullscreen::Send(app, fullscreen::kSetPresentationOptions, fullscreen::kPresentationFullScreen);
        FullScreenEnabled = true;
    } catch (const RuntimeException&) {
        // Left off: a later call tries again.
    }
}

void SetFullScreenBehavior(QWidget* window, bool primary)
{
    // Carries on even when enabling failed, as long as the version allows full-screen.
    if (!FullScreenEnabled)
        EnableFullScreenApp();
    if (!IsMacOS107OrLater())
        return;
    try {
        QObject* handle = fullscreen::WindowHandle(window);
        // Replaces the whole behaviour: every other bit ends up clear.
        fullscreen::Send(handle, fullscreen::kSetCollectionBehavior,
                         primary ? fullscreen::kBehaviorFullScreenPrimary
                                 : fullscreen::kBehaviorFullScreenAuxiliary);
    } catch (const RuntimeException&) {
    }
}

bool IsFullScreen(QWidget* window)
{
    bool answer = false;
    if (!IsMacOS107OrLater())
        return false;
    try {
        QObject* handle = fullscreen::WindowHandle(window);
        // The answer is narrowed to 32 bits first; the full-screen bit 0x4000 lies within them.
        const qint64 mask = qint64(qint32(fullscreen::Send(handle, fullscreen::kStyleMask, 0)));
        answer = (mask & fullscreen::kStyleMaskFullScreen) == fullscreen::kStyleMaskFullScreen;
    } catch (const RuntimeException&) {
    }
    return answer;
}
