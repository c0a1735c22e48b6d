// The tree's cells as the delegate paints them on a dark palette: the text drawn over a row's
// fixed colour, and over the selection, reads on what is drawn under it.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include "core/readable_colour.h"
#include "lines/line_record.h"
#include "lines/line_tree_delegate.h"
#include "lines/line_tree_model.h"

namespace vemo {
namespace {

// A dark palette as desktops give it: light text on dark grey.
QPalette darkPalette() {
    QPalette dark(Qt::white, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

struct CellCase {
    const char* name;
    const char* delay;
    bool focused;
    bool selected;
};

void PrintTo(const CellCase& c, std::ostream* out) {
    *out << c.name;
}

class DelegateCell : public ::testing::TestWithParam<CellCase> {};

// The cell painted into an image: the text is large and bold so that the middle of each stroke
// takes the text colour undiluted by smoothing.
QImage paintedCell(const LineTreeModel& model, bool selected) {
    QImage image(240, LineTreeDelegate::rowHeight, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.palette = darkPalette();
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (selected) option.state |= QStyle::State_Selected;
    option.font.setPixelSize(16);
    option.font.setBold(true);
    LineTreeDelegate delegate;
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, LineTreeModel::NameColumn));
    return image;
}

TEST_P(DelegateCell, TextReadsOnWhatIsDrawnUnderIt) {
    LineTreeModel model;
    auto record = std::make_shared<LineRecord>();
    record->name = QStringLiteral("WWWWWW");
    const QString delay = QString::fromUtf8(GetParam().delay);
    setLatency(*record, latencyFromText(delay), delay);
    model.setRecords({record});
    if (GetParam().focused) model.setFocusedRecord(record.get());
    const QImage image = paintedCell(model, GetParam().selected);
    // Left of where the text begins the cell shows its fill alone.
    const QColor fill = image.pixelColor(1, 2);
    ASSERT_NE(fill, QColor(Qt::magenta)) << "the cell was not filled";
    double best = 1;
    // The last line is the grid line.
    for (int y = 0; y < image.height() - 1; ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, y), fill));
    EXPECT_GE(best, kReadableContrast) << "text on " << fill.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cells, DelegateCell,
                         ::testing::Values(CellCase{"FastRow", "35", false, false},
                                           CellCase{"SlowRow", "450", false, false},
                                           CellCase{"TimeoutRow", "超时", false, false},
                                           CellCase{"FocusedUnmeasuredRow", "NA", true, false},
                                           CellCase{"FocusedTimeoutRow", "超时", true, false},
                                           CellCase{"SelectedFastRow", "35", false, true},
                                           CellCase{"SelectedFocusedRow", "35", true, true},
                                           CellCase{"SelectedUnmeasuredRow", "NA", false, true}),
                         [](const ::testing::TestParamInfo<CellCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vemo
