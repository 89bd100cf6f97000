#include "update/Appcast.h"

#include "update/VersionNumbers.h"

#include <QXmlStreamReader>

namespace {

// The characters a reader does not see but that change what a text is or
// how it is laid out (Unicode's format characters: zero-width spaces and
// joiners, the word joiner, the byte order mark, the bidirectional marks,
// embeddings, overrides and isolates, the tag characters).
bool IsInvisibleFormat(char32_t c)
{
    return QChar::category(c) == QChar::Other_Format;
}

// A text of the feed as the program keeps it: without invisible format
// characters, trimmed. A version made of them alone is no version: it must
// not come out as "()" in a question, or be compared as a number.
QString FeedText(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (const char32_t c : text.toUcs4())
        if (!IsInvisibleFormat(c))
            kept += QString::fromUcs4(&c, 1);
    return kept.trimmed();
}

QString Attribute(const QXmlStreamAttributes& attributes, QStringView localName)
{
    for (const QXmlStreamAttribute& attribute : attributes)
        if (attribute.name() == localName)
            return FeedText(attribute.value());
    return QString();
}

// Whether an attribute of that name holds anything but blanks, visible or not.
bool AttributeGiven(const QXmlStreamAttributes& attributes, QStringView localName)
{
    for (const QXmlStreamAttribute& attribute : attributes)
        if (attribute.name() == localName)
            return !attribute.value().trimmed().isEmpty();
    return false;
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
    // document order, without invisible format characters and trimmed; the
    // reader ends on the element's end. given tells whether the element held
    // anything but blanks before the invisible characters were taken out.
    QString ElementText(bool* given = nullptr)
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
        if (given)
            *given = !text.trimmed().isEmpty();
        return FeedText(text);
    }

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

// An item's fields; the reader stands on the item's start element and ends
// on its end element. versionGiven tells whether the item gave a version
// text, in either field, even one that nothing visible was left of.
AppcastItem ReadItem(FeedReader& feed, bool* versionGiven)
{
    QXmlStreamReader& reader = feed.Reader();
    AppcastItem item;
    QString edSignature;
    *versionGiven = false;
    while (feed.NextChildElement()) {
        const QStringView name = reader.name();
        if (name == u"title") {
            item.Title = feed.ElementText();
        } else if (name == u"link") {
            item.Link = feed.ElementText();
        } else if (name == u"version") {
            bool given = false;
            item.Version = feed.ElementText(&given);
            *versionGiven = *versionGiven || given;
        } else if (name == u"shortVersionString") {
            bool given = false;
            item.ShortVersionString = feed.ElementText(&given);
            *versionGiven = *versionGiven || given;
        } else if (name == u"releaseNotesLink") {
            item.ReleaseNotesLink = feed.ElementText();
        } else if (name == u"enclosure") {
            const QXmlStreamAttributes attributes = reader.attributes();
            item.EnclosureURL = Attribute(attributes, u"url");
            item.EnclosureLength = Attribute(attributes, u"length").toLongLong();
            *versionGiven = *versionGiven || AttributeGiven(attributes, u"version")
                || AttributeGiven(attributes, u"shortVersionString");
            if (const QString version = Attribute(attributes, u"version"); !version.isEmpty())
                item.Version = version;
            if (const QString shortVersion = Attribute(attributes, u"shortVersionString"); !shortVersion.isEmpty())
                item.ShortVersionString = shortVersion;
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
                bool versionGiven = false;
                appcast.Items.append(ReadItem(feed, &versionGiven));
                // An item that names a version and yet has none to compare
                // is a damaged feed, not one that offers nothing.
                if (versionGiven && appcast.Items.last().ComparedVersion().isEmpty())
                    reader.raiseError(QStringLiteral("An item's version is made of invisible characters only"));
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
