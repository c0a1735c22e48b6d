// The banner view's fetching: one page at a time per view, the newest one shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/banner_view.h"
#include "support/echo_wait.h"
#include "support/http_test_server.h"

namespace vemo::test {
namespace {

// Pages that are served only once the test opens the gate, so it decides what is asked while a
// fetch is in flight; fetches started side by side would overlap at the server.
class SlowPages {
  public:
    SlowPages()
        : server_([this](httplib::Server& s) {
              s.Get("/page/(\\d+)", [this](const httplib::Request& req, httplib::Response& res) {
                  const int now = ++inFlight;
                  int seen = mostInFlight.load();
                  while (now > seen && !mostInFlight.compare_exchange_weak(seen, now)) {
                  }
                  ++served;
                  {
                      std::unique_lock lock(mutex_);
                      // Bounded, so a test that fails never leaves the server hanging.
                      gate_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; });
                  }
                  --inFlight;
                  res.set_content("<p>page " + req.matches[1].str() + "</p>", "text/html");
              });
          }) {}
    ~SlowPages() { open(); }

    QString url(int page) const { return server_.url(QStringLiteral("/page/%1").arg(page)); }
    bool bound() const { return server_.bound(); }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        gate_.notify_all();
    }

    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
    std::atomic<int> served{0};

  private:
    std::mutex mutex_;
    std::condition_variable gate_;
    bool open_ = false;
    HttpTestServer server_;
};

TEST(BannerView, FetchesOnePageAtATimeAndShowsTheNewest) {
    SlowPages pages;
    ASSERT_TRUE(pages.bound());
    BannerView view;
    QStringList loaded;
    QObject::connect(&view, &BannerView::pageLoaded, [&](const QString& url) { loaded << url; });
    view.navigate(pages.url(1));
    ASSERT_TRUE(waitUntil([&] { return pages.inFlight.load() == 1; }));
    for (int page = 2; page <= 6; ++page) view.navigate(pages.url(page));
    pages.open();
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
    pages.open();
    // The late page goes nowhere; a new view fetches on its own worker.
    BannerView next;
    bool shown = false;
    QObject::connect(&next, &BannerView::pageLoaded, [&] { shown = true; });
    next.navigate(pages.url(2));
    ASSERT_TRUE(waitUntil([&] { return shown; }));
    EXPECT_TRUE(next.toPlainText().contains("page 2"));
}

// A window being shown paints before its banner's first fetch opens the HTTP library; a view
// that is not shown fetches at once, as the tests above rely on.
TEST(BannerView, AViewBeingShownFetchesOnlyOnceItHasBeenPainted) {
    SlowPages pages;
    ASSERT_TRUE(pages.bound());
    pages.open();
    BannerView view;
    view.resize(200, 60);
    view.show();  // shown, not yet painted: nothing has served the event loop
    view.navigate(pages.url(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(pages.served.load(), 0) << "fetched before the first paint";
    bool loaded = false;
    QObject::connect(&view, &BannerView::pageLoaded, [&] { loaded = true; });
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    EXPECT_EQ(pages.served.load(), 1);
    EXPECT_TRUE(view.toPlainText().contains("page 1"));
}

}  // namespace
}  // namespace vemo::test
