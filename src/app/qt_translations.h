#pragma once
// Qt's own texts (the standard buttons of message boxes and button boxes, the line edits' context
// menu) in the interface language: qtbase's translations for both Chinese languages, none for
// English. The translator lives as long as this object and is the application's only qtbase one.

#include <QObject>
#include <QString>
#include <memory>

#include "core/localization.h"

class QTranslator;

namespace vemo {

class QtTranslations : public QObject {
    Q_OBJECT
  public:
    // folder holds qtbase_<locale>.qm; by default Qt's own translations folder.
    explicit QtTranslations(QObject* parent = nullptr);
    QtTranslations(const QString& folder, QObject* parent);
    ~QtTranslations() override;

    // Puts Qt's texts into language's: the translation chosen before is removed first. Unchosen
    // shows the client's texts in Simplified Chinese and gets Qt's in it too. False when the
    // language has a translation that could not be loaded: Qt's texts stay English then.
    bool choose(Language language);

    // The file name (without .qm) of language's translation, empty for English.
    static QString translationName(Language language);

  private:
    QString folder_;
    std::unique_ptr<QTranslator> installed_;
    QString installedName_;
};

}  // namespace vemo
