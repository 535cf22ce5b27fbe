#pragma once

#include "tags/PLCTag.h"

#include <string>

namespace korvinta {

class TScaleProcessor;

// A numeric tag: one value in device units (the raw value), shown in user units through an
// optional scale processor and checked against optional limits when assigned.
class TPLCNumber : public TPLCTag {
public:
    explicit TPLCNumber(TComponent* owner) : TPLCTag(owner) {}

    // The raw value through the scale processor's forward conversion.
    double Value() const;
    // Checks the enabled limits ("Out of bounds!" after the write-failure notification), scales
    // back and hands the raw value on to SetRawValue.
    void SetValue(double value);

    virtual double GetRawValue() const { return rawValue_; }
    virtual void SetRawValue(double value) = 0;

    using TPLCTag::ScanWrite;
    using TPLCTag::Write;
    // Synchronous write of the raw value.
    void Write();
    // Queued write of the raw value.
    void ScanWrite();

    // prefix + the value as text + suffix. A format with a date or time pattern takes the value
    // as milliseconds of a time stamp; another non-empty format is a number picture; an empty one
    // gives the plain number text.
    std::string FormatValueText(const std::string& prefix, const std::string& suffix,
                                const std::string& format) const;

    bool EnableMinValue() const { return enableMinValue_; }
    void SetEnableMinValue(bool value) { enableMinValue_ = value; }
    bool EnableMaxValue() const { return enableMaxValue_; }
    void SetEnableMaxValue(bool value) { enableMaxValue_ = value; }
    double MinValue() const { return minValue_; }
    // Must stay below MaxValue: "The minimum value must be less than maximum!".
    void SetMinValue(double value);
    double MaxValue() const { return maxValue_; }
    // Must stay above MinValue: "The maximum value must be greater than minimum!".
    void SetMaxValue(double value);

    // Watched: the tag forgets a processor that is destroyed.
    TScaleProcessor* ScaleProcessor() const { return scaleProcessor_; }
    void SetScaleProcessor(TScaleProcessor* processor);

protected:
    void Notification(TComponent* component, TOperation operation) override;
    TArrayOfDouble TakeChangeSnapshot() override;
    void AsyncValueChange(const TArrayOfDouble& snapshot) override;

    double rawValue_ = 0;

private:
    bool enableMinValue_ = false;
    bool enableMaxValue_ = false;
    double minValue_ = 0;
    double maxValue_ = 0;
    TScaleProcessor* scaleProcessor_ = nullptr;
};

} // namespace korvinta
