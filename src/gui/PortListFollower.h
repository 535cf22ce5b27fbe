#pragma once

#include "app/PortDescription.h"
#include "gui/BackgroundTask.h"
#include "platform/PortChangeWatch.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class QAbstractItemView;
class QComboBox;

namespace korvinta {

// One port as the drop-down shows it.
struct PortItem {
    std::string Name;
    TPortDescription Description;

    bool operator==(const PortItem&) const = default;
};

// The system's ports now, with what they are; reads sysfs and /dev, so never on the GUI thread
// once the window is up.
std::vector<PortItem> ListPortItems();

// Keeps a port drop-down filled: the listed ports by device path (what is stored and compared),
// each with its description as a tooltip and a second line, then a last item of its own
// ("TCP/IP"). The ports are listed again off the GUI thread when the system says a port may
// have come or gone (device events, folder changes), so plugged and unplugged adapters and
// started and ended simulators show within a moment while the window at rest costs nothing.
// A list that cannot say what to watch is read again every second instead. While the drop-down
// is disabled (a connection) or open under the operator's pointer nothing changes in it; it is
// brought up to date when it is enabled or closed again. The chosen port stays chosen while it
// is there.
class PortListFollower final : public QObject {
    Q_OBJECT
public:
    static constexpr int ListInterval = 1000; // ms, for lists that cannot be watched
    // A plug brings a burst of events (the node, its links, its attributes): one listing after.
    static constexpr int SettleTime = 200; // ms

    PortListFollower(QComboBox& box, QString lastItem);

    // Fills the drop-down at once and selects its first item (start-up).
    void Fill();

signals:
    // The items changed; the chosen item may be another one now.
    void ItemsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch();
    void TakeChanges();
    void ListAgain();
    // Shows a new listing unless nothing changed or the operator is choosing right now.
    void Show(const std::vector<PortItem>& items);
    void Rebuild(const std::vector<PortItem>& items);

    QComboBox& box_;
    // The drop-down's list, kept: its events come also while the box is being destroyed, when the
    // box can no longer be asked for it.
    QAbstractItemView* const view_;
    const QString lastItem_;
    std::vector<PortItem> shown_;
    std::unique_ptr<TPortChangeWatch> watch_;
    QTimer settle_;
    QTimer poll_;          // only for lists that cannot be watched
    bool pending_ = false; // a change came while it could not be shown
    BackgroundTask<std::vector<PortItem>> listing_;
};

} // namespace korvinta
