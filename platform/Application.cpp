/*
 * Puts every event delivery under a guard that catches whatever a handler throws and turns it into
 * a RuntimeException for Event_UnhandledException on the main thread. When that answers false, the
 * program is marked as quitting and its event loops exit with EXIT_FAILURE. Releases registered
 * with ReleaseAtEnd sit in a static list that the destructor empties before QApplication's own
 * destructor runs. ExecutableFile answers from a test override when one is set, else from Qt's
 * application path, and the version numbers come from build macros.
 */
#include "platform/Application.h"

#include "platform/Quit.h"

#include <QThread>
#include <QtDebug>
#include <cstdlib>
#include <vector>

// The version numbers come from the build; these stand in when it sets none.
#ifndef TAPELOUNET_VERSION_MAJOR
#define TAPELOUNET_VERSION_MAJOR 1
#endif
#ifndef TAPELOUNET_VERSION_MINOR
#define TAPELOUNET_VERSION_MINOR 0
#endif
#ifndef TAPELOUNET_VERSION_BUG
#define TAPELOUNET_VERSION_BUG 0
#endif
#ifndef TAPELOUNET_VERSION_NONRELEASE
#define TAPELOUNET_VERSION_NONRELEASE 0
#endif

namespace {
// Created on first use; while it is empty, ExecutableFile falls back to the running application's
// path.
std::optional<FolderItem>& ExecutableFileForTests()
{
    static std::optional<FolderItem> file;
    return file;
}

std::vector<std::function<void()>>& ReleasesAtEnd()
{
    static std::vector<std::function<void()>> releases;
    return releases;
}
} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

Application::~Application()
{
    // One at a time from the back: a release may register another.
    while (!ReleasesAtEnd().empty()) {
        // Moved out and popped before it runs, so a release that registers another pushes onto an
        // intact list; the newcomer is then the back and runs next.
        const std::function<void()> release = std::move(ReleasesAtEnd().back());
        ReleasesAtEnd().pop_back();
        if (release)
            release();
    }
}

void Application::ReleaseAtEnd(std::function<void()> release)
{
    ReleasesAtEnd().push_back(std::move(release));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // One captured reference: the std::function holds it without allocating,
    // which matters on a path that every event takes.
    struct Delivery {
        Application* app;
        QObject* receiver;
        QEvent* event;
        bool result = false;
    } delivery{this, receiver, event};
    const bool handled = DeliverGuarded(
        [&delivery] { delivery.result = delivery.app->QApplication::notify(delivery.receiver, delivery.event); },
        [this](const RuntimeException& error) {
            // Failures on other threads are only logged and counted as handled, so they never end
            // the program; Event_UnhandledException runs on the main thread alone.
            if (QThread::currentThread() != thread()) {
                qCritical("Unhandled exception outside the main thread: %s", error.what());
                return true;
            }
            return Event_UnhandledException(error);
        });
    // After a throw, delivery.result keeps its false, so notify answers false for that event
    // whether or not the program ends.
    if (!handled) {
        qCritical("Unhandled exception, the program ends");
        SetQuitting();
        QCoreApplication::exit(EXIT_FAILURE);
    }
    return delivery.result;
}

bool Application::Event_UnhandledException(const RuntimeException&)
{
    return true;
}

bool Application::DeliverGuarded(const std::function<void()>& deliver,
                                 const std::function<bool(const RuntimeException&)>& handler)
{
    // The handler sees a RuntimeException with its own type (a
    // NilObjectException stays one); a handler that throws must not let its
    // own exception out either.
    const auto handle = [&handler](const RuntimeException& error) {
        try {
            return handler(error);
        } catch (...) {
            qCritical("The handler of an unhandled exception failed in turn");
            return false;
        }
    };
    try {
        deliver();
        return true;
    } catch (const RuntimeException& error) {
        return handle(error);
    } catch (const std::exception& error) {
        return handle(RuntimeException(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        return handle(RuntimeException(QStringLiteral("Unknown exception")));
    }
}

FolderItem Application::ExecutableFile()
{
    if (const auto& file = ExecutableFileForTests())
        return *file;
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    // Without an application object the path is empty too, which gives the NilObjectException.
    if (path.isEmpty())
        throw NilObjectException(QStringLiteral("The executable file is not known"));
    return FolderItem(path);
}

void Application::SetExecutableFileForTests(std::optional<FolderItem> file)
{
    ExecutableFileForTests() = std::move(file);
}

int Application::MajorVersion()
{
    return TAPELOUNET_VERSION_MAJOR;
}

int Application::MinorVersion()
{
    return TAPELOUNET_VERSION_MINOR;
}

int Application::BugVersion()
{
    return TAPELOUNET_VERSION_BUG;
}

int Application::NonReleaseVersion()
{
    return TAPELOUNET_VERSION_NONRELEASE;
}
