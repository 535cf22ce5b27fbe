/*
 * Picks a journal cell's text and background colours from its column and text alone.
 * JournalCellColours sends the event column to EventBackground, the air-conditioner state columns
 * to StateTextColour, and the sensor column to SensorTextColour, which compares the sensor text
 * with the same row's limit text. An empty optional means the cell keeps the normal colour.
 */
#include "app/JournalColours.h"

#include "app/Journal.h"

#include <charconv>

namespace korvinta {
namespace {

// 0 for anything that is not a whole decimal integer in range.
long long IntegerOrZero(std::string_view text) {
    long long value = 0;
    // from_chars takes a leading minus but no plus sign or spaces, so "+25" and " 25" both read as
    // 0. A value beyond long long gives result_out_of_range and also reads as 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return 0;
    }
    return value;
}

} // namespace

std::optional<TRgb> StateTextColour(std::string_view state) {
    // Later rules win: the "Ошибка" rule covers every fault text.
    std::optional<TRgb> colour;
    if (state == "Включён") {
        colour = Green;
    }
    if (state == "Выключен") {
        colour = Olive;
    }
    if (state == "Нет связи") {
        colour = Red;
    }
    if (state.find("Ошибка") != std::string_view::npos) {
        colour = Red;
    }
    return colour;
}

std::optional<TRgb> EventBackground(std::string_view event) {
    if (event == "Ошибка запроса параметров" ||
        event.find("Ошибка подключения к") != std::string_view::npos ||
        event.find("Потеря связи с") != std::string_view::npos || event.starts_with("Нет звука:")) {
        return Red;
    }
    return std::nullopt;
}

std::optional<TRgb> SensorTextColour(std::string_view sensor, std::string_view limit) {
    // Example: sensor "31" against limit "30" is red. Sensor "31.5" is not a whole integer, so it
    // reads as 0 and is never red against a limit of 0 or more.
    if (IntegerOrZero(sensor) > IntegerOrZero(limit)) {
        return Red;
    }
    return std::nullopt;
}

TCellColours JournalCellColours(int column, std::string_view text, std::string_view limit) {
    if (column == JournalEventColumn) {
        return {std::nullopt, EventBackground(text)};
    }
    // The range is half-open, so the limit column itself falls through to the checks below.
    if (column >= JournalFirstConditionerColumn && column < JournalLimitColumn) {
        return {StateTextColour(text), std::nullopt};
    }
    if (column == JournalSensorColumn) {
        return {SensorTextColour(text, limit), std::nullopt};
    }
    // The limit column and any other column outside the ranges above get no colour.
    return {};
}

} // namespace korvinta
