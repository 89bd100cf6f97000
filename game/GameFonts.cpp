#include "game/GameFonts.h"

QFont GameFont(const QString& family, int pixelSize, bool bold)
{
    static const bool substituted = [] {
        QFont::insertSubstitution(kScriptFont, kScriptFontFace);
        QFont::insertSubstitution(kPrintFont, kPrintFontFace);
        return true;
    }();
    Q_UNUSED(substituted);
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

int ExpectedLetterPixelSize(const QString& family, int printPixelSize)
{
    // Dancing Script at 84 pixels carries about the ink of Liberation Sans at
    // 66 (measured letter by letter over the game's characters).
    constexpr double kScriptScale = 84.0 / 66.0;
    return family == kScriptFont || family == kScriptFontFace ? int(printPixelSize * kScriptScale + 0.5)
                                                               : printPixelSize;
}
