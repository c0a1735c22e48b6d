#include "app/group_frame_style.h"

#include <png.h>

#include <qdrawutil.h>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QStyleOption>
#include <QSysInfo>

namespace vemo {

namespace {

constexpr char kFusionFrameImage[] =
    ":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png";
// Fusion's frame geometry: the space above the frame and the image's unstretched border.
constexpr int kFusionTopMargin = 3;
constexpr QMargins kFusionFrameBorder(6, 6, 6, 6);

// Decoded by libpng itself: Qt's image reader, even told the format, first scans the image
// format plugins' folder and reads each plugin's metadata.
QImage decodePng(const QByteArray& data) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.constData(), size_t(data.size()))) return {};
    // QImage::Format_ARGB32 keeps each pixel as one 32-bit 0xAARRGGBB word.
    image.format =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage decoded(int(image.width), int(image.height), QImage::Format_ARGB32);
    if (decoded.isNull() || !png_image_finish_read(&image, nullptr, decoded.bits(),
                                                   png_int_32(decoded.bytesPerLine()), nullptr)) {
        png_image_free(&image);
        return {};
    }
    return decoded;
}

}  // namespace

GroupFrameStyle::GroupFrameStyle(QStyle* base) : QProxyStyle(base) {
    drawsFusionFrame_ =
        baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

const QPixmap& GroupFrameStyle::framePixmap() const {
    if (frame_.isNull()) {
        QFile file(QString::fromLatin1(kFusionFrameImage));
        if (file.open(QIODevice::ReadOnly)) frame_ = QPixmap::fromImage(decodePng(file.readAll()));
    }
    return frame_;
}

void GroupFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const {
    if (element != PE_FrameGroupBox || !drawsFusionFrame_ || framePixmap().isNull()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The frame starts below the title, or just below the top edge of a box without one.
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    const bool untitled = box && !box->isCheckable() && box->title().isEmpty();
    const int titleHeight = untitled ? 0
                                     : qMax(baseStyle()->pixelMetric(PM_ExclusiveIndicatorHeight),
                                            option->fontMetrics.height());
    qDrawBorderPixmap(painter, option->rect.adjusted(0, titleHeight + kFusionTopMargin, 0, 0),
                      kFusionFrameBorder, framePixmap());
}

}  // namespace vemo
