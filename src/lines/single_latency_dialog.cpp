#include "lines/single_latency_dialog.h"

#include <QListWidget>
#include <QPushButton>

#include "core/localization.h"

namespace vemo {

TForm1::TForm1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("速度测试"));
    setFixedSize(254, 205);
    setModal(false);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(4, 4, 245, 161);

    Button1 = new QPushButton(QStringLiteral("重新测速"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(87, 172, 80, 25);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
}

void TForm1::FormShow() {
    setWindowTitle(loc(QStringLiteral("Test Speed"), QStringLiteral("速度测试")));
    Button1->setText(loc(QStringLiteral("Retry Test"), QStringLiteral("重新测试")));
}

void TForm1::Button1Click() {
    ListBox1->clear();
    emit retryRequested();
}

void TForm1::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

}  // namespace vemo
