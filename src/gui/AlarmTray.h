#pragma once

// The program's icon in the desktop's tray: a grey, green or red disc for no link, calm and
// alarm, with the state in its tooltip; a click brings the window up. Without a tray on the
// desktop nothing is shown and nothing else changes.

#include "app/TrayState.h"

#include <QObject>

class QSystemTrayIcon;

namespace korvinta {

class AlarmTray final : public QObject {
    Q_OBJECT
public:
    explicit AlarmTray(QObject* parent = nullptr);

    void Show(const TTrayView& view);
    const TTrayView& View() const { return view_; }
    const QSystemTrayIcon& Icon() const { return *icon_; }
    // The icon as it is drawn for this state.
    static QIcon StateIcon(TTrayState state);

signals:
    // The operator clicked the icon.
    void Activated();

private:
    QSystemTrayIcon* icon_;
    TTrayView view_;
};

} // namespace korvinta
