/*
 * Paints one journal cell and keeps its laid-out text. paint fills the background, with the
 * highlight when selected or the model's BackgroundRole brush otherwise, and narrows the cell by
 * the style's margin. It then asks Text for the laid-out text, picks the pen and position, and
 * draws the text clipped to the cell. Text looks up laidOut_ by the entry's key and column. It
 * reuses an entry only for the same width and font, and otherwise elides, prepares and stores a
 * new one.
 */
#include "gui/JournalCellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace korvinta {
namespace {

// Room between a cell's edge and its text, as the style leaves it.
int TextMargin(const QStyleOptionViewItem& option) {
    // The margin is the style's horizontal focus-frame margin plus one: a style giving 1 leaves 2
    // pixels on each side of the text.
    const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

} // namespace

void JournalCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // A disabled view takes the Disabled colours whatever its activity; otherwise an inactive
    // window takes the Inactive ones.
    const QPalette::ColorGroup group =
        !option.state.testFlag(QStyle::State_Enabled) ? QPalette::Disabled
        : option.state.testFlag(QStyle::State_Active) ? QPalette::Active
                                                      : QPalette::Inactive;
    if (selected) {
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    } else if (const QVariant background = index.data(Qt::BackgroundRole);
               background.canConvert<QBrush>()) {
        painter->fillRect(option.rect, background.value<QBrush>());
    }
    const int margin = TextMargin(option);
    const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
    // A cell narrower than both margins keeps its background but gets no text.
    if (area.width() <= 0) {
        return;
    }
    const QStaticText& text = Text(option, index, area.width());
    QPen pen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // The model's foreground applies only to unselected cells, so a selected row keeps the
    // palette's highlighted-text colour.
    if (const QVariant foreground = index.data(Qt::ForegroundRole);
        !selected && foreground.canConvert<QBrush>()) {
        pen.setColor(foreground.value<QBrush>().color());
    }
    const QSizeF size = text.size();
    // Only the horizontal bits count, and only AlignHCenter centres; the text is always centred
    // vertically.
    const Qt::Alignment alignment =
        Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
    const qreal x = alignment.testFlag(Qt::AlignHCenter)
                        ? area.left() + (area.width() - size.width()) / 2
                        : area.left();
    const qreal y = area.top() + (area.height() - size.height()) / 2;
    painter->save();
    painter->setPen(pen);
    painter->setFont(option.font);
    // Clipped to the whole cell, so text can never spill into the next column.
    painter->setClipRect(option.rect);
    painter->drawStaticText(QPointF(x, y), text);
    painter->restore();
}

const QStaticText& JournalCellDelegate::Text(const QStyleOptionViewItem& option,
                                             const QModelIndex& index, int width) const {
    // The entry's key goes in the high bits and the column in the low five: entry 7, column 3
    // gives 7·32+3 = 227. Keys stay apart only while columns are below 32.
    const quint64 key =
        (index.data(EntryKeyRole).toULongLong() << 5) | static_cast<quint64>(index.column());
    // A resized column or a new font lays the text out again, and the new layout replaces the old
    // one under the same key.
    if (LaidOut* cached = laidOut_.object(key);
        cached != nullptr && cached->Width == width && cached->Font == option.font) {
        return cached->Text;
    }
    auto* laidOut = new LaidOut{width, option.font, {}};
    const QString whole = index.data(Qt::DisplayRole).toString();
    laidOut->Text.setText(option.fontMetrics.elidedText(whole, Qt::ElideRight, width));
    laidOut->Text.setTextFormat(Qt::PlainText);
    laidOut->Text.setPerformanceHint(QStaticText::AggressiveCaching);
    // Prepared here with the cell's font, so drawing it later needs no new layout.
    laidOut->Text.prepare(QTransform(), option.font);
    // laidOut_ owns the object once it is inserted; paint uses the reference before any later
    // insertion could evict it.
    const QStaticText& text = laidOut->Text;
    laidOut_.insert(key, laidOut);
    return text;
}

} // namespace korvinta
