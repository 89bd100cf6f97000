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

// An item's fields; its reader stands on the item's start element and ends
// on its end element.
AppcastItem ReadItem(QXmlStreamReader& reader)
{
    AppcastItem item;
    QString edSignature;
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == u"title") {
            item.Title = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"link") {
            item.Link = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"version") {
            item.Version = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"shortVersionString") {
            item.ShortVersionString = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == u"releaseNotesLink") {
            item.ReleaseNotesLink = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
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
            reader.skipCurrentElement();
        } else {
            reader.skipCurrentElement();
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
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement())
        return fail(reader.hasError() ? reader.errorString() : QStringLiteral("The feed is empty"));
    if (reader.name() != u"rss")
        return fail(QStringLiteral("The feed is not an RSS document"));

    Appcast appcast;
    bool channelFound = false;
    while (reader.readNextStartElement()) {
        if (reader.name() != u"channel") {
            reader.skipCurrentElement();
            continue;
        }
        channelFound = true;
        while (reader.readNextStartElement()) {
            if (reader.name() == u"item")
                appcast.Items.append(ReadItem(reader));
            else if (reader.name() == u"title")
                appcast.Title = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            else if (reader.name() == u"link")
                appcast.Link = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            else
                reader.skipCurrentElement();
        }
    }
    // The rest of the document must be well formed too.
    while (!reader.atEnd())
        reader.readNext();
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
