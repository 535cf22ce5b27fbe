#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace korvinta::test {

// Shows the dialog as the active window, so that focus and keys reach it.
inline void ShowActive(QDialog& dialog) {
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

// A key pressed on the widget that has the keyboard focus.
inline void PressKey(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
}

// A click on a check box or radio button where its mark is (a wide box ends long after its text).
inline void ClickMark(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(button->height() / 2, button->height() / 2));
}

template <class Widget> Widget* Find(QWidget& parent, const char* name) {
    auto* widget = parent.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// The widgets Tab visits, by object name, starting from first.
inline QStringList TabOrder(QWidget* first) {
    QStringList names;
    QWidget* widget = first;
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled() &&
            !widget->objectName().startsWith(QLatin1String("qt_"))) {
            names << widget->objectName();
        }
        widget = widget->nextInFocusChain();
    } while (widget != first && widget != nullptr);
    return names;
}

// The caption label whose buddy is the field, by object name.
inline QString BuddyOf(QWidget& dialog, const QWidget* field) {
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->buddy() == field) {
            return label->objectName();
        }
    }
    return {};
}

} // namespace korvinta::test

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
