#pragma once
// A read-only view of a banner page. The page is fetched by the client's own HTTP layer on a
// worker thread and shown as HTML without scripts and without loading anything it refers to.

#include <QTextBrowser>

namespace vemo {

class BannerView : public QTextBrowser {
    Q_OBJECT
  public:
    explicit BannerView(QWidget* parent = nullptr);

    // Starts fetching url; the page replaces the current one when it arrives. A newer navigate
    // wins over a page still on its way.
    void navigate(const QString& url);
    QString url() const { return url_; }

    QVariant loadResource(int type, const QUrl& name) override;

  signals:
    void pageLoaded(const QString& url);

  private:
    void showPage(quint64 generation, const QString& html);

    QString url_;
    quint64 generation_ = 0;
};

}  // namespace vemo
