/*
 * Centres a window, title bar and borders included, on its own or else the primary screen; without
 * one nothing moves.
 */
#include "core/widget_placement.h"

#include <QGuiApplication>
#include <QScreen>

namespace vemo {

void centreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

}  // namespace vemo
