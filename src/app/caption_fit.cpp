#include "app/caption_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <algorithm>

namespace vemo {

namespace {

// The caption as drawn: a single "&" marks the mnemonic and takes no room, "&&" shows one "&".
QString shownCaption(const QWidget* control) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        text = button->text();
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// Where the style draws the caption inside the control.
QRect textRoom(QWidget* control) {
    QStyleOptionButton option;
    option.initFrom(control);
    QStyle::SubElement element;
    if (auto* push = qobject_cast<QPushButton*>(control)) {
        element = QStyle::SE_PushButtonContents;
        option.text = push->text();
        if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        element = QStyle::SE_CheckBoxContents;
        option.text = check->text();
    } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        element = QStyle::SE_RadioButtonContents;
        option.text = radio->text();
    } else {
        return control->contentsRect();
    }
    return control->style()->subElementRect(element, &option, control);
}

bool rightAligned(const QWidget* control) {
    const auto* label = qobject_cast<const QLabel*>(control);
    return label && (label->alignment() & Qt::AlignRight);
}

// How much wider and taller control must be for text.
QSize shortfall(QWidget* control, const QString& text) {
    const QFontMetrics metrics(control->font());
    const QRect room = textRoom(control);
    return {std::max(0, metrics.horizontalAdvance(text) - room.width()),
            std::max(0, metrics.height() - room.height())};
}

// A control grown past an edge of its parent moves back in (where its parent is wide enough).
// Controls placed outside their parent on purpose, never to be seen, stay where they are.
QRect keptInside(QRect place, const QWidget* control) {
    const QWidget* parent = control->parentWidget();
    if (!parent) return place;
    const QRect room = parent->contentsRect();
    if (!room.contains(control->geometry().topLeft())) return place;
    if (place.right() > room.right()) place.moveRight(room.right());
    if (place.left() < room.left()) place.moveLeft(room.left());
    return place;
}

}  // namespace

void fitCaption(QWidget* control) {
    const QString text = shownCaption(control);
    if (text.isEmpty()) return;
    const QSize missing = shortfall(control, text);
    if (missing.isNull()) return;
    QRect place = control->geometry();
    if (rightAligned(control))
        place.setLeft(place.left() - missing.width());
    else
        place.setRight(place.right() + missing.width());
    place.setBottom(place.bottom() + missing.height());
    control->setGeometry(keptInside(place, control));
}

namespace {

constexpr int kCaptionGap = 4;
// A control without a caption (a combo box) gives up room from its left down to this width
// before it is moved instead.
constexpr int kNarrowestShrunk = 40;

bool sameRow(const QRect& a, const QRect& b) {
    return a.top() < b.bottom() && b.top() < a.bottom();
}

// Where control's caption ends, drawn from its left.
int captionRight(QWidget* control) {
    const QString text = shownCaption(control);
    if (text.isEmpty() || rightAligned(control)) return control->geometry().left();
    return control->x() + textRoom(control).left() +
           QFontMetrics(control->font()).horizontalAdvance(text);
}

// A caption that grew over the next control of its row pushes that control right, or takes
// room from its left when it has no caption of its own (a combo box keeps its right edge).
// Controls are taken from the left, so a pushed control pushes the next in turn.
void separateRow(QWidget* parent) {
    QList<QWidget*> controls;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden() && !child->isWindow()) controls.append(child);
    std::sort(controls.begin(), controls.end(),
              [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    for (QWidget* control : controls) {
        const int reach = captionRight(control);
        const int end = reach + kCaptionGap;
        for (QWidget* next : controls) {
            if (next == control || next->x() <= control->x() || next->x() >= reach ||
                !sameRow(control->geometry(), next->geometry()))
                continue;
            QRect place = next->geometry();
            if (shownCaption(next).isEmpty() && place.right() - end + 1 >= kNarrowestShrunk)
                place.setLeft(end);
            else
                place.moveLeft(end);
            next->setGeometry(keptInside(place, next));
        }
    }
}

}  // namespace

void fitCaptions(QWidget* root) {
    QList<QWidget*> parents{root};
    for (QWidget* control : root->findChildren<QWidget*>()) {
        // Controls placed by a layout are sized by it.
        QWidget* parent = control->parentWidget();
        if (!parent || parent->layout()) continue;
        fitCaption(control);
        if (!parents.contains(parent)) parents.append(parent);
    }
    // Rows are the client area's own and its groups'; the status strip keeps its own rows.
    for (QWidget* parent : parents)
        if (!parent->layout() && (parent == root || qobject_cast<QGroupBox*>(parent)))
            separateRow(parent);
}

namespace {

// The height of the field a combo box or line edit draws its text in; 0 for other controls.
int textFieldHeight(QWidget* control) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        return combo->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
            .height();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(
                                                  QStyle::PM_DefaultFrameWidth, &option, edit)
                                            : 0;
        const QMargins margins = edit->textMargins();
        return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).height() -
               margins.top() - margins.bottom();
    }
    return 0;
}

// Controls whose tops lie this close form one row.
constexpr int kRowTolerance = 6;
constexpr int kRowGap = 3;

}  // namespace

void fitTextFields(QWidget* root) {
    for (QWidget* control : root->findChildren<QWidget*>()) {
        QWidget* parent = control->parentWidget();
        if (!parent || parent->layout() ||
            (!qobject_cast<QComboBox*>(control) && !qobject_cast<QLineEdit*>(control)))
            continue;
        const int missing = QFontMetrics(control->font()).height() - textFieldHeight(control);
        if (missing > 0) control->resize(control->width(), control->height() + missing);
    }
}

int separateRows(QWidget* parent) {
    QList<QWidget*> controls;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden() && !child->isWindow()) controls.append(child);
    std::sort(controls.begin(), controls.end(),
              [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    int above = -1;  // the bottom of the row above
    for (qsizetype first = 0; first < controls.size();) {
        const int rowTop = controls[first]->y();
        qsizetype end = first;
        while (end < controls.size() && controls[end]->y() <= rowTop + kRowTolerance) ++end;
        const int by = above < 0 ? 0 : std::max(0, above + kRowGap + 1 - rowTop);
        int bottom = above;
        for (qsizetype i = first; i < end; ++i) {
            controls[i]->move(controls[i]->x(), controls[i]->y() + by);
            bottom = std::max(bottom, controls[i]->geometry().bottom());
        }
        above = bottom;
        first = end;
    }
    return above;
}

void openStrip(QWidget* parent, int x, int by) {
    if (by <= 0) return;
    for (QWidget* control : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isWindow()) continue;
        QRect place = control->geometry();
        if (place.left() >= x)
            place.translate(by, 0);
        else if (place.right() >= x)
            place.setRight(place.right() + by);
        control->setGeometry(place);
    }
}

// ---- the status strip ---------------------------------------------------------------------------

namespace {

// Labels designed to start below this line form the second row.
constexpr int kSecondRowFrom = 14;
// Room kept between two texts of a row.
constexpr int kNeighbourGap = 4;

int lineHeight(const QList<QLabel*>& labels) {
    int height = 0;
    for (const QLabel* label : labels)
        height = std::max(height, QFontMetrics(label->font()).height());
    return height;
}

}  // namespace

StatusStripFit::StatusStripFit(QFrame* strip, int visibleHeight)
    : QObject(strip), strip_(strip), visibleHeight_(visibleHeight), designedWidth_(strip->width()) {
    for (QLabel* label : strip_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        designed_.append({label, label->geometry()});
        if (label->y() >= kSecondRowFrom)
            secondRowTop_ = std::min(secondRowTop_ ? secondRowTop_ : label->y(), label->y());
    }
    strip_->installEventFilter(this);
}

bool StatusStripFit::eventFilter(QObject* watched, QEvent* event) {
    // A label's new text asks its parent for a new layout; the strip has none of its own.
    if (watched == strip_ &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        refit();
    return QObject::eventFilter(watched, event);
}

void StatusStripFit::refit() {
    keepRightTextsOnTheRightEdge();
    QList<QLabel*> labels;
    for (const auto& [label, place] : designed_) labels.append(label);
    const int height = lineHeight(labels);
    const int frame = strip_->frameWidth();
    // The second row moves up as far as the text needs, the first row above it when it must.
    int secondTop = std::min(secondRowTop_, visibleHeight_ - frame - height);
    secondTop = std::max(secondTop, frame + height);
    growStrip(secondTop + height - (visibleHeight_ - frame));
    for (const auto& [label, designed] : designed_) {
        QRect place = designed;
        if (designed.top() >= kSecondRowFrom)
            place.moveTop(secondTop);
        else
            place.moveTop(std::max(frame, std::min(designed.top(), secondTop - height)));
        place.setHeight(height);
        label->setGeometry(place);
        fitCaption(label);
    }
    keepOffNeighbours();
}

// A label grows only over room no other text of its row takes: up to where the text of a
// neighbour begins or ends inside that neighbour's designed place. What does not fit is cut
// short by the label itself (ElidedLabel), never drawn under its neighbour.
void StatusStripFit::keepOffNeighbours() {
    const QRect room = strip_->contentsRect();
    for (const auto& [label, designed] : designed_) {
        const bool secondRow = designed.top() >= kSecondRowFrom;
        int left = room.left();
        int right = room.right();
        for (const auto& [other, otherDesigned] : designed_) {
            if (other == label || (otherDesigned.top() >= kSecondRowFrom) != secondRow ||
                other->text().isEmpty())
                continue;
            const int advance = QFontMetrics(other->font()).horizontalAdvance(other->text());
            const bool otherRight = other->alignment() & Qt::AlignRight;
            const int textLeft =
                otherRight ? std::max(otherDesigned.left(), otherDesigned.right() - advance)
                           : otherDesigned.left();
            const int textRight =
                otherRight ? otherDesigned.right()
                           : std::min(otherDesigned.right(), otherDesigned.left() + advance);
            if (otherDesigned.left() > designed.left())
                right = std::min(right, textLeft - kNeighbourGap);
            else
                left = std::max(left, textRight + kNeighbourGap);
        }
        QRect place = label->geometry();
        place.setLeft(std::max(place.left(), left));
        place.setRight(std::min(place.right(), right));
        label->setGeometry(place);
    }
}

// A strip widened with its window keeps the texts written from the right at its right edge;
// the others keep their designed places.
void StatusStripFit::keepRightTextsOnTheRightEdge() {
    const int by = strip_->width() - designedWidth_;
    if (by == 0) return;
    designedWidth_ = strip_->width();
    for (auto& [label, designed] : designed_)
        if (label->alignment() & Qt::AlignRight) designed.translate(by, 0);
}

void StatusStripFit::growStrip(int by) {
    if (by <= 0) return;
    visibleHeight_ += by;
    strip_->resize(strip_->width(), strip_->height() + by);
    if (QWidget* area = strip_->parentWidget())
        area->setFixedSize(area->width(), area->height() + by);
}

}  // namespace vemo
