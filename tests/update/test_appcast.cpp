// Reading the update feed and choosing the version it offers.

#include "update/Appcast.h"

#include <gtest/gtest.h>

namespace {

// A feed with the given items, under the namespace prefix the feeds use.
QByteArray Feed(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"https://www.brindaloue.example/xml/update\">\n"
           "<channel><title>Tapelounet</title><link>https://www.brindaloue.example/Tapelounet/</link>\n"
           + items + "</channel></rss>\n";
}

AppcastItem Item(const char* version, const char* shortVersion = "")
{
    AppcastItem item;
    item.Version = QString::fromUtf8(version);
    item.ShortVersionString = QString::fromUtf8(shortVersion);
    return item;
}

} // namespace

TEST(Appcast, ReadsEveryFieldOfAnItem)
{
    const std::optional<Appcast> feed = ReadAppcast(Feed(
        "<item><title>Tapelounet 2.1 &amp; more</title>"
        "<link>https://www.brindaloue.example/Tapelounet/2.1.html</link>"
        "<sparkle:releaseNotesLink>https://www.brindaloue.example/notes-2.1.html</sparkle:releaseNotesLink>"
        "<description><![CDATA[<p>New words</p>]]></description>"
        "<enclosure url=\"https://www.brindaloue.example/Tapelounet-2.1.0.tar.gz\" length=\"123456\""
        " type=\"application/octet-stream\" sparkle:version=\"2.1.0\" sparkle:shortVersionString=\"2.1\""
        " sparkle:dsaSignature=\"MC0CFQCs\"/></item>"));
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->Title, QStringLiteral("Tapelounet"));
    EXPECT_EQ(feed->Link, QStringLiteral("https://www.brindaloue.example/Tapelounet/"));
    ASSERT_EQ(feed->Items.size(), 1);
    const AppcastItem& item = feed->Items[0];
    EXPECT_EQ(item.Title, QStringLiteral("Tapelounet 2.1 & more"));
    EXPECT_EQ(item.Link, QStringLiteral("https://www.brindaloue.example/Tapelounet/2.1.html"));
    EXPECT_EQ(item.ReleaseNotesLink, QStringLiteral("https://www.brindaloue.example/notes-2.1.html"));
    EXPECT_EQ(item.EnclosureURL, QStringLiteral("https://www.brindaloue.example/Tapelounet-2.1.0.tar.gz"));
    EXPECT_EQ(item.EnclosureLength, 123456);
    EXPECT_EQ(item.Version, QStringLiteral("2.1.0"));
    EXPECT_EQ(item.ShortVersionString, QStringLiteral("2.1"));
    EXPECT_EQ(item.DisplayVersionString(), QStringLiteral("2.1"));
    EXPECT_EQ(item.DSASignature, QStringLiteral("MC0CFQCs"));
}

TEST(Appcast, VersionsAsElementsAndTheOtherSignature)
{
    const std::optional<Appcast> feed = ReadAppcast(Feed(
        "<item><title>T</title><sparkle:version> 3.0.0 </sparkle:version>"
        "<sparkle:shortVersionString>3.0</sparkle:shortVersionString>"
        "<enclosure url=\"https://x.example/t.tar.gz\" sparkle:edSignature=\"ed25519sig\"/></item>"
        "<item><title>Only a short version</title><sparkle:shortVersionString>2.5</sparkle:shortVersionString>"
        "</item>"));
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->Items.size(), 2);
    EXPECT_EQ(feed->Items[0].Version, QStringLiteral("3.0.0"));
    EXPECT_EQ(feed->Items[0].DisplayVersionString(), QStringLiteral("3.0"));
    EXPECT_EQ(feed->Items[0].DSASignature, QStringLiteral("ed25519sig"));
    EXPECT_EQ(feed->Items[1].ComparedVersion(), QStringLiteral("2.5"));
    EXPECT_EQ(feed->Items[1].DisplayVersionString(), QStringLiteral("2.5"));
}

TEST(Appcast, WhatIsNotAFeed)
{
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"empty", ""},
        {"not XML", "HTTP error page, not XML at all"},
        {"cut short", Feed("<item><title>2.1</title>").left(120)},
        {"badly nested", "<rss><channel><item></channel></item></rss>"},
        {"an HTML page", "<html><head><title>404</title></head><body>Not Found</body></html>"},
        {"no channel", "<rss version=\"2.0\"></rss>"},
        {"undeclared prefix", "<rss><channel><item><sparkle:version>2</sparkle:version></item></channel></rss>"},
        {"junk after the feed", Feed("") + "<rss/>"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(ReadAppcast(c.text, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    // A channel without items offers nothing, and is no error.
    const std::optional<Appcast> empty = ReadAppcast(Feed(""));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Items.isEmpty());
}

TEST(Appcast, TheNewestItemWinsWhateverTheOrder)
{
    const struct {
        QList<AppcastItem> items;
        const char* newest; // "" for none
    } cases[] = {
        {{Item("1.9.0"), Item("1.10.0"), Item("1.2.0")}, "1.10.0"},
        {{Item("2.0.0"), Item("1.10.0")}, "2.0.0"},
        {{Item("1.10.0"), Item("2.0.0")}, "2.0.0"}, // the same number once weighted 100, 10, 1
        {{Item("", "2.1"), Item("2.0.5")}, "2.1"},
        {{Item(""), Item("")}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        const std::optional<AppcastItem> newest = NewestItem(c.items);
        if (*c.newest == '\0') {
            EXPECT_FALSE(newest);
        } else {
            ASSERT_TRUE(newest) << c.newest;
            EXPECT_EQ(newest->ComparedVersion(), QString::fromUtf8(c.newest));
        }
    }
}

TEST(Appcast, AnUpdateIsANewerVersionThanTheOneRunning)
{
    Appcast feed;
    feed.Items = {Item("1.9.0"), Item("1.10.0")};
    const struct {
        const char* running;
        bool update;
    } cases[] = {{"1.9.0", true},    {"1.9.9", true},   {"1.9.10", true},
                 {"1.10.0", false}, {"1.10.1", false}, {"2.0.0", false}};
    for (const auto& c : cases) {
        const std::optional<AppcastItem> update = FindUpdate(feed, QString::fromUtf8(c.running));
        EXPECT_EQ(update.has_value(), c.update) << c.running;
        if (update) {
            EXPECT_EQ(update->Version, QStringLiteral("1.10.0"));
        }
    }
    EXPECT_FALSE(FindUpdate(Appcast{}, QStringLiteral("0.0.1")));
}
