/*
 * Provides helpers shared by the dialogs. They fix a dialog's size, call a handler when focus
 * leaves a set of widgets by listening to the application's focusChanged signal, and draw a
 * resource picture at the label's pixel ratio.
 */
#include "gui/DialogSupport.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QWidget>

#include <vector>

// The pictures live in a static library: the linker keeps them only when they are asked for.
static void InitDialogResources() {
    Q_INIT_RESOURCE(dialogs);
}

namespace korvinta {

namespace {

// This is true when focus is the widget itself or one of its children; a null focus counts as
// outside.
bool Within(const QWidget* focus, const QWidget* widget) {
    return focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
}

} // namespace

void FixDialogSize(QDialog& dialog) {
    // expandedTo keeps the larger width and the larger height: a size of 300×200 with a hint of
    // 320×180 gives 320×200.
    dialog.setFixedSize(dialog.size().expandedTo(dialog.minimumSizeHint()));
}

TFocusLeaveWatch::TFocusLeaveWatch(std::initializer_list<QWidget*> widgets,
                                   std::function<void()> handler) {
    connection_ = QObject::connect(qApp, &QApplication::focusChanged,
                                   [watched = std::vector<QWidget*>(widgets),
                                    handler = std::move(handler)](QWidget* old, QWidget* now) {
                                       // The handler runs at most once per focus change, even when
                                       // the focus leaves several watched widgets at once.
                                       for (const QWidget* widget : watched) {
                                           if (Within(old, widget) && !Within(now, widget)) {
                                               handler();
                                               return;
                                           }
                                       }
                                   });
}

TFocusLeaveWatch::~TFocusLeaveWatch() {
    QObject::disconnect(connection_);
}

void ShowPicture(QLabel& label, const QString& resource, int size) {
    InitDialogResources();
    label.setPixmap(QIcon(resource).pixmap(QSize(size, size), label.devicePixelRatioF()));
}

} // namespace korvinta
