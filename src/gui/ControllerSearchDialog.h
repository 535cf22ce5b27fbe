#pragma once

#include "app/ControllerSearch.h"
#include "platform/Object.h"

#include <QDialog>
#include <QTimer>

#include <memory>
#include <optional>

namespace Ui {
class ControllerSearchDialog;
}

namespace korvinta {

// "Поиск СРК": runs a controller search on its own thread from the moment it is made, shows how
// far it has got and stops it on "Отмена" (or when closed). At the end it says "СРК не найден",
// why the port did not open, or the speed and address found; "Подставить" then accepts the
// dialog and Found() tells them. Modal: create it for one exec().
class ControllerSearchDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int ProgressInterval = 100; // ms

    ControllerSearchDialog(const TControllerSearchParams& params, QWidget* parent);
    ~ControllerSearchDialog() override;

    // What was found, once the search found it.
    std::optional<TControllerSearchResult> Found() const { return found_; }
    // Whether the search thread is still at work.
    bool Searching() const;

    void reject() override;

private:
    void ShowProgress();
    void ShowEnd(const TControllerSearchResult& result);
    void Cancel();

    std::unique_ptr<Ui::ControllerSearchDialog> ui_;
    TOwned<TControllerSearch> search_;
    QTimer progressTimer_;
    std::optional<TControllerSearchResult> found_;
    bool cancelled_ = false;
};

} // namespace korvinta
