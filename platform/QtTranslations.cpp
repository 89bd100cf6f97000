#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

struct InForce {
    QPointer<QTranslator> translator; // owned by the application object
    QString language = QStringLiteral("en");
};

InForce& Current()
{
    static InForce current;
    return current;
}

} // namespace

bool UseQtTranslation(const QString& language)
{
    QCoreApplication* app = QCoreApplication::instance();
    InForce& current = Current();
    if (!app)
        return false;
    // (A translator in force goes with the application object: a new one
    // loads it again.)
    if (language == current.language && (current.translator || language == u"en"))
        return !current.translator.isNull();

    // The new words go in before the old ones go out, so that no window
    // shows English in between.
    QTranslator* translator = nullptr;
    if (language != u"en") {
        translator = new QTranslator(app);
        if (translator->load(QStringLiteral("qtbase_") + language,
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator);
        } else {
            delete translator;
            translator = nullptr;
        }
    }
    if (current.translator) {
        QCoreApplication::removeTranslator(current.translator);
        delete current.translator;
    }
    current.translator = translator;
    current.language = language;
    return translator != nullptr;
}
