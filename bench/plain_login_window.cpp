// A second comparison program of bench_startup: the login dialog's controls, geometry and
// Simplified Chinese captions written with plain Qt and nothing of the client, shown the same way
// and reporting its resident memory once on screen. It tells how much of the client's start-up
// is what Qt itself costs for that window's text and controls.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "resident_memory.h"

namespace {

template <typename W>
W* place(W* widget, int x, int y, int width, int height) {
    widget->setGeometry(x, y, width, height);
    return widget;
}

void buildLoginControls(QDialog& dialog) {
    place(new QTextBrowser(&dialog), 0, 0, 400, 90);
    auto* group = place(new QGroupBox(QStringLiteral("登录"), &dialog), 10, 95, 380, 130);
    place(new QLabel(QStringLiteral("用户名:"), group), 20, 26, 66, 16);
    place(new QLabel(QStringLiteral("密  码:"), group), 20, 56, 66, 16);
    place(new QLabel(QStringLiteral("语  言:"), group), 20, 86, 66, 16);
    place(new QLineEdit(group), 90, 22, 190, 22);
    place(new QLineEdit(group), 90, 52, 190, 22)->setEchoMode(QLineEdit::Password);
    place(new QCheckBox(QStringLiteral("记住密码"), group), 288, 54, 88, 20);
    auto* languages = place(new QComboBox(group), 90, 82, 120, 22);
    languages->addItems(
        {QStringLiteral("简体中文"), QStringLiteral("English"), QStringLiteral("繁体中文")});
    auto* welcome =
        place(new QLabel(QStringLiteral("欢迎使用塔沃加速器 v8.1"), &dialog), 10, 230, 380, 18);
    QPalette red = welcome->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    welcome->setPalette(red);
    int x = 10;
    for (const QString& text : {QStringLiteral("登  陆"), QStringLiteral("关  闭"),
                                QStringLiteral("帐户注册"), QStringLiteral("帐户充值")}) {
        place(new QPushButton(text, &dialog), x, 258, 85, 28);
        x += 95;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("塔沃加速器"));
    dialog.setFixedSize(400, 296);
    buildLoginControls(dialog);
    dialog.show();
    while (!dialog.windowHandle() || !dialog.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::printf("ready rss_kb=%ld\n", residentKb());
    std::fflush(stdout);
    std::_Exit(0);
}
