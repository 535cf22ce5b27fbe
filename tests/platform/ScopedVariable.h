/*
 * Sets or removes one environment variable for the life of a scope, and restores the previous
 * value or its absence on destruction. Only the name pointer is kept, so that string must outlive
 * the object.
 */
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace korvinta {

// Sets an environment variable (or removes it) for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name)) {
            old_ = old;
        }
        Set(value);
    }
    ~ScopedVariable() { Set(old_ ? old_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const char* value) {
        if (value != nullptr) {
            ::setenv(name_, value, 1);
        } else {
            ::unsetenv(name_);
        }
    }

    const char* name_;
    std::optional<std::string> old_;
};

} // namespace korvinta
