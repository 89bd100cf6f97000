#pragma once
// The game's two letter styles: print letters ask for "Arial" (which the
// system maps to Liberation Sans, of the same metrics) and script letters for
// "Brush Script MT", which stands here for the French school cursive
// "Ecolier_court" (children in France learn that hand). Sizes are in pixels,
// so that the layout holds at any screen density.

#include <QFont>
#include <QString>

inline const QString kPrintFont = QStringLiteral("Arial");
inline const QString kScriptFont = QStringLiteral("Brush Script MT");

// The font of a family at a pixel size; registers the script substitution on
// first use.
QFont GameFont(const QString& family, int pixelSize, bool bold = true);
