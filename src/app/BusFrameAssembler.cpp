/*
 * Groups the port's monitor records into bus monitor lines. Each write becomes a line at once.
 * Reads gather into the pending reply until the framing finds it whole, a read fails or a write
 * arrives. EndReply then judges the bytes by RTU verdict, by MBAP header, or by the port's result
 * alone. reply_ is the only state kept between calls to Add.
 */
#include "app/BusFrameAssembler.h"

#include "modbus/RtuFrame.h"

#include <cstdio>

namespace korvinta {
namespace {

const char* const OkText = "успешно";
const char* const PortErrorText = "ошибка порта";

std::string WriteResultText(TIOResult result) {
    switch (result) {
    case iorOK:
        return OkText;
    case iorTimeOut:
        return "тайм-аут записи";
    default:
        return PortErrorText;
    }
}

// Without a framing that can be checked, only the port's word counts.
std::string ReadResultText(TIOResult result, bool anyBytes) {
    switch (result) {
    case iorOK:
        return OkText;
    case iorTimeOut:
        return anyBytes ? "тайм-аут: неполный ответ" : "тайм-аут: нет ответа";
    default:
        return PortErrorText;
    }
}

std::string RtuReplyText(const TRtuReplyVerdict& verdict) {
    switch (verdict.Kind) {
    case rrOk:
        return OkText;
    case rrNoReply:
        return ReadResultText(iorTimeOut, false);
    case rrIncomplete:
        return ReadResultText(iorTimeOut, true);
    case rrPortError:
        return PortErrorText;
    case rrCrcError:
        return "ошибка CRC";
    // Two hex digits and the terminator fit the buffer; for example, code 2 gives "исключение 02:
    // Недопустимый адрес данных".
    case rrException: {
        char code[8];
        std::snprintf(code, sizeof code, "%02X", verdict.ExceptionCode);
        return std::string("исключение ") + code + ": " +
               ModBusExceptionName(verdict.ExceptionCode);
    }
    }
    return PortErrorText;
}

constexpr std::size_t MbapHeaderSize = 7;
constexpr std::size_t MbapLengthEnd = 6; // the length field counts what follows it

std::size_t MbapAnnounced(const BYTES& bytes) {
    // Bytes 4 and 5 are the big-endian length of what follows byte 5; for example, length 6 means
    // the frame is 12 bytes in all.
    return MbapLengthEnd + ((std::size_t{bytes[4]} << 8) | bytes[5]);
}

std::string MbapReplyText(const BYTES& bytes, TIOResult result, bool& ok) {
    ok = false;
    // A successful read of fewer than six bytes cannot hold the length, so it is reported as a
    // timeout, or as no reply when nothing came.
    if (result != iorOK || bytes.size() < MbapLengthEnd) {
        return ReadResultText(result == iorOK ? iorTimeOut : result, !bytes.empty());
    }
    // Bytes 2 and 3 are the protocol id and must be zero. A frame with no byte after the 7-byte
    // header is refused as well.
    if (bytes[2] != 0 || bytes[3] != 0 || bytes.size() <= MbapHeaderSize) {
        return "неверный заголовок MBAP";
    }
    if (bytes.size() < MbapAnnounced(bytes)) {
        return ReadResultText(iorTimeOut, true);
    }
    const std::uint8_t function = bytes[MbapHeaderSize];
    if ((function & 0x80) != 0 && bytes.size() > MbapHeaderSize + 1) {
        char code[8];
        std::snprintf(code, sizeof code, "%02X", bytes[MbapHeaderSize + 1]);
        return std::string("исключение ") + code + ": " +
               ModBusExceptionName(bytes[MbapHeaderSize + 1]);
    }
    ok = true;
    return OkText;
}

} // namespace

std::vector<TBusMonitorLine> TBusFrameAssembler::Add(const std::vector<TIOMonitorRecord>& records) {
    std::vector<TBusMonitorLine> lines;
    for (const TIOMonitorRecord& record : records) {
        // The halves in the order the port ran them.
        if (record.Command == iocReadWrite) {
            AddRead(record, lines);
            AddWrite(record, lines);
        } else {
            if (HasWriteHalf(record.Command)) {
                AddWrite(record, lines);
            }
            if (HasReadHalf(record.Command)) {
                AddRead(record, lines);
            }
        }
    }
    return lines;
}

void TBusFrameAssembler::AddWrite(const TIOMonitorRecord& record,
                                  std::vector<TBusMonitorLine>& lines) {
    // The pending reply is closed before the write line is added, so the lines keep the order of
    // the bus.
    if (reply_) {
        reply_->Result = iorTimeOut; // its rest never came
        EndReply(lines);
    }
    lines.push_back({record.Stamp, true, record.Written, WriteResultText(record.WriteResult),
                     record.WriteResult == iorOK, framing_ == bfMbap ? MbapHeaderSize : 0});
}

void TBusFrameAssembler::AddRead(const TIOMonitorRecord& record,
                                 std::vector<TBusMonitorLine>& lines) {
    if (!reply_) {
        // Not emplace(): clang takes the nested type for one without a default constructor.
        reply_ = TReply{};
    }
    reply_->Stamp = record.Stamp;
    reply_->Bytes.insert(reply_->Bytes.end(), record.Received.begin(), record.Received.end());
    reply_->Result = record.ReadResult;
    // With bfOther every read is its own line. A failed read ends the reply at once with whatever
    // bytes it has gathered.
    if (framing_ == bfOther || reply_->Result != iorOK || ReplyWhole()) {
        EndReply(lines);
    }
}

bool TBusFrameAssembler::ReplyWhole() const {
    const BYTES& bytes = reply_->Bytes;
    if (framing_ == bfMbap) {
        // Until six bytes have arrived the length is unknown; for example, the header 00 01 00 00
        // 00 06 needs 12 bytes in all.
        return bytes.size() >= MbapLengthEnd && bytes.size() >= MbapAnnounced(bytes);
    }
    if (bytes.size() < static_cast<std::size_t>(RtuHeaderLength)) {
        return false;
    }
    return bytes.size() >= static_cast<std::size_t>(RtuHeaderLength + RtuBytesStillToRead(bytes));
}

void TBusFrameAssembler::EndReply(std::vector<TBusMonitorLine>& lines) {
    TReply& reply = *reply_;
    bool ok = reply.Result == iorOK;
    std::string result = ReadResultText(reply.Result, !reply.Bytes.empty());
    // The port's own result is the default, which bfOther keeps. RTU and MBAP replace both the
    // text and ok with their own judgement.
    if (framing_ == bfRtu) {
        const TRtuReplyVerdict verdict = RtuReplyVerdict(reply.Bytes, reply.Result);
        ok = verdict.Kind == rrOk;
        result = RtuReplyText(verdict);
    } else if (framing_ == bfMbap) {
        result = MbapReplyText(reply.Bytes, reply.Result, ok);
    }
    const std::size_t header = framing_ == bfMbap ? MbapHeaderSize : 0;
    lines.push_back({reply.Stamp, false, std::move(reply.Bytes), std::move(result), ok, header});
    // The bytes were moved into the line, so the reply is cleared for the next read to start a
    // fresh one.
    reply_.reset();
}

std::string ModBusExceptionName(std::uint8_t code) {
    switch (code) {
    case 0x01:
        return "Недопустимая функция";
    case 0x02:
        return "Недопустимый адрес данных";
    case 0x03:
        return "Недопустимое значение данных";
    case 0x04:
        return "Отказ устройства";
    case 0x05:
        return "Запрос принят, выполняется";
    case 0x06:
        return "Устройство занято";
    case 0x08:
        return "Ошибка чётности памяти";
    case 0x0A:
        return "Шлюз недоступен";
    case 0x0B:
        return "Устройство за шлюзом не ответило";
    default:
        return "Неизвестное исключение";
    }
}

} // namespace korvinta
