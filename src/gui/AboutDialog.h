#pragma once

#include <QDialog>
#include <QUrl>

#include <memory>

namespace Ui {
class TForm2;
}

namespace korvinta {

// "О программе": the program's name and version, and a link to its documentation that opens in
// the desktop's viewer. Enter and Escape both close it with OK. Modal: create it for one exec().
class TForm2 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent);
    ~TForm2() override;

    void reject() override;

private:
    void Label3Click();

    std::unique_ptr<Ui::TForm2> ui_;
    QUrl address_;
};

// The program's documentation: the installed README when there is one, else the README of the
// source tree the program was built from (a program run from its build tree).
QUrl DocumentationAddress();

} // namespace korvinta
