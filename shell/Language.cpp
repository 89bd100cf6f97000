#include "shell/Language.h"

#include "platform/Numbers.h"

#include <QComboBox>
#include <QLocale>

qint32 LanguageCode = 0;
bool LanguageIsAutomatic = false;

QString kAutoLangage()
{
    switch (QLocale::system().language()) {
    case QLocale::French:
        return QStringLiteral("1");
    case QLocale::German:
        return QStringLiteral("2");
    default:
        return QStringLiteral("0");
    }
}

qint32 AutoLanguage()
{
    LanguageIsAutomatic = true;
    return ToInt32(Val(kAutoLangage()));
}

void FillLanguagePopup(QComboBox*)
{
}
