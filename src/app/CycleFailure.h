#pragma once

// The failure of a polling cycle: the first read that failed, its register and why. What the
// journal's tooltip, the link's panel, the store and korvinta-poll's JSON say of a failed cycle.

#include "drivers/IOFailure.h"

#include <cstdint>
#include <string>

namespace korvinta {

struct TCycleFailure {
    std::uint32_t Register = 0;
    TIOFailure Failure;

    bool operator==(const TCycleFailure&) const = default;
};

// The Russian name of a Modbus exception code ("Недопустимый адрес данных" for 2); empty for a
// code the protocol does not name.
std::string ModbusExceptionName(std::uint8_t code);

// "нет ответа", "ответ оборван", "ошибка CRC", "неверный ответ",
// "исключение 02 «Недопустимый адрес данных»", "ошибка порта: <the system's reason>",
// "ошибка драйвера".
std::string FailureCauseText(const TIOFailure& failure);

// "нет ответа, регистр 8".
std::string CycleFailureText(const TCycleFailure& failure);
// "сбой: нет ответа, регистр 8": the link's panel and the tooltip of the journal's event.
std::string CycleFailureNote(const TCycleFailure& failure);

// The cause as korvinta-poll names it: "timeout", "cut_short", "crc", "bad_reply", "exception",
// "port", "driver"; "none" for fcNone.
const char* FailureCauseKey(TIOFailureCause cause);

} // namespace korvinta
