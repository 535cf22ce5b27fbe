/*
 * Keeps a tray icon in step with the last TTrayView shown. The constructor starts from the no-link
 * view, Show redraws only the icon or tooltip that changed, and StateIcon paints one disc per
 * state at several sizes.
 */
#include "gui/AlarmTray.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace korvinta {

AlarmTray::AlarmTray(QObject* parent) : QObject(parent), icon_(new QSystemTrayIcon(this)) {
    icon_->setObjectName(QStringLiteral("TrayIcon"));
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // Only a single or double click raises Activated; context-menu and middle clicks
                // are ignored.
                if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick) {
                    emit Activated();
                }
            });
    view_ = TrayView(false, {}, {}, false);
    icon_->setIcon(StateIcon(view_.State));
    icon_->setToolTip(QString::fromStdString(view_.ToolTip));
    // Asked once: the desktop's tray is looked for at start only.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        icon_->show();
    }
}

QIcon AlarmTray::StateIcon(TTrayState state) {
    // Any state other than alarm and calm, such as no link, is drawn grey.
    const QColor colour = state == tsAlarm  ? QColor(0xc6, 0x28, 0x28)
                          : state == tsCalm ? QColor(0x2e, 0x7d, 0x32)
                                            : QColor(0x9e, 0x9e, 0x9e);
    QIcon icon;
    for (const int size : {16, 22, 32, 48}) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline widens with the size: 1 px at 16, 3 px at 48.
        painter.setPen(QPen(colour.darker(150), size / 16.0));
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
        icon.addPixmap(picture);
    }
    return icon;
}

void AlarmTray::Show(const TTrayView& view) {
    if (view.State != view_.State) {
        icon_->setIcon(StateIcon(view.State));
    }
    if (view.ToolTip != view_.ToolTip) {
        icon_->setToolTip(QString::fromStdString(view.ToolTip));
    }
    // The whole view is kept, so the next Show compares against it.
    view_ = view;
}

} // namespace korvinta
