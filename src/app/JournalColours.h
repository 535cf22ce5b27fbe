#pragma once

// How the journal list and the air-conditioner table colour their cells. No value means the
// normal colour.

#include "app/Colours.h"
#include "app/JournalEvent.h"

#include <optional>
#include <string_view>

namespace korvinta {

// Text colour of an air conditioner's state text: "Включён" green, "Выключен" olive,
// "Нет связи" and anything with "Ошибка" red.
std::optional<TRgb> StateTextColour(std::string_view state);

// Background of a journal event: red for failed requests, failed connections, lost ports
// and a lost alarm sound.
std::optional<TRgb> EventBackground(TJournalEventKind kind);

// Text colour of the sensor temperature: red when it is above the limit. Both are read as
// integers, a text that is no integer as 0.
std::optional<TRgb> SensorTextColour(std::string_view sensor, std::string_view limit);

struct TCellColours {
    std::optional<TRgb> Text;
    std::optional<TRgb> Background;
};

// The colours of one journal cell: `text` is the cell's own text, `limit` the text of the limit
// cell of the same row (only the sensor column looks at it), `kind` the row's event.
TCellColours JournalCellColours(int column, std::string_view text, std::string_view limit,
                                TJournalEventKind kind);

} // namespace korvinta
