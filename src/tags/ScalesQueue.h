#pragma once

#include "tags/ScaleProcessor.h"
#include "tags/ScaleQueueItems.h"

namespace korvinta {

// A processor made of other processors applied in turn: forward from the first item to the
// last, reverse from the last to the first.
class TScalesQueue : public TScaleProcessor {
public:
    explicit TScalesQueue(TComponent* owner) : TScaleProcessor(owner), items_(*this) {}

    TScaleQueueItems& ScalesQueue() { return items_; }
    const TScaleQueueItems& ScalesQueue() const { return items_; }
    TScaleQueueItems& Escalas() { return items_; }
    const TScaleQueueItems& Escalas() const { return items_; }

    double InputToOutput(const TObject* sender, double input) const override;
    double OutputToInput(const TObject* sender, double output) const override;
    bool Uses(const TScaleProcessor* processor) const override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TScaleQueueItems items_;
};

using TPIPE = TScalesQueue;

} // namespace korvinta
