// Reading the update feed and choosing the version it offers.

#include "update/Appcast.h"
#include "update/UpdateClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Zero-width spaces and joiners, the word joiner, the byte order mark and
// the other invisible format characters are no part of a feed's texts; a
// version made of nothing else is a damaged feed, in an element or in an
// attribute, while an item that gives no version at all stays one that
// offers nothing.
TEST(Appcast, InvisibleCharactersAreNoPartOfAFeedsTexts)
{
    const std::optional<Appcast> feed = ReadAppcast(Feed(
        "<item><title>Tape&#x200B;lou&#x2060;net&#xFEFF; 2.1</title>"
        "<link>https://www.brindaloue.example/&#x200D;Tapelounet/</link>"
        "<enclosure url=\"https://x.example/t.tar.gz\" sparkle:version=\"2.&#x200C;1.0&#xE0041;\""
        " sparkle:shortVersionString=\"&#x200B;&#x200C;&#x200D;&#x2060;\"/></item>"
        "<item><title>No version at all</title></item>"));
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->Items.size(), 2);
    EXPECT_EQ(feed->Items[0].Title, QStringLiteral("Tapelounet 2.1"));
    EXPECT_EQ(feed->Items[0].Link, QStringLiteral("https://www.brindaloue.example/Tapelounet/"));
    EXPECT_EQ(feed->Items[0].Version, QStringLiteral("2.1.0"));
    // The short version had nothing visible: the version is shown instead.
    EXPECT_EQ(feed->Items[0].DisplayVersionString(), QStringLiteral("2.1.0"));

    const struct {
        const char* name;
        QByteArray item;
    } damaged[] = {
        {"attributes", "<item><enclosure url=\"https://x.example/t.tar.gz\""
                       " sparkle:version=\"&#x200B;&#x2060;\" sparkle:shortVersionString=\"&#x200D;\"/></item>"},
        {"elements", "<item><sparkle:version>&#x200B;&#x200C;&#x200D;&#x2060;</sparkle:version></item>"},
        {"short version only", "<item><sparkle:shortVersionString> &#xFEFF; </sparkle:shortVersionString></item>"},
    };
    for (const auto& c : damaged) {
        QString error;
        EXPECT_FALSE(ReadAppcast(Feed(c.item), &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

// Besides the format characters, many characters show nothing: every kind
// of space, the Hangul fillers (letters to Unicode), the braille blank (a
// symbol), the combining grapheme joiner and the variation selectors
// (marks). A version must keep a letter, a digit or a punctuation mark once
// they are set aside; they are trimmed from the ends of every text, and
// stay where they stand between visible characters. A combining mark left
// in a version (an accent, before, after or between its digits) damages it
// too: an accent before "1.2" read as version 0.2, one after it showed in
// the question.
TEST(Appcast, AVersionMustShowSomethingAndHoldNoMark)
{
    const struct {
        const char* name;
        QByteArray version;
    } noVersion[] = {
        {"Hangul filler", "&#x3164;"},
        {"Hangul fillers, choseong, jungseong and halfwidth", "&#x115F;&#x1160;&#xFFA0;"},
        {"braille blank", "&#x2800;&#x2800;&#x2800;"},
        {"no-break space", "&#xA0;"},
        {"em space", "&#x2003;&#x2003;"},
        {"the other spaces", "&#x2000;&#x2001;&#x2002;&#x2004;&#x2005;&#x2006;&#x2007;&#x2008;&#x2009;&#x200A;"
                             "&#x202F;&#x205F;&#x3000;&#x1680;"},
        {"combining grapheme joiner", "&#x34F;"},
        {"variation selector", "&#xFE0F;"},
        {"variation selectors", "&#xFE00;&#xE0100;&#xE01EF;"},
        {"Mongolian variation selectors and Khmer inherent vowels", "&#x180B;&#x180F;&#x17B4;&#x17B5;"},
        {"a combining accent with nothing under it", "&#x301;"},
        {"a combining accent before the digits", "&#x301;1.2"},
        {"a combining accent after the digits", "1.2&#x301;"},
        {"a combining accent between the digits", "1.&#x301;2"},
        {"an enclosing mark", "1.2&#x20DD;"},
        {"a spacing mark", "1&#x93E;.2"},
        {"a variation selector between the digits", "1&#xFE0F;.2"},
        {"mixed", "&#x3164;&#x2800;&#xA0;&#x2003;&#x34F;&#xFE0F;&#x200B;&#x3164;"},
        {"mixed with XML's own blanks", " &#x3164;\n\t&#xA0; "},
    };
    for (const auto& c : noVersion) {
        for (const QByteArray& item :
             {"<item><sparkle:version>" + c.version + "</sparkle:version></item>",
              "<item><sparkle:shortVersionString>" + c.version + "</sparkle:shortVersionString></item>",
              "<item><enclosure url=\"https://x.example/t.tar.gz\" sparkle:version=\"" + c.version
                  + "\" sparkle:shortVersionString=\"" + c.version + "\"/></item>"}) {
            QString error;
            EXPECT_FALSE(ReadAppcast(Feed(item), &error)) << c.name << ": " << item.toStdString();
            EXPECT_FALSE(error.isEmpty()) << c.name;
        }
    }
    // A mark in the version shown is damage even beside a good compared one.
    EXPECT_FALSE(ReadAppcast(Feed("<item><enclosure url=\"https://x.example/t.tar.gz\" sparkle:version=\"1.2.0\""
                                  " sparkle:shortVersionString=\"1.2&#x301;\"/></item>")));

    const std::optional<Appcast> feed = ReadAppcast(Feed(
        "<item><title>&#xA0;&#x3164;Tapelounet &#x2764;&#xFE0F; 1.2&#x2800;&#x2003;</title>"
        "<link>&#x3000;https://www.brindaloue.example/Tapelounet/&#xFFA0;</link>"
        "<enclosure url=\"&#x2003;https://x.example/t.tar.gz&#x34F;\" length=\"&#xA0;1234&#x2800;\""
        " sparkle:version=\"&#x3164;&#x2800;1.2.0&#xA0;&#x2003;&#x34F;&#xFE0F;\""
        " sparkle:shortVersionString=\"&#xFE0F;&#x34F;&#x2003;1.2&#x3164;\"/></item>"
        // The version shown had nothing to see: the compared one is shown.
        "<item><title>Cafe&#x301;</title><sparkle:version>&#x115F;2.0&#x1160;beta&#xE0100;</sparkle:version>"
        "<sparkle:shortVersionString>&#x2800;&#xA0;</sparkle:shortVersionString></item>"
        // XML's own blanks alone give no version: an item that offers nothing.
        "<item><title>No version</title><sparkle:version>\n  \t</sparkle:version></item>"));
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->Items.size(), 3);
    const AppcastItem& item = feed->Items[0];
    EXPECT_EQ(item.Title, QStringLiteral("Tapelounet \u2764\ufe0f 1.2"));
    EXPECT_EQ(item.Link, QStringLiteral("https://www.brindaloue.example/Tapelounet/"));
    EXPECT_EQ(item.EnclosureURL, QStringLiteral("https://x.example/t.tar.gz"));
    EXPECT_EQ(item.EnclosureLength, 1234);
    EXPECT_EQ(item.Version, QStringLiteral("1.2.0"));
    EXPECT_EQ(item.DisplayVersionString(), QStringLiteral("1.2"));
    // A mark that belongs to the letter before it is no blank.
    EXPECT_EQ(feed->Items[1].Title, QStringLiteral("Cafe\u0301"));
    EXPECT_EQ(feed->Items[1].Version, QStringLiteral("2.0\u1160beta"));
    EXPECT_EQ(feed->Items[1].DisplayVersionString(), QStringLiteral("2.0\u1160beta"));
    EXPECT_TRUE(feed->Items[2].ComparedVersion().isEmpty());
    EXPECT_EQ(NewestItem(feed->Items)->Version, QStringLiteral("2.0\u1160beta"));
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

namespace {

// depth elements nested inside one another, with text at the bottom.
QByteArray Nested(int depth, const QByteArray& name = "b")
{
    return QByteArray("<" + name + ">").repeated(depth) + "x" + QByteArray("</" + name + ">").repeated(depth);
}

// The feed around an item, without the blank lines of Feed.
QByteArray FeedAround(const QByteArray& channel)
{
    return "<rss version=\"2.0\" xmlns:sparkle=\"https://www.brindaloue.example/xml/update\"><channel>" + channel
        + "</channel></rss>";
}

} // namespace

// Qt's readElementText(IncludeChildElements) goes one call deeper for each
// level: tens of thousands of levels, well under the size cap, overflowed
// the stack. Every such feed is refused, wherever the nesting stands, and
// none takes the program down.
TEST(Appcast, DeepNestingAnywhereIsRefusedWithoutCrashing)
{
    const QByteArray closeItem = "</item>";
    struct Case {
        std::string name;
        QByteArray text;
    };
    std::vector<Case> cases;
    for (int depth : {100, 10000, 100000}) {
        const std::string d = std::to_string(depth);
        cases.push_back({"item title " + d, FeedAround("<item><title>" + Nested(depth) + "</title></item>")});
        for (const QByteArray field : {"link", "sparkle:version", "sparkle:shortVersionString",
                                       "sparkle:releaseNotesLink"})
            cases.push_back({field.toStdString() + " " + d,
                             FeedAround("<item><" + field + ">" + Nested(depth) + "</" + field + ">" + closeItem)});
        cases.push_back({"channel title " + d, FeedAround("<title>" + Nested(depth) + "</title>")});
        cases.push_back({"channel link " + d, FeedAround("<link>" + Nested(depth) + "</link>")});
        cases.push_back({"a field not read " + d, FeedAround("<item><description>" + Nested(depth)
                                                             + "</description></item>")});
        cases.push_back({"beside the channel " + d, "<rss>" + Nested(depth) + "<channel/></rss>"});
        cases.push_back({"items in items " + d, FeedAround(Nested(depth, "item"))});
        cases.push_back({"the root " + d, Nested(depth, "rss")});
        cases.push_back({"unclosed " + d, FeedAround("<item><title>" + QByteArray("<b>").repeated(depth))});
    }
    // At the size cap: as deep as 1 MiB allows, under a feed's own head.
    QByteArray capped = "<rss><channel><item><title>";
    const int levels = int((UpdateClient::kMaxFeedBytes - capped.size() - 64) / 7);
    capped += QByteArray("<b>").repeated(levels) + QByteArray("</b>").repeated(levels) + "</title></item></channel></rss>";
    ASSERT_LE(capped.size(), UpdateClient::kMaxFeedBytes);
    cases.push_back({"at the size cap", capped});

    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(ReadAppcast(c.text, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(Appcast, MarkupInsideAFieldIsReadUpToTheDepthLimit)
{
    // An item's title stands at depth 4: what is inside it may nest down
    // to the limit, and its text is the text of it all.
    const int inside = kMaxFeedDepth - 4;
    const std::optional<Appcast> feed = ReadAppcast(
        FeedAround("<item><title>Tapelounet <i>2.1</i> " + Nested(inside) + "</title>"
                   "<sparkle:version>2.<b>1</b>.0</sparkle:version></item>"));
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->Items.size(), 1);
    EXPECT_EQ(feed->Items[0].Title, QStringLiteral("Tapelounet 2.1 x"));
    EXPECT_EQ(feed->Items[0].Version, QStringLiteral("2.1.0"));

    // One level more is refused.
    QString error;
    EXPECT_FALSE(ReadAppcast(FeedAround("<item><title>" + Nested(inside + 1) + "</title></item>"), &error));
    EXPECT_TRUE(error.contains(QString::number(kMaxFeedDepth))) << error.toStdString();
}

TEST(Appcast, AFeedsTextIsShownOnOneShortLine)
{
    const QString words = QStringLiteral("mot ").repeated(300);
    const struct {
        QString text;
        qsizetype max;
        QString shown;
    } cases[] = {
        {QStringLiteral("2.1"), 40, QStringLiteral("2.1")},
        {QStringLiteral("  2.1\n"), 40, QStringLiteral("2.1")},
        {QStringLiteral("2.1)\n\nSECURITY ALERT\r\nCall 0800"), 80,
         QStringLiteral("2.1) SECURITY ALERT Call 0800")},
        {QStringLiteral("2.1\t\x0b\x0c\x1b[31m\u0085\u2028\u2029x"), 40, QStringLiteral("2.1 [31m x")},
        // Right-to-left overrides, embeddings, isolates and marks go; the
        // letters stay as they are.
        {QStringLiteral("\u202eALERT\u202c \u202bx\u202a \u2066y\u2067z\u2068\u2069 \u200e\u200f\u061c"), 40,
         QStringLiteral("ALERT x yz")},
        {QStringLiteral("\u05d2\u05e8\u05e1\u05d4 2"), 40, QStringLiteral("\u05d2\u05e8\u05e1\u05d4 2")},
        // Zero-width spaces and joiners, the word joiner, the byte order
        // mark and the tag characters go too.
        {QStringLiteral("2\u200b.\u200c1\u200d\u2060\ufeff") + QString::fromUcs4(U"\U000E0041"), 40,
         QStringLiteral("2.1")},
        {QStringLiteral("\u200b\u200c\u200d\u2060"), 40, QString()},
        {words, 40, QStringLiteral("mot ").repeated(10).trimmed() + QStringLiteral("…")},
        {QStringLiteral("x").repeated(41), 40, QStringLiteral("x").repeated(40) + QStringLiteral("…")},
        {QStringLiteral("x").repeated(40), 40, QStringLiteral("x").repeated(40)},
        // A character outside the basic plane is never cut in two.
        {QStringLiteral("x").repeated(39) + QStringLiteral("\U0001F600"), 40,
         QStringLiteral("x").repeated(39) + QStringLiteral("…")},
        {QStringLiteral("\n\u202e\t"), 40, QString()},
        {QString(), 40, QString()},
    };
    for (const auto& c : cases) {
        const QString shown = OneLineFeedText(c.text, c.max);
        EXPECT_EQ(shown, c.shown) << c.text.left(60).toStdString();
        EXPECT_LE(shown.size(), c.max + 1);
    }
}
