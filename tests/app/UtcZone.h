#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace korvinta {

// Local time is UTC while it lives, so time stamps read the same on every machine.
class UtcZone {
public:
    UtcZone() {
        if (const char* tz = std::getenv("TZ")) {
            saved_ = tz;
        }
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

private:
    std::optional<std::string> saved_;
};

} // namespace korvinta
