/*
 * Recognizes the OS errors of a refused port open and returns a Russian or English hint to join
 * the group dialout. Any other error gives an empty text.
 */
#include "app/PortAccessHint.h"

#include <cerrno>

namespace korvinta {

bool PortAccessDenied(int osErrorNumber) {
    return osErrorNumber == EACCES || osErrorNumber == EPERM;
}

std::string PortAccessHintRussian(int osErrorNumber) {
    if (!PortAccessDenied(osErrorNumber)) {
        return {};
    }
    return "Нет доступа к порту: пользователь должен входить в группу dialout. Выполните "
           "«sudo usermod -aG dialout $USER» и войдите в систему заново.";
}

std::string PortAccessHintEnglish(int osErrorNumber) {
    if (!PortAccessDenied(osErrorNumber)) {
        return {};
    }
    return "No access to the port: the user must be in the group dialout. Run "
           "'sudo usermod -aG dialout $USER' and log in again.";
}

} // namespace korvinta
