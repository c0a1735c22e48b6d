#include "account/update_prompt.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>

#include "core/client_state.h"
#include "core/localization.h"
#include "platform/desktop/desktop.h"

namespace vemo {

bool opendownloadpage(const QString& url) {
    const bool web = url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (!web || !QUrl(url, QUrl::StrictMode).isValid() || !cs().env.desktop) return false;
    return cs().env.desktop->openUrl(url);
}

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form6"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(360, 150);
    sLabel1 = new QLabel(this);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setGeometry(16, 12, 328, 80);
    sLabel1->setWordWrap(true);
    sLabel1->setTextFormat(Qt::PlainText);
    QPalette red = sLabel1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    sLabel1->setPalette(red);
    sButton1 = new QPushButton(this);
    sButton1->setObjectName(QStringLiteral("sButton1"));
    sButton1->setGeometry(80, 105, 90, 28);
    sButton2 = new QPushButton(this);
    sButton2->setObjectName(QStringLiteral("sButton2"));
    sButton2->setGeometry(190, 105, 90, 28);
    connect(sButton1, &QPushButton::clicked, this, &TForm6::sButton1Click);
    connect(sButton2, &QPushButton::clicked, this, &TForm6::sButton2Click);
}

void TForm6::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TForm6::FormShow() {
    setWindowTitle(loc(QStringLiteral("Update"), QStringLiteral("软件更新")));
    sLabel1->setText(loc(QStringLiteral("There have been updated version, the old version may not "
                                        "be available, we strongly recommend that you download "
                                        "the latest version"),
                         QStringLiteral("已经有新版，请立即下载更新，否则可能无法使用")));
    sButton1->setText(loc(QStringLiteral("Download"), QStringLiteral("立即下载")));
    sButton2->setText(loc(QStringLiteral("Cancel"), QStringLiteral("下次再说")));
}

void TForm6::sButton1Click() {
    opendownloadpage(cs().downloadurl);
    cs().downloadchosen = QStringLiteral("2");
    accept();
}

void TForm6::sButton2Click() {
    reject();
}

}  // namespace vemo
