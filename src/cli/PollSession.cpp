#include "cli/PollSession.h"

#include "app/PortAccessHint.h"
#include "app/PortOpenError.h"
#include "app/SRCParams.h"
#include "cli/CycleJson.h"
#include "cli/PollEvent.h"
#include "platform/SerialPortList.h"
#include "platform/Thread.h"

#include <exception>
#include <utility>

namespace korvinta {
namespace {

// The main loop looks at the stop flag at least this often.
constexpr int ServeStepMs = 100;

nlohmann::ordered_json Event(const std::string& text) {
    return PollEvent(text, std::chrono::system_clock::now());
}

} // namespace

PollSession::PollSession(PollOptions options, std::ostream& out)
    : options_(std::move(options)), out_(out) {}

PollSession::~PollSession() = default;

bool PollSession::Connect() {
    // A name that is not there at all would only report a lost connection, over and over.
    if (!SerialPortList()->PortPresent(options_.Port)) {
        nlohmann::ordered_json event = Event("Ошибка подключения к " + options_.Port);
        event["error"] = "Порт " + options_.Port +
                         " не найден: нет ни такого устройства, ни ссылки на устройство или "
                         "псевдотерминал";
        Print(event);
        return false;
    }
    try {
        TConnectionParams connection;
        connection.PortName = options_.Port;
        connection.BaudRate = options_.BaudRate;
        connection.DataBits = options_.DataBits;
        connection.StopBits = options_.StopBits;
        connection.CommunicationMode = options_.CommunicationMode;
        connection.Station = options_.Address;
        connection.ReadFunction = options_.ReadFunction;
        connection.PollPeriod = options_.Period;
        connection.WriteReadDelay = options_.WriteReadDelay;
        thread_ = Create<TModBusThread>(connection, true);
    } catch (const PortOpenError& error) {
        nlohmann::ordered_json event = Event("Ошибка подключения к " + options_.Port);
        event["error"] = error.OSErrorMessage();
        if (PortAccessDenied(error.OSErrorNumber())) {
            event["hint"] = PortAccessHintEnglish(error.OSErrorNumber());
        }
        Print(event);
        return false;
    } catch (const std::exception& error) {
        nlohmann::ordered_json event = Event("Ошибка подключения к " + options_.Port);
        event["error"] = error.what();
        Print(event);
        return false;
    }
    thread_->SetOnData(TSRCParamsEvent::Bind<&PollSession::Data>(this));
    thread_->SetOnPortLost(TNotifyEvent::Bind<&PollSession::PortLost>(this));
    thread_->SetOnPortRestored(TNotifyEvent::Bind<&PollSession::PortRestored>(this));
    thread_->Start();
    for (const RegisterWrite& write : options_.Writes) {
        thread_->PostThreadMessage(TModBusThread::WriteRegisterMessage, write.Register,
                                   write.Value);
    }
    Print(Event("Подключение к " + options_.Port));
    return true;
}

void PollSession::Run(const std::atomic<bool>& stop) {
    while (!finished_ && !stop.load()) {
        CheckSynchronize(ServeStepMs);
    }
}

void PollSession::Disconnect() {
    if (!thread_) {
        return;
    }
    finished_ = true;
    thread_.reset();
    Print(Event("Отключение от " + options_.Port));
}

void PollSession::Data(const TSRCParams& params) {
    if (finished_) {
        return;
    }
    nlohmann::ordered_json event =
        Event(params.State == StateGood ? "Запрос параметров" : "Ошибка запроса параметров");
    event["record"] = CycleJson(params, options_.AlarmMode);
    Print(event);
    ++cycles_;
    if (options_.Cycles != 0 && cycles_ >= options_.Cycles) {
        Finish();
    }
}

void PollSession::PortLost(TObject* /*sender*/) {
    Print(Event("Потеря связи с " + options_.Port));
}

void PollSession::PortRestored(TObject* /*sender*/) {
    Print(Event("Подключение к " + options_.Port));
}

void PollSession::Print(const nlohmann::ordered_json& event) {
    if (outputLost_) {
        return;
    }
    out_ << JsonLine(event) << '\n' << std::flush;
    if (!out_) {
        outputLost_ = true;
        Finish();
    }
}

void PollSession::Finish() {
    finished_ = true;
    if (thread_) {
        thread_->Terminate(); // released by Disconnect, once the hand-over has returned
    }
}

} // namespace korvinta
