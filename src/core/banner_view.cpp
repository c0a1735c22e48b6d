#include "core/banner_view.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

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

// The view's worker, fetching what the view hands it, one page at a time. It ends once the view
// is gone and its fetch in hand is over; nobody waits for it, so closing a window never hangs on
// a slow server.
struct BannerView::Fetcher {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<std::pair<quint64, QString>> next;
    bool viewGone = false;
    PageRelay* relay = nullptr;  // created on the UI thread, deleted there after the last page

    void run() {
        for (;;) {
            std::pair<quint64, QString> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return viewGone || next; });
                if (viewGone) break;
                job = std::move(*next);
                next.reset();
            }
            HeldText page;
            emit relay->fetched(job.first, page.fetch(job.second, false));
        }
        relay->deleteLater();
    }
};

BannerView::BannerView(QWidget* parent) : QTextBrowser(parent) {
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
}

BannerView::~BannerView() {
    if (!fetcher_) return;
    {
        std::lock_guard lock(fetcher_->mutex);
        fetcher_->viewGone = true;
    }
    fetcher_->wake.notify_one();
}

void BannerView::navigate(const QString& url) {
    url_ = url;
    ++generation_;
    if (isVisible() && !painted_) {
        fetchAfterPaint_ = true;
        return;
    }
    fetchNewest();
}

void BannerView::fetchNewest() {
    if (fetching_) {
        fetchPending_ = true;
        return;
    }
    startFetch();
}

void BannerView::paintEvent(QPaintEvent* event) {
    QTextBrowser::paintEvent(event);
    if (painted_) return;
    painted_ = true;
    if (!fetchAfterPaint_) return;
    fetchAfterPaint_ = false;
    // Queued, so that the paint reaches the screen before the worker starts.
    QMetaObject::invokeMethod(this, &BannerView::fetchNewest, Qt::QueuedConnection);
}

void BannerView::startFetch() {
    fetching_ = true;
    fetchPending_ = false;
    if (!fetcher_) {
        fetcher_ = std::make_shared<Fetcher>();
        fetcher_->relay = new PageRelay;
        connect(fetcher_->relay, &PageRelay::fetched, this, &BannerView::pageFetched,
                Qt::QueuedConnection);
        std::thread([fetcher = fetcher_] { fetcher->run(); }).detach();
    }
    {
        std::lock_guard lock(fetcher_->mutex);
        fetcher_->next.emplace(generation_, url_);
    }
    fetcher_->wake.notify_one();
}

QVariant BannerView::loadResource(int, const QUrl&) {
    return {};
}

void BannerView::pageFetched(quint64 generation, const QString& html) {
    fetching_ = false;
    // Pages asked for while this one was on its way collapse into the newest.
    if (fetchPending_) startFetch();
    if (generation != generation_) return;
    setHtml(html);
    emit pageLoaded(url_);
}

}  // namespace vemo

#include "banner_view.moc"
