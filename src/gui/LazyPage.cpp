#include "gui/LazyPage.h"

#include <QVBoxLayout>

namespace korvinta {

LazyPage::LazyPage(Build build, QWidget* parent) : QWidget(parent), build_(std::move(build)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void LazyPage::showEvent(QShowEvent* event) {
    if (page_ == nullptr) {
        page_ = build_();
        build_ = nullptr;
        layout()->addWidget(page_);
        // Shown children were shown before this event; the new one is not among them.
        page_->show();
    }
    QWidget::showEvent(event);
}

} // namespace korvinta
