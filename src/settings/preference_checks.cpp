/*
 * Checks the preferences before they are stored and picks the message for the first failure. Both
 * intervals go through intervalRefusal, which differs between them only in the shortest value and
 * the three message functions.
 */
#include "settings/preference_checks.h"

#include <QRegularExpression>

#include "settings/settings_texts.h"

namespace vemo {

namespace {

struct IntervalMessages {
    QString (*empty)(Language);
    QString (*notWhole)(Language);
    QString (*tooShort)(Language);
};

std::optional<QString> intervalRefusal(const QString& text, int shortest,
                                       const IntervalMessages& messages, Language language) {
    // Asked first because intervalSeconds gives nothing for an empty text too, which would then be
    // told as not whole. A negative number such as "-5" parses and is told as too short.
    if (text.isEmpty()) return messages.empty(language);
    const std::optional<int> seconds = intervalSeconds(text);
    if (!seconds) return messages.notWhole(language);
    if (*seconds < shortest) return messages.tooShort(language);
    return std::nullopt;
}

}  // namespace

std::optional<int> intervalSeconds(const QString& text) {
    // \z matches only at the very end, where $ would let a final line break through.
    static const QRegularExpression wholeNumber(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!wholeNumber.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const int seconds = text.toInt(&ok);
    // The limit is 2147483 - 10 = 2147473 seconds; anything above it, or too big for an int, gets
    // the "not whole" message.
    if (!ok || seconds > kLongestIntervalSeconds) return std::nullopt;
    return seconds;
}

std::optional<QString> preferenceRefusal(const PreferenceValues& values, Language language) {
    if (values.lineChangeOn && values.redialOn) return bothSwitchesMessage(language);
    if (auto refusal =
            intervalRefusal(values.lineChangeSeconds, kShortestLineChangeSeconds,
                            {lineChangeIntervalEmptyMessage, lineChangeIntervalNotWholeMessage,
                             lineChangeIntervalTooShortMessage},
                            language))
        return refusal;
    return intervalRefusal(
        values.redialSeconds, kShortestRedialSeconds,
        {redialIntervalEmptyMessage, redialIntervalNotWholeMessage, redialIntervalTooShortMessage},
        language);
}

}  // namespace vemo
