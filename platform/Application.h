#pragma once
#include "platform/Exceptions.h"
#include "platform/FolderItem.h"

#include <QApplication>
#include <functional>
#include <optional>

// The program's application object. Every event goes through notify(), which
// catches every exception an event handler lets out, so that none unwinds
// through Qt's event dispatch, and hands it to Event_UnhandledException.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // A failure that no handler caught; exceptions that are not a
    // RuntimeException arrive wrapped in one (their what() as the message).
    // Return true when the failure is handled: the program goes on with its
    // event loop. Returning false ends the program: it is marked as quitting
    // and its event loops end with exit code 1. The default does nothing and
    // returns true. Called on the main thread only; a failure in another
    // thread is written to the log.
    virtual bool Event_UnhandledException(const RuntimeException& error);

    // Runs deliver and catches whatever it throws: a RuntimeException as it
    // is, a std::exception or anything else wrapped into a RuntimeException,
    // which goes to handler (a handler that throws in turn counts as
    // answering false). Returns false only when a failure was caught and
    // handler answered false. notify() delivers every event through this.
    static bool DeliverGuarded(const std::function<void()>& deliver,
                               const std::function<bool(const RuntimeException&)>& handler);

    // The file of the running executable. Throws NilObjectException when it
    // is not known (no application object yet).
    static FolderItem ExecutableFile();
    // For tests: makes ExecutableFile give file; nothing goes back to the
    // real executable.
    static void SetExecutableFileForTests(std::optional<FolderItem> file);

    // Runs release once, when the application object goes, before Qt's part
    // of it: Qt objects that something kept in a static holds beyond main()
    // (the actions and menus of the menu bar) are freed there, while
    // deleting them is still safe; once Qt's application has gone they
    // could only be left behind. The last registered runs first.
    static void ReleaseAtEnd(std::function<void()> release);

    // The program's version numbers.
    static int MajorVersion();
    static int MinorVersion();
    static int BugVersion();
    static int NonReleaseVersion();
};
