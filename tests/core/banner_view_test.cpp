// The banner view's fetching: one page at a time per view, the newest one shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/banner_view.h"
#include "support/echo_wait.h"
#include "support/http_test_server.h"

namespace vemo::test {
namespace {

// Each page takes a while, so fetches started side by side would overlap at the server.
class SlowPages {
  public:
    SlowPages()
        : server_([this](httplib::Server& s) {
              s.Get("/page/(\\d+)", [this](const httplib::Request& req, httplib::Response& res) {
                  const int now = ++inFlight_;
                  int seen = mostInFlight.load();
                  while (now > seen && !mostInFlight.compare_exchange_weak(seen, now)) {
                  }
                  ++served;
                  std::this_thread::sleep_for(std::chrono::milliseconds(150));
                  --inFlight_;
                  res.set_content("<p>page " + req.matches[1].str() + "</p>", "text/html");
              });
          }) {}

    QString url(int page) const { return server_.url(QStringLiteral("/page/%1").arg(page)); }
    bool bound() const { return server_.bound(); }

    std::atomic<int> mostInFlight{0};
    std::atomic<int> served{0};

  private:
    std::atomic<int> inFlight_{0};
    HttpTestServer server_;
};

TEST(BannerView, FetchesOnePageAtATimeAndShowsTheNewest) {
    SlowPages pages;
    ASSERT_TRUE(pages.bound());
    BannerView view;
    QStringList loaded;
    QObject::connect(&view, &BannerView::pageLoaded, [&](const QString& url) { loaded << url; });
    for (int page = 1; page <= 6; ++page) view.navigate(pages.url(page));
    ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }));
    EXPECT_EQ(loaded, QStringList{pages.url(6)});
    EXPECT_TRUE(view.toPlainText().contains("page 6"));
    EXPECT_EQ(pages.mostInFlight.load(), 1);
    EXPECT_EQ(pages.served.load(), 2) << "the first page, then the newest of those asked meanwhile";
}

TEST(BannerView, AViewClosedDuringAFetchLetsItsWorkerGo) {
    SlowPages pages;
    ASSERT_TRUE(pages.bound());
    {
        BannerView view;
        view.navigate(pages.url(1));
        ASSERT_TRUE(waitUntil([&] { return pages.served.load() == 1; }));
    }
    // The late page goes nowhere; a new view fetches on its own worker.
    BannerView next;
    bool shown = false;
    QObject::connect(&next, &BannerView::pageLoaded, [&] { shown = true; });
    next.navigate(pages.url(2));
    ASSERT_TRUE(waitUntil([&] { return shown; }));
    EXPECT_TRUE(next.toPlainText().contains("page 2"));
}

}  // namespace
}  // namespace vemo::test
