/*
 * Conversions delegate to the item list. Uses also matches the queue itself, which lets Assign
 * refuse nesting it, and removal notifications clear matching items.
 */
#include "tags/ScalesQueue.h"

namespace korvinta {

double TScalesQueue::InputToOutput(const TObject* sender, double input) const {
    return items_.Forward(sender, input);
}

double TScalesQueue::OutputToInput(const TObject* sender, double output) const {
    return items_.Reverse(sender, output);
}

bool TScalesQueue::Uses(const TScaleProcessor* processor) const {
    return processor == this || items_.Uses(processor);
}

void TScalesQueue::Notification(TComponent* component, TOperation operation) {
    TScaleProcessor::Notification(component, operation);
    if (operation == opRemove) {
        items_.ProcessorRemoved(component);
    }
}

} // namespace korvinta
