/*
 * Builds the fixed-size window that lists echo results, and passes a retry on as a signal; it
 * sends no requests itself. The captions set at construction last only until the first show, when
 * relabel() replaces them.
 */
#include "lines/single_latency_dialog.h"

#include <QListWidget>
#include <QPushButton>

#include "core/localization.h"

namespace vemo {

SpeedTestDialog::SpeedTestDialog(const InterfaceLanguage& ui, QWidget* parent)
    : QDialog(parent), ui_(ui) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("速度测试"));
    setFixedSize(254, 205);
    setModal(false);

    replyList = new QListWidget(this);
    replyList->setObjectName(QStringLiteral("ListBox1"));
    replyList->setGeometry(4, 4, 245, 161);

    retryButton = new QPushButton(QStringLiteral("重新测速"), this);
    retryButton->setObjectName(QStringLiteral("Button1"));
    retryButton->setGeometry(87, 172, 80, 25);
    connect(retryButton, &QPushButton::clicked, this, &SpeedTestDialog::retry);
}

void SpeedTestDialog::relabel() {
    setWindowTitle(ui_.text(QStringLiteral("Test Speed"), QStringLiteral("速度测试")));
    retryButton->setText(ui_.text(QStringLiteral("Retry Test"), QStringLiteral("重新测试")));
}

void SpeedTestDialog::retry() {
    // Emptied before the signal: a directly connected slot may run a whole series inside the emit,
    // and clearing afterwards would wipe its lines.
    replyList->clear();
    emit retryRequested();
}

void SpeedTestDialog::showEvent(QShowEvent* event) {
    relabel();
    QDialog::showEvent(event);
}

}  // namespace vemo
