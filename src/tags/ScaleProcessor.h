#pragma once

#include "platform/Component.h"

namespace korvinta {

// Converts between a tag's device units (input) and the user's units (output). The base
// conversions pass the value on unchanged; descendants override them.
class TScaleProcessor : public TComponent {
public:
    explicit TScaleProcessor(TComponent* owner) : TComponent(owner) {}

    double Input() const { return input_; }
    void SetInput(double value) { input_ = value; }
    // InputToOutput of Input.
    double Output() const { return InputToOutput(this, input_); }
    // Input := OutputToInput of the value.
    void SetOutput(double value) { input_ = OutputToInput(this, value); }

    virtual double InputToOutput(const TObject* sender, double input) const;
    virtual double OutputToInput(const TObject* sender, double output) const;

    // Whether a conversion through this processor passes through `processor`.
    virtual bool Uses(const TScaleProcessor* processor) const { return processor == this; }

private:
    double input_ = 0;
};

} // namespace korvinta
