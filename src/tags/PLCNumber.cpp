/*
 * Holds a numeric tag's raw value and converts it to and from user units through an optional scale
 * processor. Limits are checked in user units before the conversion back. Writes send the raw
 * value, while change snapshots and text use the scaled one.
 */
#include "tags/PLCNumber.h"

#include "platform/Exception.h"
#include "tags/ScaleProcessor.h"
#include "tags/ValueFormat.h"

#include <cmath>

namespace korvinta {

double TPLCNumber::Value() const {
    const double raw = GetRawValue();
    return scaleProcessor_ != nullptr ? scaleProcessor_->InputToOutput(this, raw) : raw;
}

void TPLCNumber::SetValue(double value) {
    // Limits apply to the value in user units, and a rejected value is never stored: with the
    // maximum enabled at 100, assigning 150 notifies the fault and throws.
    if ((enableMinValue_ && minValue_ > value) || (enableMaxValue_ && value > maxValue_)) {
        NotifyWriteFault();
        throw Exception("Out of bounds!");
    }
    if (scaleProcessor_ != nullptr) {
        value = scaleProcessor_->OutputToInput(this, value);
    }
    SetRawValue(value);
}

void TPLCNumber::Write() {
    Write(TArrayOfDouble{GetRawValue()}, 1, 0);
}

void TPLCNumber::ScanWrite() {
    ScanWrite(TArrayOfDouble{GetRawValue()}, 1, 0);
}

std::string TPLCNumber::FormatValueText(const std::string& prefix, const std::string& suffix,
                                        const std::string& format) const {
    const double value = Value();
    std::string text;
    if (IsDateTimeFormat(format)) {
        // A value that is no whole number of milliseconds keeps its plain text.
        text = std::isfinite(value) && std::fabs(value) < 1e15
                   ? FormatDateTimeText(format, std::trunc(value) / MSecsPerDay)
                   : FloatToStr(value);
    } else if (!format.empty()) {
        text = FormatFloat(format, value);
    } else {
        text = FloatToStr(value);
    }
    return prefix + text + suffix;
}

void TPLCNumber::SetMinValue(double value) {
    // While loading, limits are stored unchecked, so they may arrive in either order. Otherwise
    // the minimum must be below the current maximum: with both at their default 0, SetMinValue(0)
    // throws until the maximum is raised.
    if (!Loading() && maxValue_ <= value) {
        throw Exception("The minimum value must be less than maximum!");
    }
    minValue_ = value;
}

void TPLCNumber::SetMaxValue(double value) {
    if (!Loading() && minValue_ >= value) {
        throw Exception("The maximum value must be greater than minimum!");
    }
    maxValue_ = value;
}

void TPLCNumber::SetScaleProcessor(TScaleProcessor* processor) {
    if (processor == scaleProcessor_) {
        return;
    }
    // Watching the processor lets Notification clear the pointer when the processor is removed.
    if (scaleProcessor_ != nullptr) {
        RemoveFreeNotification(scaleProcessor_);
    }
    if (processor != nullptr) {
        FreeNotification(processor);
    }
    scaleProcessor_ = processor;
}

void TPLCNumber::Notification(TComponent* component, TOperation operation) {
    TPLCTag::Notification(component, operation);
    if (operation == opRemove && component == scaleProcessor_) {
        scaleProcessor_ = nullptr;
    }
}

TArrayOfDouble TPLCNumber::TakeChangeSnapshot() {
    return {Value()};
}

void TPLCNumber::AsyncValueChange(const TArrayOfDouble& snapshot) {
    OnAsyncValueChange().CallIfAssigned(this, snapshot);
}

} // namespace korvinta
