#include "gui/PortListFollower.h"

#include "gui/PortItemDelegate.h"
#include "platform/SerialPortList.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace korvinta {

std::vector<PortItem> ListPortItems() {
    const auto list = SerialPortList();
    std::vector<PortItem> items;
    for (const std::string& name : list->PortNames()) {
        if (!name.empty()) {
            items.push_back({name, DescribePort(name, list->PortDetails(name))});
        }
    }
    return items;
}

PortListFollower::PortListFollower(QComboBox& box, QString lastItem)
    : QObject(&box), box_(box), lastItem_(std::move(lastItem)) {
    box_.setItemDelegate(new PortItemDelegate(&box_));
    timer_.setInterval(ListInterval);
    connect(&timer_, &QTimer::timeout, this, [this] { ListAgain(); });
    timer_.start();
}

void PortListFollower::Fill() {
    Rebuild(ListPortItems());
    const QSignalBlocker quiet(&box_);
    box_.setCurrentIndex(0);
}

void PortListFollower::ListAgain() {
    // Connected, the port cannot be changed; one listing at a time.
    if (!box_.isEnabled() || listing_.Running()) {
        return;
    }
    listing_.Start([](const TaskToken&) { return ListPortItems(); },
                   [this](const std::vector<PortItem>& items) { Show(items); });
}

void PortListFollower::Show(const std::vector<PortItem>& items) {
    // The list under the operator's pointer is not changed; the next listing brings it.
    if (items == shown_ || box_.view()->isVisible() || !box_.isEnabled()) {
        return;
    }
    Rebuild(items);
    emit ItemsChanged();
}

void PortListFollower::Rebuild(const std::vector<PortItem>& items) {
    shown_ = items;
    const QString chosen = box_.currentText();
    {
        const QSignalBlocker quiet(&box_);
        box_.clear();
        for (const PortItem& item : items) {
            const QString name = QString::fromStdString(item.Name);
            if (box_.findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
                continue;
            }
            box_.addItem(name);
            const int index = box_.count() - 1;
            box_.setItemData(index, QString::fromStdString(item.Description.ToolTip),
                             Qt::ToolTipRole);
            box_.setItemData(index, QString::fromStdString(item.Description.Line),
                             PortItemDelegate::DescriptionRole);
        }
        box_.addItem(lastItem_);
        const int again = box_.findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
        box_.setCurrentIndex(std::max(again, 0));
    }
}

} // namespace korvinta
