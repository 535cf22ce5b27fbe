#pragma once

// What the program's dialogs have in common.

#include <QMetaObject>
#include <QString>

#include <functional>
#include <initializer_list>

class QDialog;
class QLabel;
class QWidget;

namespace korvinta {

// Fixes the dialog's size to the size its window definition gives, or to what its contents need
// when the fonts of this desktop need more.
void FixDialogSize(QDialog& dialog);

// Calls handler each time the keyboard focus leaves one of the widgets (a widget made of parts,
// such as a spin box, counts as a whole), until the watch ends. A dialog keeps it as a member
// declared after its widgets, so that the watch ends before they go: a dialog's destruction
// moves the focus too.
class TFocusLeaveWatch {
public:
    TFocusLeaveWatch(std::initializer_list<QWidget*> widgets, std::function<void()> handler);
    ~TFocusLeaveWatch();
    TFocusLeaveWatch(const TFocusLeaveWatch&) = delete;
    TFocusLeaveWatch& operator=(const TFocusLeaveWatch&) = delete;

private:
    QMetaObject::Connection connection_;
};

// Shows a picture of the program's resources, sharp at any screen scaling.
void ShowPicture(QLabel& label, const QString& resource, int size);

} // namespace korvinta
