/*
 * Converts a latency value to its column text and back. The timeout word exists in two scripts,
 * the Traditional one converted on first use and then kept, and both directions share these
 * strings, so a timeout reads back whichever language wrote it. The lost and sent counts are not
 * in the text and come back as 0.
 */
#include "lines/line_latency.h"

#include "platform/chinese/chinese.h"

namespace vemo {

namespace {

const QString& timeoutSimplified() {
    static const QString text = QStringLiteral("超时");
    return text;
}

const QString& timeoutTraditional() {
    static const QString text = platform::simpToTrad(timeoutSimplified());
    return text;
}

}  // namespace

QString latencyText(const LineLatency& latency, Language language) {
    switch (latency.state) {
        case LineLatency::State::NotMeasured:
            return QStringLiteral("NA");
        case LineLatency::State::Measured:
            return QString::number(latency.delayMs);
        case LineLatency::State::NoAnswer:
            return localized(language, QStringLiteral("Unknown"), QStringLiteral("禁ping"));
        case LineLatency::State::TimedOut:
            return language == Language::Traditional ? timeoutTraditional() : timeoutSimplified();
    }
    return QStringLiteral("NA");
}

LineLatency latencyFromText(const QString& text) {
    LineLatency latency;
    if (text == QLatin1String("NA")) return latency;
    if (text == timeoutSimplified() || text == timeoutTraditional()) {
        latency.state = LineLatency::State::TimedOut;
        return latency;
    }
    bool isNumber = false;
    const int ms = text.toInt(&isNumber, 10);
    // "-5" parses and becomes Measured with -5, while "Unknown" or an empty text becomes NoAnswer
    // with 0 ms.
    latency.state = isNumber ? LineLatency::State::Measured : LineLatency::State::NoAnswer;
    latency.delayMs = isNumber ? ms : 0;
    return latency;
}

}  // namespace vemo
