#include "update/Appcast.h"

#include "update/VersionNumbers.h"

#include <QXmlStreamReader>

namespace {

QString Attribute(const QXmlStreamAttributes& attributes, QStringView localName)
{
    for (const QXmlStreamAttribute& attribute : attributes)
        if (attribute.name() == localName)
            return attribute.value().toString().trimmed();
    return QString();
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
    // document order; the reader ends on the element's end.
    QString ElementText()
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
        return text.trimmed();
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
// on its end element.
AppcastItem ReadItem(FeedReader& feed)
{
    QXmlStreamReader& reader = feed.Reader();
    AppcastItem item;
    QString edSignature;
    while (feed.NextChildElement()) {
        const QStringView name = reader.name();
        if (name == u"title") {
            item.Title = feed.ElementText();
        } else if (name == u"link") {
            item.Link = feed.ElementText();
        } else if (name == u"version") {
            item.Version = feed.ElementText();
        } else if (name == u"shortVersionString") {
            item.ShortVersionString = feed.ElementText();
        } else if (name == u"releaseNotesLink") {
            item.ReleaseNotesLink = feed.ElementText();
        } else if (name == u"enclosure") {
            const QXmlStreamAttributes attributes = reader.attributes();
            item.EnclosureURL = Attribute(attributes, u"url");
            item.EnclosureLength = Attribute(attributes, u"length").toLongLong();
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
            if (reader.name() == u"item")
                appcast.Items.append(ReadItem(feed));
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

namespace {

// The characters that change the direction of the text around them.
bool IsBidiControl(char32_t c)
{
    return c == 0x061C /* Arabic letter mark */ || c == 0x200E || c == 0x200F /* LRM, RLM */
        || (c >= 0x202A && c <= 0x202E) /* embeddings, overrides, PDF */
        || (c >= 0x2066 && c <= 0x2069) /* isolates */;
}

} // namespace

QString OneLineFeedText(const QString& text, qsizetype maxLength)
{
    QString line;
    bool blankPending = false;
    bool cut = false;
    for (const char32_t c : text.toUcs4()) {
        if (IsBidiControl(c))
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
