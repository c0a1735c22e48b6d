#include "app/group_frame_style.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyleFactory>
#include <memory>

namespace vemo {
namespace {

struct BoxCase {
    const char* title;
    bool checkable;
    QSize size;
    const char* styleKey;
};

QImage render(QStyle* style, const BoxCase& c) {
    QGroupBox box(QString::fromUtf8(c.title));
    box.setStyle(style);
    box.setCheckable(c.checkable);
    auto* label = new QLabel(QStringLiteral("用户名:"), &box);
    label->move(20, 26);
    box.resize(c.size);
    QImage image(c.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    box.render(&image);
    return image;
}

// The frame must look exactly as the wrapped style draws it, with or without a title, checkable
// or not; another style than Fusion keeps drawing its own.
TEST(GroupFrameStyle, DrawsTheSameFrameAsTheStyleItWraps) {
    const BoxCase cases[] = {
        {"登录", false, {380, 130}, "Fusion"}, {"Login", false, {200, 60}, "Fusion"},
        {"", false, {380, 130}, "Fusion"},     {"線路", true, {240, 90}, "Fusion"},
        {"", true, {120, 40}, "Fusion"},       {"登录", false, {380, 130}, "Windows"},
    };
    for (const BoxCase& c : cases) {
        const std::unique_ptr<QStyle> plain(QStyleFactory::create(QString::fromLatin1(c.styleKey)));
        ASSERT_TRUE(plain) << c.styleKey;
        GroupFrameStyle wrapped(QStyleFactory::create(QString::fromLatin1(c.styleKey)));
        const QImage expected = render(plain.get(), c);
        const QImage actual = render(&wrapped, c);
        EXPECT_TRUE(actual == expected)
            << c.styleKey << " \"" << c.title << "\" checkable " << c.checkable;
    }
}

}  // namespace
}  // namespace vemo
