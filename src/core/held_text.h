#pragma once
// The helper object that holds one text (split, replace, HTTP GET), and the split rules over any
// text.

#include <QString>
#include <QStringView>
#include <array>

namespace vemo {

// The largest page a GET takes by default (banner pages, discovery answers); a longer reply is
// a failed request.
inline constexpr qsizetype kPageMaxBodyBytes = 4 * 1024 * 1024;

class HeldText {
  public:
    HeldText() = default;
    virtual ~HeldText() = default;

    void setText(const QString& text) { text_ = text; }
    QString text() const { return text_; }
    std::array<QString, 5> splitFive(const QString& separator) const;
    std::array<QString, 10> splitTen(const QString& separator) const;
    QString replaceText(const QString& oldText, const QString& newText, bool keep,
                        bool replaceAll = true, bool ignoreCase = false);
    // GET with a 30000 ms read timeout; "" on any failure, a body longer than maxBodyBytes
    // included. keep stores the result, empty or not.
    QString fetch(const QString& url, bool keep, qsizetype maxBodyBytes = kPageMaxBodyBytes);

  protected:
    QString text_;
    QString backup_;
};

// splitFive/splitTen over any text, for callers that do not hold a `HeldText`.
std::array<QString, 5> splitFive(const QString& text, const QString& separator);
std::array<QString, 10> splitTen(const QString& text, const QString& separator);
// splitFive by the same rules, as views into text: for reading many texts without copying them.
std::array<QStringView, 5> splitFiveViews(QStringView text, QStringView separator);

}  // namespace vemo
