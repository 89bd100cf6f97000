#pragma once
// The interface language: 0 English, 1 French, 2 German.

#include <QString>
#include <QtGlobal>
#include <optional>

class QComboBox;

extern qint32 LanguageCode;
// The language follows the system's language.
extern bool LanguageIsAutomatic;

// The localized automatic-language constant: the code of the system's
// language as text ("1" French, "2" German, "0" anything else). The argument
// names the language to look up; the empty text stands for the system's.
QString kAutoLangage(const QString& language = QString());
// Sets LanguageIsAutomatic and returns the system language's code.
qint32 AutoLanguage();
// Fills a language popup (four rows) and selects the row in force: row 0
// when the language is automatic, else LanguageCode + 1. It does not count
// as a choice of the user. The preferences dialog's own form,
// FillLanguagePopup(), fills its PPLangage with it.
void FillLanguagePopup(QComboBox* popup);

// For tests: makes kAutoLangage give text whatever the system's language;
// nothing puts back the system's answer.
void SetAutoLangageForTests(std::optional<QString> text);
