/*
 * Keeps the interface language's code and whether it follows the system, maps a locale to a code
 * given as text, and shows both in a four-row popup.
 */
#include "shell/Language.h"

#include "platform/Numbers.h"
#include "shell/LanguageTexts.h"

#include <QComboBox>
#include <QLocale>
#include <QSignalBlocker>

qint32 LanguageCode = 0;
bool LanguageIsAutomatic = false;

namespace {
std::optional<QString>& AutoLangageForTests()
{
    static std::optional<QString> text;
    return text;
}
} // namespace

QString kAutoLangage(const QString& language)
{
    // A test override wins over any locale, including the argument.
    if (AutoLangageForTests())
        return *AutoLangageForTests();
    const QLocale locale = language.isEmpty() ? QLocale::system() : QLocale(language);
    switch (locale.language()) {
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
    const QString text = kAutoLangage(QString());
    LanguageIsAutomatic = true;
    // Always marks the language automatic, then converts the code text, such as "2" for a German
    // system, to 2.
    return ToInt32(Val(text));
}

void FillLanguagePopup(QComboBox* popup)
{
    if (!popup)
        return;
    // Filling the rows and selecting one is no choice of the user.
    const QSignalBlocker blocker(popup);
    popup->clear();
    popup->addItem(AutomaticText);
    popup->addItem(EnglishText);
    popup->addItem(FrenchText);
    popup->addItem(GermanText);
    // A damaged code outside 0 to 2 selects no row.
    const qint64 row = LanguageIsAutomatic ? 0 : qint64(LanguageCode) + 1;
    popup->setCurrentIndex(row >= 0 && row < popup->count() ? int(row) : -1);
}

void SetAutoLangageForTests(std::optional<QString> text)
{
    AutoLangageForTests() = std::move(text);
}
