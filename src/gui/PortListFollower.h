#pragma once

#include "app/PortDescription.h"
#include "gui/BackgroundTask.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <string>
#include <vector>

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
// ("TCP/IP"). While the drop-down is enabled (no connection) the ports are listed again every
// second off the GUI thread, so plugged and unplugged adapters and started and ended simulators
// show; the chosen port stays chosen while it is there.
class PortListFollower final : public QObject {
    Q_OBJECT
public:
    static constexpr int ListInterval = 1000; // ms

    PortListFollower(QComboBox& box, QString lastItem);

    // Fills the drop-down at once and selects its first item (start-up).
    void Fill();

signals:
    // The items changed; the chosen item may be another one now.
    void ItemsChanged();

private:
    void ListAgain();
    // Shows a new listing unless nothing changed or the operator is choosing right now.
    void Show(const std::vector<PortItem>& items);
    void Rebuild(const std::vector<PortItem>& items);

    QComboBox& box_;
    const QString lastItem_;
    std::vector<PortItem> shown_;
    QTimer timer_;
    BackgroundTask<std::vector<PortItem>> listing_;
};

} // namespace korvinta
