/*
 * Collects web links in a list; a null list clears the opener hook.
 */
#include "ShellTestFixture.h"

#include "platform/Services.h"

void CatchUrls(QStringList* urls)
{
    if (!urls) {
        SetUrlOpener({});
        return;
    }
    SetUrlOpener([urls](const QUrl& url) {
        urls->append(url.toString());
        return true;
    });
}
