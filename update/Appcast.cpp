#include "update/Appcast.h"

#include "update/VersionNumbers.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace {

// The characters a reader does not see but that change what a text is or
// how it is laid out (Unicode's format characters: zero-width spaces and
// joiners, the word joiner, the byte order mark, the bidirectional marks,
// embeddings, overrides and isolates, the tag characters).
bool IsInvisibleFormat(char32_t c)
{
    return QChar::category(c) == QChar::Other_Format;
}

// The characters that show nothing where they stand, besides the format
// characters: every kind of space and the control characters; the
// characters Unicode says to draw as nothing that are marks or letters to
// it (the combining grapheme joiner, the variation selectors and
// Mongolian's, Khmer's inherent vowels, the Hangul fillers) and the code
// points it keeps for more of them; and the braille blank, a symbol with no
// dot. None of them tells a version, or begins or ends a text.
bool ShowsNothing(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    return c == 0x034F // combining grapheme joiner
        || c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 // Hangul fillers
        || c == 0x17B4 || c == 0x17B5 // Khmer inherent vowels
        || (c >= 0x180B && c <= 0x180F) // Mongolian variation selectors (and vowel separator)
        || (c >= 0xFE00 && c <= 0xFE0F) // variation selectors
        || c == 0x2065 || (c >= 0xFFF0 && c <= 0xFFF8) // kept to be drawn as nothing
        || (c >= 0xE0000 && c <= 0xE0FFF) // tags, variation selectors 17-256, and kept
        || c == 0x2800; // braille pattern blank
}

// Whether a reader sees something of the text that can tell a version: a
// letter, a digit, a punctuation mark or a symbol ("+", "~").
bool ShowsSomething(QStringView text)
{
    for (const char32_t c : text.toUcs4()) {
        if (ShowsNothing(c))
            continue;
        switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Whether the feed gave a text at all: anything but XML's own blanks (those
// that lay out the document), even characters that show nothing.
bool Given(QStringView text)
{
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return true;
    return false;
}

// A text of the feed as the program keeps it: without invisible format
// characters, and without the characters that show nothing at either end
// (between visible characters they stay: a space in a title, the variation
// selector of an emoji).
QString FeedText(QStringView text)
{
    QList<char32_t> kept;
    kept.reserve(text.size());
    for (const char32_t c : text.toUcs4())
        if (!IsInvisibleFormat(c))
            kept.append(c);
    qsizetype begin = 0;
    qsizetype end = kept.size();
    while (begin < end && ShowsNothing(kept[begin]))
        ++begin;
    while (end > begin && ShowsNothing(kept[end - 1]))
        --end;
    return QString::fromUcs4(kept.constData() + begin, end - begin);
}

// Whether the text holds a combining mark (an accent, an enclosing circle,
// a vowel sign). A version is digits, letters and punctuation: a mark in it
// stands on one of them, or on nothing, and is damage either way. An accent
// before "1.2" read as version 0.2 (the program was said to be up to date),
// one after it showed in the question.
bool HoldsMark(QStringView text)
{
    const auto characters = text.toUcs4();
    return std::any_of(characters.begin(), characters.end(), [](char32_t c) { return QChar::isMark(c); });
}

// A version as the program keeps it: the feed's text, and nothing when a
// reader would see nothing of it or it holds a mark (*marked then says so).
// A version of blanks alone must not come out as "( )" in a question, or
// be compared as a number. The characters that show nothing at either end
// are gone before the marks are looked for: a variation selector or a
// combining grapheme joiner there is a blank, as a space is.
QString VersionText(QStringView text, bool* marked)
{
    QString version = FeedText(text);
    if (HoldsMark(version)) {
        *marked = true;
        return {};
    }
    return ShowsSomething(version) ? version : QString();
}

// The value of the attribute of that name, as it stands in the feed.
QStringView RawAttribute(const QXmlStreamAttributes& attributes, QStringView localName)
{
    for (const QXmlStreamAttribute& attribute : attributes)
        if (attribute.name() == localName)
            return attribute.value();
    return {};
}

QString Attribute(const QXmlStreamAttributes& attributes, QStringView localName)
{
    return FeedText(RawAttribute(attributes, localName));
}

// Walks the feed one token at a time and refuses it as soon as an element
// stands deeper than kMaxFeedDepth. Qt's own readElementText(
// IncludeChildElements) calls itself once per level of nesting, on the
// calling thread's stack: a feed nesting tens of thousands of elements (well
// under the size cap) would overflow it. Nothing here recurses, and the
// depth is bounded before any text is gathered.
class FeedReader {
public:
    explicit FeedReader(const QByteArray& xml)
        : reader_(xml)
    {
    }

    QXmlStreamReader& Reader() { return reader_; }

    // The next token; false at the end of the document or on an error.
    bool Next()
    {
        reader_.readNext();
        if (reader_.isStartElement()) {
            if (++depth_ > kMaxFeedDepth)
                reader_.raiseError(QStringLiteral("The feed nests its elements more than %1 deep").arg(kMaxFeedDepth));
        } else if (reader_.isEndElement()) {
            --depth_;
        }
        return !reader_.atEnd() && !reader_.hasError();
    }

    // The next child element of the current one: true on its start element,
    // false on the current element's end (or the document's end, or an
    // error). As QXmlStreamReader::readNextStartElement, text between
    // elements skipped.
    bool NextChildElement()
    {
        while (Next()) {
            if (reader_.isStartElement())
                return true;
            if (reader_.isEndElement())
                return false;
        }
        return false;
    }

    // The text of the current element and of every element inside it, in
    // document order, as it stands in the feed; the reader ends on the
    // element's end.
    QString RawElementText()
    {
        QString text;
        for (int open = 1; open > 0 && Next();) {
            if (reader_.isCharacters())
                text += reader_.text();
            else if (reader_.isStartElement())
                ++open;
            else if (reader_.isEndElement())
                --open;
        }
        return text;
    }

    // That text as the program keeps it (FeedText).
    QString ElementText() { return FeedText(RawElementText()); }

    // Passes over the current element and everything inside it.
    void SkipElement()
    {
        for (int open = 1; open > 0 && Next();) {
            if (reader_.isStartElement())
                ++open;
            else if (reader_.isEndElement())
                --open;
        }
    }

private:
    QXmlStreamReader reader_;
    int depth_ = 0;
};

// What an item's version fields held, besides the versions kept.
struct VersionFields {
    bool given = false;  // a text in either field, even one that nothing visible was left of
    bool marked = false; // a combining mark in either field
};

// An item's fields; the reader stands on the item's start element and ends
// on its end element.
AppcastItem ReadItem(FeedReader& feed, VersionFields* versionFields)
{
    QXmlStreamReader& reader = feed.Reader();
    AppcastItem item;
    QString edSignature;
    *versionFields = {};
    // A version field's text; one that shows nothing or holds a mark is no
    // version.
    const auto version = [versionFields](QStringView raw) {
        versionFields->given = versionFields->given || Given(raw);
        return VersionText(raw, &versionFields->marked);
    };
    while (feed.NextChildElement()) {
        const QStringView name = reader.name();
        if (name == u"title") {
            item.Title = feed.ElementText();
        } else if (name == u"link") {
            item.Link = feed.ElementText();
        } else if (name == u"version") {
            item.Version = version(feed.RawElementText());
        } else if (name == u"shortVersionString") {
            item.ShortVersionString = version(feed.RawElementText());
        } else if (name == u"releaseNotesLink") {
            item.ReleaseNotesLink = feed.ElementText();
        } else if (name == u"enclosure") {
            const QXmlStreamAttributes attributes = reader.attributes();
            item.EnclosureURL = Attribute(attributes, u"url");
            item.EnclosureLength = Attribute(attributes, u"length").toLongLong();
            if (const QString compared = version(RawAttribute(attributes, u"version")); !compared.isEmpty())
                item.Version = compared;
            if (const QString shown = version(RawAttribute(attributes, u"shortVersionString")); !shown.isEmpty())
                item.ShortVersionString = shown;
            item.DSASignature = Attribute(attributes, u"dsaSignature");
            edSignature = Attribute(attributes, u"edSignature");
            feed.SkipElement();
        } else {
            feed.SkipElement();
        }
    }
    if (item.DSASignature.isEmpty())
        item.DSASignature = edSignature;
    return item;
}

} // namespace

QString AppcastItem::DisplayVersionString() const
{
    return ShortVersionString.isEmpty() ? Version : ShortVersionString;
}

QString AppcastItem::ComparedVersion() const
{
    return Version.isEmpty() ? ShortVersionString : Version;
}

std::optional<Appcast> ReadAppcast(const QByteArray& xml, QString* error)
{
    const auto fail = [error](const QString& reason) -> std::optional<Appcast> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    FeedReader feed(xml);
    QXmlStreamReader& reader = feed.Reader();
    if (!feed.NextChildElement())
        return fail(reader.hasError() ? reader.errorString() : QStringLiteral("The feed is empty"));
    if (reader.name() != u"rss")
        return fail(QStringLiteral("The feed is not an RSS document"));

    Appcast appcast;
    bool channelFound = false;
    while (feed.NextChildElement()) {
        if (reader.name() != u"channel") {
            feed.SkipElement();
            continue;
        }
        channelFound = true;
        while (feed.NextChildElement()) {
            if (reader.name() == u"item") {
                VersionFields versionFields;
                appcast.Items.append(ReadItem(feed, &versionFields));
                // A version with a mark is a damaged feed, whatever the
                // item's other version field says; so is an item that names
                // a version and yet has none to compare (not one that offers
                // nothing).
                if (versionFields.marked)
                    reader.raiseError(QStringLiteral("An item's version holds a combining mark"));
                else if (versionFields.given && appcast.Items.last().ComparedVersion().isEmpty())
                    reader.raiseError(QStringLiteral("An item's version shows nothing: blanks or invisible characters only"));
            }
            else if (reader.name() == u"title")
                appcast.Title = feed.ElementText();
            else if (reader.name() == u"link")
                appcast.Link = feed.ElementText();
            else
                feed.SkipElement();
        }
    }
    // The rest of the document must be well formed too.
    while (feed.Next()) {
    }
    if (reader.hasError())
        return fail(reader.errorString());
    if (!channelFound)
        return fail(QStringLiteral("The feed has no channel"));
    return appcast;
}

std::optional<AppcastItem> NewestItem(const QList<AppcastItem>& items)
{
    std::optional<AppcastItem> newest;
    for (const AppcastItem& item : items) {
        if (item.ComparedVersion().isEmpty())
            continue;
        if (!newest || CompareVersions(item.ComparedVersion(), newest->ComparedVersion()) > 0)
            newest = item;
    }
    return newest;
}

std::optional<AppcastItem> FindUpdate(const Appcast& appcast, const QString& runningVersion)
{
    const std::optional<AppcastItem> newest = NewestItem(appcast.Items);
    if (newest && CompareVersions(newest->ComparedVersion(), runningVersion) > 0)
        return newest;
    return std::nullopt;
}

QString OneLineFeedText(const QString& text, qsizetype maxLength)
{
    QString line;
    bool blankPending = false;
    bool cut = false;
    for (const char32_t c : text.toUcs4()) {
        if (IsInvisibleFormat(c))
            continue;
        if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control) {
            blankPending = !line.isEmpty();
            continue;
        }
        const qsizetype needed = (blankPending ? 1 : 0) + (QChar::requiresSurrogates(c) ? 2 : 1);
        if (line.size() + needed > maxLength) {
            cut = true;
            break;
        }
        if (blankPending)
            line += u' ';
        blankPending = false;
        line += QString::fromUcs4(&c, 1);
    }
    if (cut)
        line += QStringLiteral("…");
    return line;
}
