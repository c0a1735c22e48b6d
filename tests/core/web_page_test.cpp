// Web pages handed to the browser: only web addresses go, and a page no browser took is said so
// in the interface language with the address to open by hand.
#include "core/web_page.h"

#include <gtest/gtest.h>

#include "core/client_context.h"
#include "platform/chinese/chinese.h"
#include "support/qt_print.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"

namespace vemo::test {
namespace {

using platform::PromptButton;
using platform::PromptIcon;

// Wires a recording desktop and scripted prompts into the context, so openWebPage runs without a
// real browser or dialog. The context holds plain pointers to both; they are declared before it
// and so outlive it.
class WebPage : public ::testing::Test {
  protected:
    WebPage() {
        context.env.desktop = &desktop;
        context.env.prompts = &prompts;
        context.ui.title = QStringLiteral("塔沃加速器 v8.1");
    }

    RecordingDesktop desktop;
    ScriptedPrompts prompts;
    ClientContext context;
};

TEST_F(WebPage, OnlyWebAddressesReachTheBrowser) {
    // The web column is the expected result of both isWebAddress and openWebPage. The scheme
    // matches in any letter case, but one slash after it, or a space in the host, is enough for a
    // refusal.
    const struct {
        const char* url;
        bool web;
    } cases[] = {{"http://example.test/new.exe", true},
                 {"https://example.test/", true},
                 {"HTTP://EXAMPLE.TEST/", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"ftp://example.test/", false},
                 {"/usr/bin/xterm", false},
                 {"http:/example.test", false},
                 {"http://exa mple.test/", false},
                 {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const QString url = QString::fromUtf8(c.url);
        // Emptied on each round, so the comparison below proves that this address alone was handed
        // over, exactly as given, or that nothing was.
        desktop.opened.clear();
        EXPECT_EQ(isWebAddress(url), c.web);
        EXPECT_EQ(openWebPage(context, nullptr, url), c.web);
        EXPECT_EQ(desktop.opened, c.web ? QStringList{url} : QStringList{});
        EXPECT_TRUE(prompts.shown().isEmpty()) << "an opened or refused page says nothing";
    }
}

TEST_F(WebPage, APageNoBrowserTookIsSaidWithTheAddressInEachLanguage) {
    // The desktop still records the address but reports that nothing took it, which leads to the
    // warning prompt.
    desktop.accepts = false;
    // The query holds an ampersand and percent escapes, so the comparison of the whole text fails
    // if the address is decoded or escaped on its way into the message.
    const QString url = QStringLiteral("http://recharge.example:8080/pay?user=a&b=%3Cb%3E");
    const QString english = QStringLiteral(
        "The web page could not be opened: no web browser took the address. Please open this "
        "address in your browser:\n\n");
    const QString chinese =
        QStringLiteral("无法打开网页：没有浏览器接收此地址。请在浏览器中打开以下地址：\n\n");
    // Unchosen gets the Simplified text. For Traditional only the sentence is converted and the
    // address is appended afterwards, unconverted.
    const struct {
        Language language;
        QString text;
    } cases[] = {{Language::English, english + url},
                 {Language::Simplified, chinese + url},
                 {Language::Unchosen, chinese + url},
                 {Language::Traditional, platform::simpToTrad(chinese) + url}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        context.ui.language = c.language;
        prompts.clear();
        EXPECT_FALSE(openWebPage(context, nullptr, url));
        // Exactly one prompt, counted since the clear above; ASSERT because first() must not be
        // called on an empty list.
        ASSERT_EQ(prompts.shown().size(), 1);
        const ShownPrompt& shown = prompts.shown().first();
        EXPECT_EQ(shown.kind, ShownPrompt::Kind::Message);
        EXPECT_EQ(shown.icon, PromptIcon::Warning);
        EXPECT_EQ(shown.caption, context.ui.title);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.buttons, QList<PromptButton>{PromptButton::Ok});
    }
    // If the conversion returned its input, the Traditional row would equal the Simplified one and
    // prove nothing.
    EXPECT_NE(platform::simpToTrad(chinese), chinese) << "Traditional is converted";
}

// Takes the services away one at a time: first the prompts, so the failed opening has nowhere to
// be reported, then the desktop as well. Both calls must return false.
TEST_F(WebPage, WithoutADesktopOrPromptsNothingIsOpenedAndNothingBreaks) {
    const QString url = QStringLiteral("http://example.test/");
    desktop.accepts = false;
    context.env.prompts = nullptr;
    EXPECT_FALSE(openWebPage(context, nullptr, url));
    // The missing prompts do not stop the attempt: the address still reached the desktop, which
    // refused it.
    EXPECT_EQ(desktop.opened, QStringList{url});
    context.env.desktop = nullptr;
    EXPECT_FALSE(openWebPage(context, nullptr, url));
}

}  // namespace
}  // namespace vemo::test
