#include "game/GameFonts.h"

QFont GameFont(const QString& family, int pixelSize, bool bold)
{
    static const bool substituted = [] {
        QFont::insertSubstitution(kScriptFont, QStringLiteral("Ecolier_court"));
        QFont::insertSubstitution(kPrintFont, QStringLiteral("Liberation Sans"));
        return true;
    }();
    Q_UNUSED(substituted);
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
