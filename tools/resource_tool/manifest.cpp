/*
 * Reads the tab-separated resource manifest into checked entries and splits recipe text into
 * key=value words. ReadManifest checks each line on its own: field count, file-name form, kind and
 * uniqueness. It tags each entry with "file:line" for later messages. ParseRecipe is called later
 * on an entry's recipe field (PlanMovie does so); it uses SplitWords to honour double quotes and
 * pulls out the size word. ParseRgb is a separate helper for colour values.
 */
#include "manifest.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

const QStringList kKinds = {"speech", "effect", "picture", "movie"};

// A double quote toggles quoting and is dropped from the word; hasWord lets an empty pair of
// quotes still yield an empty word. Example: a="b c" d gives the words "a=b c" and "d".
QStringList SplitWords(const QString& text, const QString& where)
{
    QStringList words;
    QString current;
    bool inQuotes = false;
    bool hasWord = false;
    for (QChar c : text) {
        if (c == u'"') {
            inQuotes = !inQuotes;
            hasWord = true;
        } else if (c.isSpace() && !inQuotes) {
            if (hasWord)
                words << current;
            current.clear();
            hasWord = false;
        } else {
            current += c;
            hasWord = true;
        }
    }
    if (inQuotes)
        throw ToolError(where + ": unbalanced double quote in recipe");
    if (hasWord)
        words << current;
    return words;
}

} // namespace

QList<ManifestEntry> ReadManifest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ToolError(QStringLiteral("cannot read manifest %1: %2").arg(path, file.errorString()));

    const QString text = QString::fromUtf8(file.readAll());
    QList<ManifestEntry> entries;
    QSet<QString> seen;
    // Splitting on '\n' and then chopping a trailing '\r' accepts both line-end styles; i + 1 is
    // the 1-based line number put into where.
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString where = QStringLiteral("%1:%2").arg(path).arg(i + 1);
        // '#' starts a comment only in the first column; a line whose first character is a blank
        // is read as data.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        // A tab inside the recipe makes more than three fields and is refused. Only the recipe is
        // trimmed, so a kind with blanks around it fails the kind check.
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 3)
            throw ToolError(where + QStringLiteral(": expected 3 tab-separated fields, found %1").arg(fields.size()));
        ManifestEntry entry{fields[0], fields[1], fields[2].trimmed(), where};
        if (entry.name.isEmpty() || entry.name != entry.name.trimmed())
            throw ToolError(where + ": empty file name or blanks around it");
        if (entry.name.contains(u'/') || entry.name == "." || entry.name == "..")
            throw ToolError(where + ": a file name may not be a path: " + entry.name);
        // Requiring NFC means two names that render alike also compare equal in the duplicate
        // check below.
        if (entry.name != entry.name.normalized(QString::NormalizationForm_C))
            throw ToolError(where + ": file name is not in precomposed (NFC) form: " + entry.name);
        if (!kKinds.contains(entry.kind))
            throw ToolError(where + ": unknown kind \"" + entry.kind + "\" (expected one of "
                            + kKinds.join(", ") + ")");
        // Duplicates are checked across all kinds, so a picture and a movie may not share a file
        // name.
        if (seen.contains(entry.name))
            throw ToolError(where + ": file listed twice: " + entry.name);
        seen.insert(entry.name);
        entries << entry;
    }
    return entries;
}

// A linear scan that returns the first word with the key; later words with the same key stay in
// words but are not seen here.
QString Recipe::Value(const QString& key, const QString& fallback) const
{
    for (const RecipeWord& word : words)
        if (word.key == key)
            return word.value;
    return fallback;
}

Recipe ParseRecipe(const ManifestEntry& entry)
{
    Recipe recipe;
    // One to four digits on each side allows 1x1 up to 9999x9999; a zero side is refused below,
    // and a later size word replaces an earlier one.
    static const QRegularExpression sizePattern(QStringLiteral("^(\\d{1,4})x(\\d{1,4})$"));
    for (const QString& word : SplitWords(entry.recipe, entry.where)) {
        const qsizetype eq = word.indexOf(u'=');
        // eq <= 0 catches both a missing '=' (-1) and an empty key (0); the value may be empty, as
        // in text=.
        if (eq <= 0)
            throw ToolError(entry.where + ": recipe word without key=value: " + word);
        const QString key = word.left(eq);
        const QString value = word.mid(eq + 1);
        if (key == "size") {
            const auto match = sizePattern.match(value);
            if (!match.hasMatch() || match.captured(1).toInt() == 0 || match.captured(2).toInt() == 0)
                throw ToolError(entry.where + ": bad size (expected WxH): " + value);
            recipe.size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
        } else {
            recipe.words << RecipeWord{key, value};
        }
    }
    // A default QSize is -1 x -1 and invalid, so this means no size word was seen.
    if (!recipe.size.isValid())
        throw ToolError(entry.where + ": recipe has no size=WxH");
    return recipe;
}

unsigned ParseRgb(const QString& text, const QString& where)
{
    QString hex = text.startsWith(u'#') ? text.mid(1) : text;
    bool ok = false;
    // Example: "#FF8000" becomes "FF8000" and 0xFF8000; "FFF" parses but fails the six-digit
    // check.
    const unsigned rgb = hex.toUInt(&ok, 16);
    if (!ok || hex.size() != 6)
        throw ToolError(where + ": bad colour (expected RRGGBB): " + text);
    return rgb;
}
