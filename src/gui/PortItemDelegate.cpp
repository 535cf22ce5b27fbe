/*
 * Paints the items of the port drop-down as a name line over a smaller description line, and falls
 * back to the standard one-line item when the DescriptionRole data is empty. paint lets the style
 * draw the background, selection and focus with the text cleared, then draws both lines itself
 * inside the style's text rectangle. sizeHint adds the second line's height and padding and widens
 * the item to fit the description. Both use DescriptionFont, so the measured height matches the
 * drawn one.
 */
#include "gui/PortItemDelegate.h"

#include <QApplication>
#include <QPainter>

namespace korvinta {
namespace {

// Pixels between the name line and the description line.
constexpr int LineGap = 1;
// Above and below the two lines, so that neighbouring ports stand apart.
constexpr int Padding = 3;

QString Description(const QModelIndex& index) {
    return index.data(PortItemDelegate::DescriptionRole).toString();
}

} // namespace

// 85% of the point size, or of the pixel size for fonts set in pixels (pointSizeF is then not
// positive); e.g. 10 pt gives 8.5 pt, 13 px gives 13*85/100 = 11 px, never under 1 px.
QFont PortItemDelegate::DescriptionFont(const QFont& font) {
    QFont smaller = font;
    if (font.pointSizeF() > 0) {
        smaller.setPointSizeF(font.pointSizeF() * 0.85);
    } else {
        smaller.setPixelSize(std::max(1, font.pixelSize() * 85 / 100));
    }
    return smaller;
}

void PortItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QString description = Description(index);
    if (description.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // The name is kept and the option's text cleared, so drawControl does not draw it a second
    // time under the two lines.
    const QString name = item.text;
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // Background, selection and focus as the style draws them; the two lines on top.
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    // 2 px in from each side of the style's text area.
    const QRect text =
        style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(2, 0, -2, 0);
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QPalette::ColorRole role = selected ? QPalette::HighlightedText : QPalette::Text;
    const QFontMetrics nameMetrics(option.font);
    const QFont small = DescriptionFont(option.font);
    const QFontMetrics smallMetrics(small);
    const int height = nameMetrics.height() + LineGap + smallMetrics.height();
    // Centres the two lines as one block; e.g. a 40 px area with 16 + 1 + 13 = 30 px of lines
    // starts 5 px down, and a block taller than the area starts at its top.
    const int top = text.top() + std::max(0, (text.height() - height) / 2);

    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Active, role));
    painter->drawText(QRect(text.left(), top, text.width(), nameMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, name);
    painter->setFont(small);
    // The description uses the placeholder colour unless the item is selected, when it takes the
    // highlighted text colour like the name, so it stays readable on the highlight.
    QColor quiet = option.palette.color(QPalette::Active, role);
    if (!selected) {
        quiet = option.palette.color(QPalette::Active, QPalette::PlaceholderText);
    }
    painter->setPen(quiet);
    // A long description is shortened in the middle with an ellipsis to fit the text width.
    painter->drawText(QRect(text.left(), top + nameMetrics.height() + LineGap, text.width(),
                            smallMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(description, Qt::ElideMiddle, text.width()));
    painter->restore();
}

QSize PortItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString description = Description(index);
    if (!description.isEmpty()) {
        const QFontMetrics smallMetrics(DescriptionFont(option.font));
        // The base hint covers one line; this adds the gap, the description line and Padding above
        // and below.
        size.rheight() += LineGap + smallMetrics.height() + 2 * Padding;
        // 16 px beyond the description's width leaves room for the item's margins.
        size.setWidth(std::max(size.width(), smallMetrics.horizontalAdvance(description) + 16));
    }
    return size;
}

} // namespace korvinta
