#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TForm5;
}

namespace korvinta {

// "Внимание": asks whether to reset the air conditioners' running time. exec() gives Accepted
// for "Да" and Rejected for "Отмена", which is also what Enter and Escape choose. Modal: create
// it for one exec().
class TForm5 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent);
    ~TForm5() override;

private:
    std::unique_ptr<Ui::TForm5> ui_;
};

} // namespace korvinta
