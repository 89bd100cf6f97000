#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <stdexcept>

// A failure that ends the tool with a message (bad manifest line, unknown
// recipe word, file that cannot be written...).
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// One line of the resource manifest: "<file name>\t<kind>\t<recipe>".
struct ManifestEntry {
    QString name;
    QString kind;    // "speech", "effect", "picture" or "movie"
    QString recipe;
    QString where;   // "<manifest file>:<line>", for messages
};

// Reads one manifest file. Comment lines ("#...") and blank lines are skipped.
// Throws ToolError for a malformed line, an unknown kind, a file name that is
// not in NFC form or holds a path separator, or a name listed twice.
QList<ManifestEntry> ReadManifest(const QString& path);

// A recipe is a list of blank-separated words "key=value"; a value may be put
// in double quotes to hold blanks. The order of the words is kept, since
// later emoji are drawn over earlier ones.
struct RecipeWord {
    QString key;
    QString value;
};

struct Recipe {
    QSize size;                 // from the mandatory word size=WxH
    QList<RecipeWord> words;    // every word but size, in order

    // The value of the single word with this key, or fallback when absent.
    QString Value(const QString& key, const QString& fallback = {}) const;
};

// Throws ToolError (naming entry.where) when the recipe cannot be read.
Recipe ParseRecipe(const ManifestEntry& entry);

// Parses "RRGGBB" (an optional leading "#" allowed); throws on bad text.
unsigned ParseRgb(const QString& text, const QString& where);
