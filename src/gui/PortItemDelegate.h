#pragma once

#include <QStyledItemDelegate>

namespace korvinta {

// Draws a port of the port drop-down as two lines: its device path, and below it in a smaller,
// quieter font what the port is (the item's DescriptionRole). Items without one, "TCP/IP"
// among them, stay one line.
class PortItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int DescriptionRole = Qt::UserRole + 1;

    explicit PortItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static QFont DescriptionFont(const QFont& font);
};

} // namespace korvinta
