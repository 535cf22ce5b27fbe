/*
 * Keeps a QComboBox's port list in step with the system's serial ports. A TPortChangeWatch hands
 * out descriptors that socket notifiers follow; their events start a single-shot settle timer,
 * whose timeout runs ListAgain, which lists the ports in a BackgroundTask and passes the result to
 * Show. ListAgain and Show set pending_ while the box is disabled, open or already being listed,
 * and the event filter lists again once the box is enabled or its popup hides. Rebuild refills the
 * items with signals blocked, keeping the current choice when it is still listed.
 */
#include "gui/PortListFollower.h"

#include "gui/PortItemDelegate.h"
#include "platform/SerialPortList.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QSocketNotifier>

namespace korvinta {

// Ports with an empty name are skipped; each other one is described from its details.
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
    : QObject(&box), box_(box), view_(box.view()), lastItem_(std::move(lastItem)) {
    // The delegate draws the second line from the DescriptionRole data that Rebuild sets.
    box_.setItemDelegate(new PortItemDelegate(&box_));
    // The box is filtered for being enabled again, its list for being hidden.
    box_.installEventFilter(this);
    view_->installEventFilter(this);
    settle_.setSingleShot(true);
    settle_.setInterval(SettleTime);
    connect(&settle_, &QTimer::timeout, this, [this] { ListAgain(); });
    Watch();
}

void PortListFollower::Watch() {
    watch_ = std::make_unique<TPortChangeWatch>(SerialPortList()->WatchPlan());
    const std::vector<int> descriptors = watch_->Descriptors();
    for (const int descriptor : descriptors) {
        auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] { TakeChanges(); });
    }
    // With no descriptor to watch, a timer lists every ListInterval in place of the events.
    if (descriptors.empty()) {
        poll_.setInterval(ListInterval);
        connect(&poll_, &QTimer::timeout, this, [this] { ListAgain(); });
        poll_.start();
    }
}

void PortListFollower::TakeChanges() {
    // Only the first change of a burst starts the timer, later ones do not restart it, so a plug
    // gives one listing 200 ms after its first event.
    if (watch_->TakeChanges() && !settle_.isActive()) {
        settle_.start();
    }
}

bool PortListFollower::eventFilter(QObject* watched, QEvent* event) {
    // What changed while the list could not follow is shown once it can.
    const bool canShowAgain = (watched == &box_ && event->type() == QEvent::EnabledChange) ||
                              (watched == view_ && event->type() == QEvent::Hide);
    if (canShowAgain && pending_) {
        ListAgain();
    }
    return QObject::eventFilter(watched, event);
}

void PortListFollower::Fill() {
    Rebuild(ListPortItems());
    // Signals blocked, so selecting the first item at start-up emits no change.
    const QSignalBlocker quiet(&box_);
    box_.setCurrentIndex(0);
}

void PortListFollower::ListAgain() {
    // Connected, the port cannot be changed; one listing at a time, the next after it.
    pending_ = true;
    // pending_ stays true here, so the event filter or the end of the running listing starts the
    // next one.
    if (!box_.isEnabled() || listing_.Running()) {
        return;
    }
    pending_ = false;
    listing_.Start([](const TaskToken&) { return ListPortItems(); },
                   [this](const std::vector<PortItem>& items) {
                       Show(items);
                       // A change that came during the listing is listed again at once, unless the
                       // popup is open, when the filter waits for it to hide.
                       if (pending_ && !box_.view()->isVisible()) {
                           ListAgain();
                       }
                   });
}

void PortListFollower::Show(const std::vector<PortItem>& items) {
    // An unchanged listing leaves the box and its selection untouched and emits nothing.
    if (items == shown_) {
        return;
    }
    // The list under the operator's pointer is not changed; it is listed again when it closes.
    if (box_.view()->isVisible() || !box_.isEnabled()) {
        pending_ = true;
        return;
    }
    Rebuild(items);
    emit ItemsChanged();
}

void PortListFollower::Rebuild(const std::vector<PortItem>& items) {
    shown_ = items;
    // Read before clear so the same port can be selected again after the refill.
    const QString chosen = box_.currentText();
    {
        const QSignalBlocker quiet(&box_);
        box_.clear();
        for (const PortItem& item : items) {
            const QString name = QString::fromStdString(item.Name);
            // A name listed twice is added once, with the first one's tooltip and description.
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
        // The last item always follows the ports, so an empty listing leaves only it.
        box_.addItem(lastItem_);
        const int again = box_.findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A choice no longer listed falls back to the first item; signals are blocked, so
        // ItemsChanged from Show is the only notice.
        box_.setCurrentIndex(std::max(again, 0));
    }
}

} // namespace korvinta
