#pragma once
// The three interface languages. Every user-visible text is an English and a Simplified Chinese
// text; Traditional Chinese is derived from the Simplified text when the text is shown.

#include <QString>
#include <span>

class QAbstractItemView;
class QObject;

namespace vemo {

// The interface languages by their stored numbers. Unchosen (no choice yet) shows texts as
// Simplified Chinese but leaves the designed captions of the windows.
enum class Language { Unchosen = 0, Simplified = 1, English = 2, Traditional = 3 };

// English: en; Traditional: zh in Traditional characters; otherwise zh. Evaluate it when the text
// is shown; never keep the result.
QString localized(Language language, const QString& en, const QString& zh);

// Suffix of the server scripts that come in language variants: "_en", "_tw" or "".
QString scriptSuffix(Language language);

// The title of a language: "Vemo IP Client v8.1" or "塔沃加速器 v8.1" (Traditional: converted).
QString titleForLanguage(Language language);

// The language the user chose and the title that goes with it (main window and message box
// captions; set at start and by the language box). The title is kept out of the application's
// display name: the windowing platforms append a display name to every window title that does
// not already end with it.
struct InterfaceLanguage {
    Language language = Language::Unchosen;
    QString title;

    QString text(const QString& en, const QString& zh) const { return localized(language, en, zh); }
};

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

// The caption a row gets in a language.
QString captionFor(const CaptionRow& row, Language language);

// Sets every control of the table found below root (by objectName) to its caption in language.
// Unchosen leaves the designed captions.
void applyCaptions(QObject* root, std::span<const CaptionRow> table, Language language);

// Sets one control's caption: label, button, group box, action, menu, the current item of a
// combo box, or (column >= 0) an item view's column header.
void setCaption(QObject* control, int column, const QString& text);

// Column captions are remembered on the view; a model installed later takes them with this.
// A polished view's columns are widened to their captions as well.
void applyColumnCaptions(QAbstractItemView* view);
// Widens each captioned column of a tree to what its caption needs, for a view being polished.
void widenColumnsToCaptions(QAbstractItemView* view);

}  // namespace vemo
