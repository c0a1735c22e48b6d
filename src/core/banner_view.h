#pragma once
// A read-only view of a banner page. The page is fetched by the client's own HTTP layer on the
// view's one worker thread and shown as HTML without scripts and without loading anything it
// refers to.

#include <QTextBrowser>
#include <memory>

namespace vemo {

class BannerView : public QTextBrowser {
    Q_OBJECT
  public:
    explicit BannerView(QWidget* parent = nullptr);
    ~BannerView() override;

    // Starts fetching url; the page replaces the current one when it arrives. A newer navigate
    // wins over a page still on its way, and pages asked for while one is being fetched collapse
    // into the newest, fetched next. A view being shown starts once it has been painted: the
    // first fetch opens the HTTP library, which would hold up the window's first paint.
    void navigate(const QString& url);
    QString url() const { return url_; }

    QVariant loadResource(int type, const QUrl& name) override;

  signals:
    void pageLoaded(const QString& url);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Fetcher;

    void fetchNewest();
    void startFetch();
    void pageFetched(quint64 generation, const QString& html);

    QString url_;
    quint64 generation_ = 0;
    bool fetching_ = false;      // the worker has a page in hand
    bool fetchPending_ = false;  // url_ changed meanwhile and is fetched next
    bool painted_ = false;
    bool fetchAfterPaint_ = false;  // navigated while shown but not yet painted
    // Shared with the worker, which may still be waiting on a slow server when the view goes.
    std::shared_ptr<Fetcher> fetcher_;
};

}  // namespace vemo
