/*
 * Checks the deletion of cookies and cached pages inside the web data folder, and the default
 * place of that folder. The fixture tests work on a temporary root, hand it to the cleaning
 * functions, then look at what is left inside and beside it. Files outside the root must survive,
 * even when a link inside leads to them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/client_context.h"
#include "core/comm.h"

namespace vemo {
namespace {

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

class WebDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = dir_.filePath("web");
        QDir().mkpath(root_);
    }
    // Takes paths relative to the temporary folder rather than root_, hence the "web/" prefix in
    // the tests; this lets them check files beside the root too.
    bool exists(const QString& relative) const {
        return QFileInfo::exists(dir_.filePath(relative));
    }

    QTemporaryDir dir_;
    QString root_;  // the configured web data folder
};

TEST_F(WebDataTest, ClearCookiesDeletesOnlyCookieFiles) {
    EXPECT_EQ(getCookieDir(root_), root_ + "/cookies");
    touch(root_ + "/cookies/user@site[1].txt");
    touch(root_ + "/cookies/.hidden.txt");
    touch(root_ + "/cookies/index.dat");
    touch(root_ + "/cookies/keep/inner.txt");
    clearCookies(root_);
    EXPECT_FALSE(exists("web/cookies/user@site[1].txt"));
    EXPECT_FALSE(exists("web/cookies/.hidden.txt"));
    EXPECT_TRUE(exists("web/cookies/index.dat"));
    EXPECT_TRUE(exists("web/cookies/keep/inner.txt"));
}

TEST_F(WebDataTest, ClearUrlCacheEmptiesTheCacheFolderWithoutFollowingLinks) {
    touch(dir_.filePath("outside/precious.txt"));
    touch(root_ + "/cache/a/b/page.html");
    touch(root_ + "/cache/top.bin");
    ASSERT_TRUE(QFile::link(dir_.filePath("outside"), root_ + "/cache/link"));
    clearUrlCache(root_);
    // Hidden and System are named because the default filter of isEmpty would overlook hidden
    // entries and broken links.
    EXPECT_TRUE(
        QDir(root_ + "/cache")
            .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(exists("outside/precious.txt"));
    EXPECT_TRUE(exists("web/cache"));
}

TEST_F(WebDataTest, DeletefilesRefusesPatternsOutsideTheWebDataFolder) {
    touch(dir_.filePath("outside/victim.txt"));
    touch(root_ + "/cookies/c.txt");
    ASSERT_TRUE(QFile::link(dir_.filePath("outside"), root_ + "/escape"));
    // "escape" lies under the root by its text but leads outside through the link, so comparing
    // path prefixes is not enough. The last pattern has no file name part.
    const QString refused[] = {dir_.filePath("outside/*.txt"),
                               root_ + "/../outside/*.txt",
                               root_ + "/escape/*.txt",
                               "/*.txt",
                               "*.txt",
                               "",
                               root_ + "/"};
    for (const QString& pattern : refused)
        EXPECT_FALSE(deleteFiles(root_, pattern)) << pattern.toStdString();
    EXPECT_TRUE(exists("outside/victim.txt"));
    EXPECT_TRUE(deleteFiles(root_, root_ + "/cookies/c.?xt"));
    EXPECT_FALSE(exists("web/cookies/c.txt"));
    // The result tells whether the folder was acceptable, not whether a file was deleted: true
    // with no match, false for an absent folder.
    EXPECT_TRUE(deleteFiles(root_, root_ + "/cookies/*.txt"));  // nothing left to match
    EXPECT_FALSE(deleteFiles(root_, root_ + "/absent/*.txt"));
}

TEST_F(WebDataTest, MissingWebDataFolderIsHarmless) {
    const QString missing = dir_.filePath("never-created");
    clearCookies(missing);
    clearUrlCache(missing);
    EXPECT_FALSE(exists("never-created"));
}

TEST(WebDataDefault, LivesUnderXdgDataHome) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/tmp/xdg-data-test");
    EXPECT_EQ(webDataFolder(QString()), "/tmp/xdg-data-test/vemoipclient/web");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(webDataFolder(QString()), QDir::homePath() + "/.local/share/vemoipclient/web");
    // A variable that was unset at the start stays unset.
    if (!saved.isNull()) qputenv("XDG_DATA_HOME", saved);
}

}  // namespace
}  // namespace vemo
