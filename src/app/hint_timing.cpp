/*
 * Replaces two tooltip delays in the application's style; the hide time is set per widget, in
 * MainWindow::applyHintTiming.
 */
#include "app/hint_timing.h"

#include <QApplication>
#include <QProxyStyle>

namespace vemo {

namespace {

class HintTimingStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return kHintPauseMs;
        if (hint == SH_ToolTip_FallAsleepDelay) return kHintShortPauseMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void installHintTiming() {
    // Without this check a further call would install a fresh style again. QApplication takes
    // ownership of the new one.
    if (dynamic_cast<HintTimingStyle*>(QApplication::style())) return;
    QApplication::setStyle(new HintTimingStyle);
}

}  // namespace vemo
