/*
 * Base scale conversions return the value unchanged and ignore the sender.
 */
#include "tags/ScaleProcessor.h"

namespace korvinta {

double TScaleProcessor::InputToOutput(const TObject* /*sender*/, double input) const {
    return input;
}

double TScaleProcessor::OutputToInput(const TObject* /*sender*/, double output) const {
    return output;
}

} // namespace korvinta
