#pragma once
// The interface language: 0 English, 1 French, 2 German.

#include <QString>
#include <QtGlobal>

class QComboBox;

extern qint32 LanguageCode;
// The language follows the system's language.
extern bool LanguageIsAutomatic;

// The localized automatic-language constant: the code of the system's
// language as text ("1" French, "2" German, "0" anything else).
QString kAutoLangage();
// Sets LanguageIsAutomatic and returns the system language's code.
qint32 AutoLanguage();
// Fills the preferences dialog's language popup and selects the row in force.
void FillLanguagePopup(QComboBox* popup);
