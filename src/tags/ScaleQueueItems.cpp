/*
 * Manages the ordered items of a scales queue. Items hold plain processor pointers, and the queue
 * component watches each named processor through free notification, dropping the watch when the
 * last item naming it changes or goes. Forward and Reverse chain the conversions in opposite
 * orders and skip empty items. Assign refuses any processor whose Uses leads back to the queue.
 */
#include "tags/ScaleQueueItems.h"

#include "platform/Exception.h"

#include <stdexcept>

namespace korvinta {

void TScaleQueueItem::SetScaleProcessor(TScaleProcessor* processor) {
    // The owning list performs the cycle check and the watching.
    items_.Assign(*this, processor);
}

TScaleQueueItem& TScaleQueueItems::Add() {
    items_.push_back(std::unique_ptr<TScaleQueueItem>(new TScaleQueueItem(*this)));
    return *items_.back();
}

TScaleQueueItem& TScaleQueueItems::Items(int index) const {
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("List index out of bounds");
    }
    return *items_[static_cast<std::size_t>(index)];
}

void TScaleQueueItems::Delete(int index) {
    TScaleQueueItem& item = Items(index);
    // The processor is read before the erase, and Unwatch runs after it, so the deleted item no
    // longer counts as naming it.
    TScaleProcessor* processor = item.processor_;
    items_.erase(items_.begin() + index);
    Unwatch(processor);
}

void TScaleQueueItems::Clear() {
    while (!items_.empty()) {
        // Deletes from the end, so each step unwatches through Delete.
        Delete(Count() - 1);
    }
}

double TScaleQueueItems::Forward(const TObject* sender, double value) const {
    for (const auto& item : items_) {
        if (item->processor_ != nullptr) {
            value = item->processor_->InputToOutput(sender, value);
        }
    }
    return value;
}

double TScaleQueueItems::Reverse(const TObject* sender, double value) const {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if ((*it)->processor_ != nullptr) {
            value = (*it)->processor_->OutputToInput(sender, value);
        }
    }
    return value;
}

bool TScaleQueueItems::Uses(const TScaleProcessor* processor) const {
    for (const auto& item : items_) {
        if (item->processor_ != nullptr && item->processor_->Uses(processor)) {
            return true;
        }
    }
    return false;
}

void TScaleQueueItems::ProcessorRemoved(const TComponent* component) {
    for (const auto& item : items_) {
        if (item->processor_ == component) {
            item->processor_ = nullptr;
        }
    }
}

void TScaleQueueItems::Assign(TScaleQueueItem& item, TScaleProcessor* processor) {
    if (item.processor_ == processor) {
        return;
    }
    // A queue reached again through its own items would convert forever.
    if (processor != nullptr && processor->Uses(&queue_)) {
        throw Exception("Impossible add the queue as a queue item!");
    }
    TScaleProcessor* old = item.processor_;
    item.processor_ = processor;
    if (processor != nullptr) {
        queue_.FreeNotification(processor);
    }
    // The old processor is unwatched after the item stops naming it; another item still naming it
    // keeps the watch.
    Unwatch(old);
}

void TScaleQueueItems::Unwatch(TScaleProcessor* processor) {
    if (processor == nullptr) {
        return;
    }
    for (const auto& item : items_) {
        if (item->processor_ == processor) {
            // Another item still names this processor, so the watch stays.
            return; // still named by another item
        }
    }
    queue_.RemoveFreeNotification(processor);
}

} // namespace korvinta
