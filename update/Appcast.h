#pragma once
// The update feed: an RSS 2.0 document whose items describe the versions
// of the program, each with its version numbers, the file to fetch and a
// page to read. Only the local names of elements and attributes count,
// whatever namespace prefix the feed gives the version fields:
//
//   <rss version="2.0" xmlns:sparkle="...">
//     <channel>
//       <title>Tapelounet</title>
//       <item>
//         <title>Tapelounet 2.1</title>
//         <link>https://www.brindaloue.example/Tapelounet/</link>
//         <sparkle:releaseNotesLink>https://.../notes-2.1.html</sparkle:releaseNotesLink>
//         <enclosure url="https://.../Tapelounet-2.1.0.tar.gz" length="123456"
//                    sparkle:version="2.1.0" sparkle:shortVersionString="2.1"
//                    sparkle:dsaSignature="MC0CFQ..." type="application/octet-stream"/>
//       </item>
//     </channel>
//   </rss>
//
// The version fields may also stand as elements of the item
// (<sparkle:version>2.1.0</sparkle:version>); an edSignature attribute is
// taken when there is no dsaSignature.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// One version of the program, as the feed describes it.
class AppcastItem {
public:
    QString Title;
    QString Version;            // the version that is compared ("2.1.0")
    QString ShortVersionString; // the version shown to people ("2.1")
    QString DSASignature;
    QString EnclosureURL;
    qint64 EnclosureLength = 0;
    QString ReleaseNotesLink;
    QString Link; // the item's web page

    // The version shown to people: the short version string, else the version.
    QString DisplayVersionString() const;
    // The version that orders the items: the version, else the short one.
    QString ComparedVersion() const;
};

class Appcast {
public:
    QString Title;
    QString Link; // the channel's web page (the product's)
    QList<AppcastItem> Items; // in the feed's order
};

// The deepest that a feed's elements may nest (the root element is at depth
// 1, an item's title at 4): room to spare for markup inside a field, and a
// bound on what a hostile feed can make the reader walk through.
constexpr int kMaxFeedDepth = 32;

// Reads a feed. Nothing, with a short reason in error, when the text is not
// well-formed XML, nests an element deeper than kMaxFeedDepth, or its root
// element is not an RSS document with a channel, or an item gives a version
// that shows nothing: no letter, digit, punctuation mark or symbol is left
// once spaces and invisible characters are set aside. A channel without
// items is a feed that offers nothing. A field's text is that of the element
// (or attribute) and of the elements inside it, without invisible format
// characters (zero-width spaces and joiners, bidirectional controls...), and
// without the characters that show nothing at either end (spaces of every
// kind, the Hangul fillers, the braille blank, the combining grapheme joiner,
// variation selectors).
std::optional<Appcast> ReadAppcast(const QByteArray& xml, QString* error = nullptr);

// The item of the highest version (the first of equals); nothing when no item
// carries a version.
std::optional<AppcastItem> NewestItem(const QList<AppcastItem>& items);

// The newest item when its version comes after runningVersion, else nothing.
std::optional<AppcastItem> FindUpdate(const Appcast& appcast, const QString& runningVersion);

// How long a feed's text may be where a window shows it: a version in the
// update question, and any other line (an event-log row, an address in a
// message). Long enough for every honest value, short enough that a message
// box stays a few lines high on the smallest screen.
constexpr qsizetype kShownVersionLength = 40;
constexpr qsizetype kShownLineLength = 200;

// A text from the network as a window shows it: one line (line breaks, tabs
// and other control characters become blanks, and a run of blanks one
// blank, none at either end), without invisible format characters (those
// that reorder the text around them, bidirectional embeddings, overrides,
// isolates and marks, and the zero-width spaces and joiners), and
// at most maxLength characters, "…" marking where it was cut. Whatever the feed
// says, it cannot write lines of its own into the program's boxes, turn the
// program's words around, or push a box's buttons off the screen.
QString OneLineFeedText(const QString& text, qsizetype maxLength);
