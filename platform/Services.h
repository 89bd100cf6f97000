#pragma once
#include <QString>
#include <QUrl>
#include <functional>

// Small system services: the beep, opening a web link, the system log, and
// the name and version of the running system. Each goes through a handler
// that tests can replace; an empty handler puts the real one back.

// Sounds the system's alert (QApplication::beep).
void Beep();
void SetBeepHandler(std::function<void()> handler);

// Opens a web page or a mail link with the user's default program. Only
// http and https addresses with a host, and mailto links, are handed on
// (blanks around the text are ignored); anything else (local files, other
// schemes, text that is no address) is refused. Returns false when the
// address is refused or the opener fails.
bool ShowURL(const QString& url);
// The opener receives only addresses that passed the check above.
using UrlOpener = std::function<bool(const QUrl& url)>;
void SetUrlOpener(UrlOpener opener);

// Writes one message to the system log (syslog, LOG_INFO, ident "Tapelounet").
void SystemLogWrite(const QString& text);
void SetSystemLogWriter(std::function<void(const QString& text)> writer);

// The running system: its full name ("Debian GNU/Linux 12 (bookworm)"), its
// version ("12"; may be empty or "unknown" where the system does not say) and
// the kernel's version ("6.1.0-18-amd64").
QString OSName();
QString SystemVersion();
QString KernelVersion();
