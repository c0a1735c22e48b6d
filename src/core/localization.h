#pragma once
// The three interface languages. Every user-visible text is an English and a Simplified Chinese
// text; Traditional Chinese is derived from the Simplified text when the text is shown.

#include <QString>
#include <span>

class QAbstractItemView;
class QObject;

namespace vemo {

// By cs().languageId: 2 the English text, 3 the Simplified text in Traditional characters,
// otherwise the Simplified text. Evaluate it when the text is shown; never keep the result.
QString loc(const QString& en, const QString& zh);

// Suffix of the server scripts that come in language variants: "_en", "_tw" or "".
QString langSuffix();

// The application title (set at start and by languageChanged).
QString appTitle();
void setAppTitle(const QString& title);
// The title of a language: "Vemo IP Client v8.1" or "塔沃加速器 v8.1" (Traditional: converted).
QString titleForLanguage(int languageId);

// One row of a window's caption table. column >= 0 addresses a column header of an item view.
// trad, when set, replaces the converted Chinese caption in Traditional Chinese.
struct CaptionRow {
    const char* control;
    int column;
    const char16_t* en;
    const char16_t* zh;
    const char16_t* trad;
};

std::span<const CaptionRow> loginCaptions();
std::span<const CaptionRow> mainCaptions();

// The caption a row gets in a language (1, 2 or 3).
QString captionFor(const CaptionRow& row, int languageId);

// Sets every control of the table found below root (by objectName) to its caption in languageId.
// languageId 0 leaves the designed captions.
void applyCaptions(QObject* root, std::span<const CaptionRow> table, int languageId);

// Sets one control's caption: label, button, group box, action, menu, the current item of a
// combo box, or (column >= 0) an item view's column header.
void setCaption(QObject* control, int column, const QString& text);

// Column captions are remembered on the view; a model installed later takes them with this.
void applyColumnCaptions(QAbstractItemView* view);

}  // namespace vemo
