/*
 * Turns a failed read into the Russian texts the interface shows and the short keys korvinta-poll
 * writes. FailureCauseText picks one phrase per cause, adding the exception code in two hex digits
 * with its name, or the system's reason for a port error. CycleFailureText appends the register,
 * and CycleFailureNote puts a prefix before that. FailureCauseKey maps the same causes to fixed
 * ASCII keys.
 */
#include "app/CycleFailure.h"

#include <array>
#include <cstdio>

namespace korvinta {

std::string ModbusExceptionName(std::uint8_t code) {
    // Indexed by the code itself; slots 0 and 9 are empty, so codes 0 and 9 and any code from 12
    // up have no name.
    static const std::array<const char*, 12> names = {"",
                                                      "Недопустимая функция",
                                                      "Недопустимый адрес данных",
                                                      "Недопустимое значение данных",
                                                      "Отказ ведомого устройства",
                                                      "Запрос принят, выполняется",
                                                      "Ведомое устройство занято",
                                                      "Запрос не может быть выполнен",
                                                      "Ошибка чётности памяти",
                                                      "",
                                                      "Шлюз недоступен",
                                                      "Устройство за шлюзом не ответило"};
    return code < names.size() ? names[code] : "";
}

std::string FailureCauseText(const TIOFailure& failure) {
    switch (failure.Cause) {
    case fcNone:
        return {};
    case fcNoReply:
        return "нет ответа";
    case fcCutShort:
        return "ответ оборван";
    case fcCrcError:
        return "ошибка CRC";
    case fcBadReply:
        return "неверный ответ";
    case fcException: {
        char code[8];
        // Code 2 gives "исключение 02 «Недопустимый адрес данных»"; a code with no name keeps only
        // the hex digits.
        std::snprintf(code, sizeof code, "%02X", failure.ExceptionCode);
        const std::string name = ModbusExceptionName(failure.ExceptionCode);
        return "исключение " + std::string(code) + (name.empty() ? "" : " «" + name + "»");
    }
    case fcPortError:
        return failure.OSErrorMessage.empty() ? "ошибка порта"
                                              : "ошибка порта: " + failure.OSErrorMessage;
    case fcDriverError:
        // Driver errors and any value outside the listed causes leave the switch and get the
        // driver text below.
        break;
    }
    return "ошибка драйвера";
}

std::string CycleFailureText(const TCycleFailure& failure) {
    return FailureCauseText(failure.Failure) + ", регистр " + std::to_string(failure.Register);
}

std::string CycleFailureNote(const TCycleFailure& failure) {
    return "сбой: " + CycleFailureText(failure);
}

const char* FailureCauseKey(TIOFailureCause cause) {
    switch (cause) {
    case fcNone:
        return "none";
    case fcNoReply:
        return "timeout";
    case fcCutShort:
        return "cut_short";
    case fcCrcError:
        return "crc";
    case fcBadReply:
        return "bad_reply";
    case fcException:
        return "exception";
    case fcPortError:
        return "port";
    case fcDriverError:
        // As in FailureCauseText, driver errors and unlisted values fall through to "driver".
        break;
    }
    return "driver";
}

} // namespace korvinta
