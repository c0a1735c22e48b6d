// The comparison program of bench_startup: a Qt program that shows one empty window and reports
// its resident memory once the window is on screen.

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "resident_memory.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(693, 488);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("ready rss_kb=%ld\n", residentKb());
    std::fflush(stdout);
    std::_Exit(0);
}
