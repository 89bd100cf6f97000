/*
 * Holds the family's version check and turns a font name and size into QFont settings. The name
 * and size helpers both fall back to QApplication::font() when given "System", an empty name or no
 * positive size.
 */
#include "dialogs/controls/TFont.h"

#include "platform/MsgBox.h"
#include "platform/Numbers.h"
#include "platform/VersionNumber.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

qint32 VersionToNumber(const QString& version)
{
    return ThreeFieldVersionNumber(version);
}

void CheckComponentVersion(const QString& prefix, const QString& own, const QString& current)
{
    // Own "2.0.4" against current "2.0.5" gives 204 < 205, so the box reads "CEditNum version:
    // (2.0.4) is not current version: (2.0.5)." when the prefix is "CEditNum version: (".
    if (VersionToNumber(own) < VersionToNumber(current)) {
        MsgBox(QStringLiteral("Warning !") + EndOfLine + prefix + own + QStringLiteral(") is not current version: (")
                   + current + QStringLiteral(")."),
               MsgBoxInformationIcon);
    }
}

void TFont::Init()
{
    Name = QStringLiteral("System");
    Size = 0;
    Bold = false;
    Italic = false;
    UnderLine = false;
    Colour = QColor(0, 0, 0);
}

void TFont::CheckVersion()
{
    CheckComponentVersion(QStringLiteral("TFont version: ("), ComponentVersion, ComponentVersion);
}

void ApplyTextFont(QFont& font, const QString& name)
{
    // Copying the application's families keeps its fallback list, not only its first family.
    if (name.isEmpty() || name == QLatin1String("System"))
        font.setFamilies(QApplication::font().families());
    else
        font.setFamilies({name});
}

void ApplyTextSize(QFont& font, qint32 size)
{
    if (size > 0) {
        font.setPixelSize(size);
        return;
    }
    const QFont standard = QApplication::font();
    // QFont::pixelSize() is -1 for a font set in points, so the application font's own unit
    // decides which size is copied.
    if (standard.pixelSize() > 0)
        font.setPixelSize(standard.pixelSize());
    else
        font.setPointSizeF(standard.pointSizeF());
}
