#pragma once

#include "drivers/ProtocolTypes.h"
#include "platform/Object.h"

#include <string>
#include <vector>

namespace korvinta {

// Records the events it is bound to, in order, as "<name>:<sender>" entries, so tests can check
// what was raised, how often and in which order.
class TEventLog : public TObject {
public:
    explicit TEventLog(std::string name = "log") : name_(std::move(name)) {}

    void ReadOK(TObject* sender) { Add("ReadOK", sender); }
    void ReadFault(TObject* sender) { Add("ReadFault", sender); }
    void WriteOK(TObject* sender) { Add("WriteOK", sender); }
    void WriteFault(TObject* sender) { Add("WriteFault", sender); }
    void Change(TObject* sender) { Add("Change", sender); }
    void ChangeFirst(TObject* sender) { Add("ChangeFirst", sender); }
    void ChangeLast(TObject* sender) { Add("ChangeLast", sender); }
    void Removal(TObject* sender) { Add("Removal", sender); }
    void Update(TObject* sender) { Add("Update", sender); }
    void AsyncChange(TObject* sender, const TArrayOfDouble& value) {
        Add("Async", sender);
        asyncValues.push_back(value);
    }

    // Entries of one kind.
    int Count(const std::string& what) const {
        int n = 0;
        for (const std::string& e : entries) {
            n += e.rfind(name_ + "." + what, 0) == 0 ? 1 : 0;
        }
        return n;
    }
    void Clear() {
        entries.clear();
        asyncValues.clear();
    }

    std::vector<std::string> entries;
    std::vector<TArrayOfDouble> asyncValues;
    const TObject* lastSender = nullptr;

private:
    void Add(const char* what, TObject* sender) {
        entries.push_back(name_ + "." + what);
        lastSender = sender;
    }

    std::string name_;
};

} // namespace korvinta
