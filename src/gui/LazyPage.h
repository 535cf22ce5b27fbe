#pragma once

#include <QWidget>

#include <functional>

namespace korvinta {

// A page of a tab widget that is built when it is first shown, so the window's first page comes
// up without the cost of the others (their libraries' set-up, their first reads).
class LazyPage final : public QWidget {
    Q_OBJECT
public:
    using Build = std::function<QWidget*()>;

    explicit LazyPage(Build build, QWidget* parent = nullptr);

    // The page itself once built, else nullptr.
    QWidget* Page() const { return page_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Build build_;
    QWidget* page_ = nullptr;
};

} // namespace korvinta
