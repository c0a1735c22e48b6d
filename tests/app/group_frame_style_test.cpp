#include "app/group_frame_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QTextBrowser>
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

// A dialog with the controls of the login dialog, drawn under the application's style.
QImage renderDialog() {
    QDialog dialog;
    dialog.setFixedSize(400, 296);
    new QTextBrowser(&dialog);
    auto* group = new QGroupBox(QStringLiteral("登录"), &dialog);
    group->setGeometry(10, 95, 380, 130);
    (new QLabel(QStringLiteral("用户名:"), group))->move(20, 26);
    (new QLineEdit(group))->setGeometry(90, 22, 190, 22);
    (new QCheckBox(QStringLiteral("记住密码"), group))->setGeometry(288, 54, 88, 20);
    auto* combo = new QComboBox(group);
    combo->setGeometry(90, 82, 120, 22);
    combo->addItems({QStringLiteral("简体中文"), QStringLiteral("English")});
    (new QPushButton(QStringLiteral("登  陆"), &dialog))->setGeometry(10, 258, 85, 28);
    QImage image(dialog.size(), QImage::Format_ARGB32_Premultiplied);
    dialog.render(&image);
    return image;
}

// Installed as the application's style, it changes nothing a window shows: palette, fonts and
// every other control come from the style it wraps.
TEST(GroupFrameStyle, AsTheApplicationStyleChangesNothingShown) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QImage plain = renderDialog();
    QApplication::setStyle(new GroupFrameStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    const QImage wrapped = renderDialog();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    EXPECT_TRUE(wrapped == plain);
}

}  // namespace
}  // namespace vemo
