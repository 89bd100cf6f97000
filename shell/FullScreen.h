#pragma once
// Full-screen support of the main window.
//
// The routines speak to the window system through a small layer of our own
// (fullscreen::WindowSystem): they ask its version level, take its
// application object and send it messages with the values below. The Qt
// layer maps them onto Qt's application and window state: the full-screen
// presentation option is kept on the application object, a window's
// collection behaviour becomes its full-screen button hint, and a window's
// style mask carries the full-screen bit while its state is full-screen.
// Every message is recorded, so that tests can check what was sent. No
// failure of the window system reaches the caller.

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class QObject;
class QWidget;

// True once the application's presentation options have been set; never reset.
extern bool FullScreenEnabled;

// True when the window system offers full-screen windows: its "sysv" version
// level is above 0x106F.
bool IsMacOS107OrLater();
// Sets the application's presentation options to full-screen (1024); does
// nothing after one success.
void EnableFullScreenApp();
// Lets the window take part in the desktop's full-screen presentation: as the
// primary full-screen window (collection behaviour 128) when primary is true,
// else as an auxiliary one (256). Never fails toward its caller.
void SetFullScreenBehavior(QWidget* window, bool primary);
// True when the window is in full-screen mode now.
bool IsFullScreen(QWidget* window);

// The window-system function needed to reach the application object is missing.
class FunctionNotFoundException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
};

// The window system refused a message.
class WindowSystemException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
};

namespace fullscreen {

// Values sent to and read from the window system.
constexpr qint64 kPresentationFullScreen = 0x400; // application presentation option
constexpr qint64 kBehaviorFullScreenPrimary = 0x80; // window can become full-screen
constexpr qint64 kBehaviorFullScreenAuxiliary = 0x100; // window may appear beside one
constexpr qint64 kStyleMaskFullScreen = 0x4000; // window is in full-screen mode
constexpr qint64 kStyleMaskTitled = 0x1; // window has a title bar
constexpr qint32 kLastVersionWithoutFullScreen = 0x106F; // "sysv" levels above it offer full-screen
constexpr qint32 kFullScreenVersion = 0x1070; // the level the Qt layer reports

// Message selectors.
inline const QByteArray kSetPresentationOptions = QByteArrayLiteral("setPresentationOptions:");
inline const QByteArray kSetCollectionBehavior = QByteArrayLiteral("setCollectionBehavior:");
inline const QByteArray kStyleMask = QByteArrayLiteral("styleMask");

// Names of the dynamic properties in which the Qt layer keeps what was set.
inline const char* const kPresentationOptionsProperty = "tapelounetPresentationOptions";
inline const char* const kCollectionBehaviorProperty = "tapelounetCollectionBehavior";

// One message as it was sent.
struct SentMessage {
    QPointer<QObject> receiver;
    const QObject* receiverAddress = nullptr; // kept even after the receiver is gone
    QByteArray selector;
    qint64 argument = 0;
};

// The window system as the routines see it. The base class is the Qt layer;
// tests derive from it to answer otherwise or to fail.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Answers a version query: for "sysv", the window system's level in
    // hexadecimal digits (kFullScreenVersion when a Qt GUI application runs).
    // Returns false, leaving value as it was, when it cannot answer.
    virtual bool Gestalt(const QByteArray& selector, qint32& value);

    // The application object that takes presentation options; nullptr when
    // there is none. Raises FunctionNotFoundException when the running
    // application has no window system (not a GUI application).
    virtual QObject* SharedApplication();

    // Delivers a message and answers its result (0 when it has none):
    // setPresentationOptions: on the application object, setCollectionBehavior:
    // and styleMask on a window. Raises WindowSystemException for a message
    // it does not know or a receiver that cannot take it.
    virtual qint64 Deliver(QObject* receiver, const QByteArray& selector, qint64 argument);
};

// Every message sent since the last ClearSentMessages, in order.
const QList<SentMessage>& SentMessages();
void ClearSentMessages();

// For tests: the layer to use (nullptr puts the Qt layer back), and a fresh
// start (FullScreenEnabled false, no message recorded).
void SetWindowSystemForTests(std::unique_ptr<WindowSystem> system);
void ResetForTests();

} // namespace fullscreen
