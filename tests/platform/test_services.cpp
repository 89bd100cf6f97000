/*
 * Tests the platform services that act through a replaceable hook. ShowURL hands only http and
 * https addresses with a host, and mailto addresses with a recipient, to the URL opener and
 * returns the opener's result. Beep and SystemLogWrite call their handler or writer, and the
 * system name and versions are non-empty. The fixture installs a recording opener and clears all
 * three hooks afterwards, so the next test starts from the defaults.
 */
#include "platform/Services.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

class Services : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUrlOpener([this](const QUrl& url) {
            opened.append(url.toString());
            // openerResult is read at each call, so a test can change it after SetUp.
            return openerResult;
        });
    }
    void TearDown() override
    {
        SetUrlOpener({});
        SetBeepHandler({});
        SetSystemLogWriter({});
    }

    QStringList opened;
    bool openerResult = true;
};

TEST_F(Services, ShowURLHandsOnWebAndMailLinks)
{
    const char* allowed[] = {
        "http://example.com/",
        "https://example.com/produits.html",
        "HTTPS://Example.com/a?b=c",
        "  https://example.com/  ",
        "mailto:contact@example.com",
        "mailto:contact@example.com?subject=Bonjour à tous",
    };
    for (const char* url : allowed) {
        SCOPED_TRACE(url);
        opened.clear();
        EXPECT_TRUE(ShowURL(QString::fromUtf8(url)));
        // Each accepted address reaches the opener exactly once.
        ASSERT_EQ(opened.size(), 1);
    }
    // The opener gets the address as written (scheme case aside).
    opened.clear();
    ShowURL("https://example.com/produits.html");
    EXPECT_EQ(opened, QStringList{"https://example.com/produits.html"});
}

TEST_F(Services, ShowURLRefusesEverythingElse)
{
    // Refused: the file scheme and bare paths, script and data schemes, other network schemes,
    // http with no host, mailto with no address, a bare or scheme-relative host, and blank text.
    const char* refused[] = {
        "file:///etc/passwd",
        "FILE:///home/user/doc.bef",
        "/etc/passwd",
        "javascript:alert(1)",
        "JavaScript:alert(1)",
        "data:text/html,<b>x</b>",
        "ftp://example.com/file",
        "smb://server/share",
        "http://",
        "https:///path-only",
        "mailto:",
        "example.com",
        "//example.com/",
        "",
        "   ",
    };
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(ShowURL(QString::fromUtf8(url)));
    }
    // The opener was never reached for any refused address.
    EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
}

TEST_F(Services, ShowURLReportsTheOpenersFailure)
{
    // The opener is still called once, and ShowURL returns its false.
    openerResult = false;
    EXPECT_FALSE(ShowURL("https://example.com/"));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(Services, BeepGoesThroughItsHandler)
{
    int beeps = 0;
    SetBeepHandler([&] { ++beeps; });
    Beep();
    Beep();
    EXPECT_EQ(beeps, 2);

    // The real beep under the offscreen platform does nothing harmful.
    SetBeepHandler({});
    Beep();
    EXPECT_EQ(beeps, 2);
}

TEST_F(Services, SystemLogWriteGoesThroughItsWriter)
{
    QStringList lines;
    SetSystemLogWriter([&](const QString& text) { lines.append(text); });
    SystemLogWrite("Mise à jour : rien de neuf");
    // An empty line is passed on too.
    SystemLogWrite("");
    EXPECT_EQ(lines, (QStringList{"Mise à jour : rien de neuf", ""}));
}

TEST_F(Services, SystemNameAndVersionAreKnown)
{
    EXPECT_FALSE(OSName().isEmpty());
    EXPECT_FALSE(SystemVersion().isEmpty());
    EXPECT_FALSE(KernelVersion().isEmpty());
}

} // namespace
