/*
 * Each service reads a function-local static handler and calls it when set, or else the real
 * system call (QApplication::beep, QDesktopServices::openUrl or syslog). Links are checked before
 * any opener sees them. The system functions pass straight through to QSysInfo.
 */
#include "platform/Services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSysInfo>

#include <syslog.h>

namespace {

std::function<void()>& BeepHandler()
{
    static std::function<void()> handler;
    return handler;
}

UrlOpener& Opener()
{
    static UrlOpener opener;
    return opener;
}

std::function<void(const QString&)>& LogWriter()
{
    static std::function<void(const QString&)> writer;
    return writer;
}

void WriteToSyslog(const QString& text)
{
    // openlog keeps the ident pointer: it must outlive every later call.
    static const bool opened = [] {
        // The static's initializer runs only once, so openlog is called on the first message
        // alone.
        openlog("Tapelounet", LOG_PID, LOG_USER);
        return true;
    }();
    Q_UNUSED(opened);
    // The text is an argument to "%s" and never the format, so a "%" in it is written as it
    // stands.
    syslog(LOG_INFO, "%s", text.toUtf8().constData());
}

// Only web pages and mail links are opened; never a local file or a scheme
// that would run something.
bool IsAllowedUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    if (scheme == u"http" || scheme == u"https")
        return !url.host().isEmpty();
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return false;
}

} // namespace

void Beep()
{
    if (BeepHandler())
        BeepHandler()();
    else
        QApplication::beep();
}

void SetBeepHandler(std::function<void()> handler)
{
    BeepHandler() = std::move(handler);
}

bool ShowURL(const QString& url)
{
    const QUrl parsed(url.trimmed());
    if (!IsAllowedUrl(parsed))
        return false;
    // A replacement opener still receives only links that passed the check.
    if (Opener())
        return Opener()(parsed);
    return QDesktopServices::openUrl(parsed);
}

void SetUrlOpener(UrlOpener opener)
{
    Opener() = std::move(opener);
}

void SystemLogWrite(const QString& text)
{
    if (LogWriter())
        LogWriter()(text);
    else
        WriteToSyslog(text);
}

void SetSystemLogWriter(std::function<void(const QString&)> writer)
{
    LogWriter() = std::move(writer);
}

QString OSName()
{
    return QSysInfo::prettyProductName();
}

QString SystemVersion()
{
    return QSysInfo::productVersion();
}

QString KernelVersion()
{
    return QSysInfo::kernelVersion();
}
