#pragma once

#include "tags/ScaleProcessor.h"

#include <memory>
#include <vector>

namespace korvinta {

class TScaleQueueItems;

// One step of a scales queue: the processor it names, or none (the value passes unchanged).
class TScaleQueueItem {
public:
    TScaleProcessor* ScaleProcessor() const { return processor_; }
    // Naming the queue itself, or a processor that leads back to it, raises
    // "Impossible add the queue as a queue item!".
    void SetScaleProcessor(TScaleProcessor* processor);

private:
    friend class TScaleQueueItems;
    explicit TScaleQueueItem(TScaleQueueItems& items) : items_(items) {}

    TScaleQueueItems& items_;
    TScaleProcessor* processor_ = nullptr;
};

// The ordered items of a scales queue. The queue watches every processor an item names, so an
// item forgets a processor that is destroyed.
class TScaleQueueItems {
public:
    explicit TScaleQueueItems(TScaleProcessor& queue) : queue_(queue) {}
    TScaleQueueItems(const TScaleQueueItems&) = delete;
    TScaleQueueItems& operator=(const TScaleQueueItems&) = delete;

    TScaleQueueItem& Add();
    int Count() const { return static_cast<int>(items_.size()); }
    // An index outside the items raises "List index out of bounds".
    TScaleQueueItem& Items(int index) const;
    void Delete(int index);
    void Clear();

    // The items' forward conversions from the first to the last.
    double Forward(const TObject* sender, double value) const;
    // The items' reverse conversions from the last to the first.
    double Reverse(const TObject* sender, double value) const;
    bool Uses(const TScaleProcessor* processor) const;

    // The queue was told that `component` is going away.
    void ProcessorRemoved(const TComponent* component);

private:
    friend class TScaleQueueItem;
    void Assign(TScaleQueueItem& item, TScaleProcessor* processor);
    void Unwatch(TScaleProcessor* processor);

    TScaleProcessor& queue_;
    std::vector<std::unique_ptr<TScaleQueueItem>> items_;
};

} // namespace korvinta
