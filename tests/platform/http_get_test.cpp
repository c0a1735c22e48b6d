/*
 * Runs httpGet and performHttpGet against a local HTTP server and checks the text, status and body
 * they give back. The fixture registers the routes while it is built, and most tests then ask for
 * one of them by URL. The /plain handler also records request headers in the fixture under a
 * mutex, which the test takes before reading them. httpGet gives empty text for each failure
 * tested here, so tests that need the status or the body size call performHttpGet. The body
 * decoder is also tested directly, with the same GB18030 sample that the /gb route serves.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <mutex>

#include "core/held_text.h"
#include "platform/http/body_decoder.h"
#include "platform/http/http_get.h"
#include "platform/http/http_request.h"
#include "support/http_test_server.h"

namespace vemo::platform {
namespace {

using test::HttpTestServer;

// Six characters of two bytes each. The first byte, 0xba, can only continue a UTF-8 sequence and
// never start one, so the sample cannot pass as UTF-8.
const char kGb18030Sample[] = "\xba\xba\xd7\xd6\xb7\xb1\xbc\xf2\xd7\xaa\xbb\xbb";  // 汉字繁简转换

class HttpGetTest : public ::testing::Test {
  protected:
    HttpGetTest()
        : server_([this](httplib::Server& s) {
              s.Get("/plain", [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(mutex_);
                  // A header that is absent reads as an empty string, so "no cookie sent" is seen
                  // as "".
                  userAgent_ = req.get_header_value("User-Agent");
                  cookieHeader_ = req.get_header_value("Cookie");
                  // Offers a cookie on each answer, so a client that kept cookies would send it
                  // back on its next request.
                  res.set_header("Set-Cookie", "session=abc; Path=/");
                  res.set_content("line one\nline two", "text/plain");
              });
              s.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
                  res.set_redirect("/plain");
              });
              s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
                  res.status = 404;
                  res.set_content("not here", "text/plain");
              });
              s.Get("/error", [](const httplib::Request&, httplib::Response& res) {
                  res.status = 500;
                  res.set_content("broken", "text/plain");
              });
              s.Get("/gb", [](const httplib::Request&, httplib::Response& res) {
                  // The declared charset is ignored; the bytes decide.
                  res.set_content(kGb18030Sample, "text/plain; charset=utf-8");
              });
              s.Get("/utf8", [](const httplib::Request&, httplib::Response& res) {
                  // The reverse of /gb: UTF-8 bytes under a GBK label. A decoder that believed the
                  // label would garble the text.
                  res.set_content("汉字繁简转换", "text/plain; charset=gbk");
              });
              s.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
                  // Holds the answer back until the test opens the gate, so no byte of the
                  // response leaves before that.
                  server_.gate().wait();
                  res.set_content("too late", "text/plain");
              });
              s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
                  res.set_redirect("file:///etc/hostname");
              });
              s.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
                  test::sendEndlessBody(res);
              });
              // The number in the path is the body length in bytes: /sized/65537 answers with
              // 65537 times 'x'.
              s.Get("/sized/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
                  res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
              });
          }) {}

    std::mutex mutex_;
    std::string userAgent_;
    std::string cookieHeader_;
    // Declared last, so it is built after the mutex and strings that its handlers write, and
    // destroyed before them. Moving it up would let a handler outlive the fields it uses.
    HttpTestServer server_;
};

TEST_F(HttpGetTest, SendsItsUserAgentAndKeepsNoCookies) {
    ASSERT_TRUE(server_.bound());
    EXPECT_EQ(httpGet(server_.url("/plain")), "line one\nline two");
    // The second request is the one that matters for cookies: the first answer has set one by now,
    // and the recorded headers are those of the latest request.
    EXPECT_EQ(httpGet(server_.url("/plain")), "line one\nline two");
    std::lock_guard lock(mutex_);
    EXPECT_EQ(userAgent_, "iisuser_class");
    EXPECT_EQ(cookieHeader_, "");
}

TEST_F(HttpGetTest, FollowsRedirects) {
    EXPECT_EQ(httpGet(server_.url("/moved")), "line one\nline two");
}

TEST_F(HttpGetTest, ErrorStatusesGiveEmptyText) {
    EXPECT_EQ(httpGet(server_.url("/missing")), "");
    EXPECT_EQ(httpGet(server_.url("/error")), "");
    // httpGet gives the same empty text for 404 and 500; the full response still carries the
    // status the server sent, with ok false.
    const HttpResponse response = performHttpGet(server_.url("/missing"), 5000);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.status, 404);
}

TEST_F(HttpGetTest, DecodesUtf8OrElseGb18030WhateverTheDeclaredCharset) {
    EXPECT_EQ(httpGet(server_.url("/gb")), QString::fromUtf8("汉字繁简转换"));
    EXPECT_EQ(httpGet(server_.url("/utf8")), QString::fromUtf8("汉字繁简转换"));
}

TEST_F(HttpGetTest, GivesUpWhenNoByteArrivesWithinTheReadTimeout) {
    // The server answers only once the gate opens, after the call: a call that returns with
    // nothing was ended by its own read timeout (one without would wait for the answer).
    EXPECT_EQ(httpGet(server_.url("/stall"), 300), "");
    // Lets the waiting handler finish. The check above is an EXPECT, so this line is reached even
    // when that check fails.
    server_.gate().open();
}

// An endless or oversized body fails the request once it passes the limit, whether its length
// was announced or not; a body at the limit is whole.
TEST_F(HttpGetTest, BodiesAreReadOnlyUpToTheirLimit) {
    // 64 * 1024 is 65536, so the two sized cases sit one byte past the limit and exactly on it.
    constexpr qsizetype kLimit = 64 * 1024;
    const struct {
        const char* path;
        bool ok;
    } cases[] = {
        {"/endless", false},
        {"/sized/65537", false},
        {"/sized/65536", true},
    };
    for (const auto& c : cases) {
        const HttpResponse response = performHttpGet(server_.url(c.path), 5000, kLimit);
        EXPECT_EQ(response.ok, c.ok) << c.path;
        // A body over the limit is dropped, not cut: the expected size is 0, never the part
        // already read.
        EXPECT_EQ(response.body.size(), c.ok ? kLimit : 0) << c.path;
    }
    EXPECT_EQ(httpGet(server_.url("/endless")), "") << "the default limit holds too";
}

TEST_F(HttpGetTest, RefusesRedirectsToOtherSchemes) {
    // The first call reaches the file URL through the server's redirect, the second asks for it
    // directly. A client that opened it would return the file's text instead of nothing.
    EXPECT_EQ(httpGet(server_.url("/to-file")), "");
    EXPECT_EQ(httpGet("file:///etc/hostname"), "");
}

TEST_F(HttpGetTest, ConnectionRefusedGivesEmptyText) {
    // A port that was just free on loopback: bind, note it, close.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroing the address leaves the port at 0, which asks the kernel to pick a free one;
    // getsockname then reads back which port it chose.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    ::close(fd);
    // The port is stored in network byte order and must be converted before it goes into the URL.
    const int freePort = ntohs(addr.sin_port);
    EXPECT_EQ(httpGet(QStringLiteral("http://127.0.0.1:%1/").arg(freePort), 2000), "");
}

TEST_F(HttpGetTest, StringsHttpgetKeepsTheResultOnlyWhenAsked) {
    HeldText s;
    s.setText("before");
    EXPECT_EQ(s.fetch(server_.url("/plain"), false), "line one\nline two");
    EXPECT_EQ(s.text(), "before");
    // A failed fetch that is asked to keep its result stores the empty text, so "before" is
    // replaced and not preserved.
    EXPECT_EQ(s.fetch(server_.url("/missing"), true), "");
    EXPECT_EQ(s.text(), "");
    EXPECT_EQ(s.fetch(server_.url("/plain"), true), "line one\nline two");
    EXPECT_EQ(s.text(), "line one\nline two");
}

TEST(DecodeResponseBody, PicksUtf8OnlyWhenTheBytesAreValidUtf8) {
    EXPECT_EQ(decodeResponseBody(""), "");
    EXPECT_EQ(decodeResponseBody("ascii"), "ascii");
    EXPECT_EQ(decodeResponseBody("\xe4\xb8\xad\xe6\x96\x87"), QString::fromUtf8("中文"));
    // This sample and the next both fail as UTF-8 and are decoded whole as GB18030. In the next,
    // four bytes become one character, "ok" stays as it is, and the lone 0x81 becomes U+FFFD, so a
    // damaged end does not cost the text before it.
    EXPECT_EQ(decodeResponseBody(kGb18030Sample), QString::fromUtf8("汉字繁简转换"));
    // GB18030 four-byte form of U+00E4, then an undecodable trailing lead byte.
    EXPECT_EQ(decodeResponseBody("\x81\x30\x8a\x31"
                                 "ok\x81"),
              QString(QChar(0xe4)) + "ok" + QChar(0xfffd));
}

}  // namespace
}  // namespace vemo::platform
