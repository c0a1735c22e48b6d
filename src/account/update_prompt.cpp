#include "account/update_prompt.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>

#include "core/client_context.h"
#include "core/localization.h"
#include "platform/desktop/desktop.h"

namespace vemo {

bool openDownloadPage(platform::Desktop* desktop, const QString& url) {
    const bool web = url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (!web || !QUrl(url, QUrl::StrictMode).isValid() || !desktop) return false;
    return desktop->openUrl(url);
}

UpdatePrompt::UpdatePrompt(const ClientContext& context, const QString& downloadUrl,
                           QWidget* parent)
    : QDialog(parent), context_(context), downloadUrl_(downloadUrl) {
    setObjectName(QStringLiteral("Form6"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(360, 150);
    messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("sLabel1"));
    messageLabel->setGeometry(16, 12, 328, 80);
    messageLabel->setWordWrap(true);
    messageLabel->setTextFormat(Qt::PlainText);
    QPalette red = messageLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    messageLabel->setPalette(red);
    downloadButton = new QPushButton(this);
    downloadButton->setObjectName(QStringLiteral("sButton1"));
    downloadButton->setGeometry(80, 105, 90, 28);
    laterButton = new QPushButton(this);
    laterButton->setObjectName(QStringLiteral("sButton2"));
    laterButton->setGeometry(190, 105, 90, 28);
    connect(downloadButton, &QPushButton::clicked, this, &UpdatePrompt::download);
    connect(laterButton, &QPushButton::clicked, this, &UpdatePrompt::later);
}

void UpdatePrompt::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) relabel();
}

void UpdatePrompt::relabel() {
    setWindowTitle(context_.ui.text(QStringLiteral("Update"), QStringLiteral("软件更新")));
    messageLabel->setText(
        context_.ui.text(QStringLiteral("There have been updated version, the old version may not "
                                        "be available, we strongly recommend that you download "
                                        "the latest version"),
                         QStringLiteral("已经有新版，请立即下载更新，否则可能无法使用")));
    downloadButton->setText(
        context_.ui.text(QStringLiteral("Download"), QStringLiteral("立即下载")));
    laterButton->setText(context_.ui.text(QStringLiteral("Cancel"), QStringLiteral("下次再说")));
}

void UpdatePrompt::download() {
    openDownloadPage(context_.env.desktop, downloadUrl_);
    downloadChosen_ = true;
    accept();
}

void UpdatePrompt::later() {
    reject();
}

}  // namespace vemo
