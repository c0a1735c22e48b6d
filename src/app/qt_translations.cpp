/*
 * Keeps at most one qtbase translator installed in the application and swaps it when the language
 * changes. choose() maps the language to a file name, drops the old translator, then loads and
 * installs the new one, recording it only once both steps succeeded.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vemo {

QtTranslations::QtTranslations(QObject* parent)
    : QtTranslations(QLibraryInfo::path(QLibraryInfo::TranslationsPath), parent) {}

QtTranslations::QtTranslations(const QString& folder, QObject* parent)
    : QObject(parent), folder_(folder) {}

// The translator removes itself from the application when it is destroyed.
QtTranslations::~QtTranslations() = default;

QString QtTranslations::translationName(Language language) {
    switch (language) {
        case Language::English:
            return {};
        case Language::Traditional:
            return QStringLiteral("qtbase_zh_TW");
        // Unchosen and Simplified leave the switch and share the name returned after it.
        case Language::Unchosen:
        case Language::Simplified:
            break;
    }
    return QStringLiteral("qtbase_zh_CN");
}

bool QtTranslations::choose(Language language) {
    const QString name = translationName(language);
    // Going from Unchosen to Simplified gives qtbase_zh_CN twice, so the second call returns here
    // without reloading. After a failed load nothing is installed, and the same choice tries the
    // file again.
    if (installed_ && name == installedName_) return true;
    // Two qtbase translators would answer in whichever was installed last.
    installed_.reset();
    installedName_.clear();
    // Qt's built-in texts are English already, so having no translator is the finished state.
    if (name.isEmpty()) return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, folder_)) {
        qWarning("vemoipclient: %s.qm not found in %s; Qt's own texts stay English",
                 qUtf8Printable(name), qUtf8Printable(folder_));
        return false;
    }
    if (!QCoreApplication::installTranslator(translator.get())) return false;
    // The application does not take ownership of an installed translator; it has to be kept here
    // or it would be destroyed on return and its texts would vanish.
    installed_ = std::move(translator);
    installedName_ = name;
    return true;
}

}  // namespace vemo
