#pragma once
// The game's two letter styles: print letters ask for "Arial" (which the
// system maps to Liberation Sans, of the same metrics) and script letters for
// "Brush Script MT", which stands here for the joined handwriting of
// "Dancing Script" (fonts-dancingscript), in its own bold face: every letter
// of the game's texts stays recognisable at the game's sizes, down to the 32
// pixels of the end message. Its line (79 pixels at 66) is nearly as tall as
// the input field and its loops reach below it: the field and the phrase's
// label move the line, or draw it smaller, so that no letter is cut there
// (platform/TextFit.h). Sizes are in pixels, so that the layout holds at any
// screen density.

#include <QFont>
#include <QString>

inline const QString kPrintFont = QStringLiteral("Arial");
inline const QString kScriptFont = QStringLiteral("Brush Script MT");
// The families that stand for them.
inline const QString kPrintFontFace = QStringLiteral("Liberation Sans");
inline const QString kScriptFontFace = QStringLiteral("Dancing Script");

// The font of a family at a pixel size; registers the substitutions on first
// use.
QFont GameFont(const QString& family, int pixelSize, bool bold = true);

// The pixel size of the expected character, alone in its 128-pixel label, for
// a style whose print letters would have printPixelSize: script letters,
// smaller and lighter than print ones at one size, are drawn larger (84
// pixels for 66) so as to look as big and as heavy; their line still fits the
// label.
int ExpectedLetterPixelSize(const QString& family, int printPixelSize);
