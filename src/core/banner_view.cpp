#include "core/banner_view.h"

#include <thread>

#include "core/held_text.h"

namespace vemo {

namespace {

// Carries one fetched page back to the UI thread. The connection to the view dies with the view,
// so a page arriving after the window closed goes nowhere.
class PageRelay : public QObject {
    Q_OBJECT
  signals:
    void fetched(quint64 generation, const QString& html);
};

}  // namespace

BannerView::BannerView(QWidget* parent) : QTextBrowser(parent) {
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
}

void BannerView::navigate(const QString& url) {
    url_ = url;
    const quint64 generation = ++generation_;
    auto* relay = new PageRelay;
    connect(relay, &PageRelay::fetched, this, &BannerView::showPage, Qt::QueuedConnection);
    std::thread([relay, url, generation] {
        HeldText fetcher;
        const QString html = fetcher.httpget(url, false);
        emit relay->fetched(generation, html);
        relay->deleteLater();
    }).detach();
}

QVariant BannerView::loadResource(int, const QUrl&) {
    return {};
}

void BannerView::showPage(quint64 generation, const QString& html) {
    if (generation != generation_) return;
    setHtml(html);
    emit pageLoaded(url_);
}

}  // namespace vemo

#include "banner_view.moc"
