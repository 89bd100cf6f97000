#pragma once
// Qt's own words in the interface language: the standard buttons of message
// boxes ("Yes", "No", "Cancel"...), the standard dialogs and the context
// menus of text fields. They come from Qt's translations of its base library
// (qtbase_fr.qm, qtbase_de.qm... in Qt's translations folder, Debian's
// package qt6-translations-l10n).

#include <QString>

// Puts Qt's translation for language (a two-letter code: "fr", "de") in force
// in place of the one before; "en", or a language Qt has no translation for
// here, brings Qt's own English words back. Qt tells every widget of the
// change, so that open windows (a message box on screen) change their
// words at once. Nothing happens without an application object, nor when
// the language is the one already in force. Returns whether a translation
// is in force.
bool UseQtTranslation(const QString& language);
