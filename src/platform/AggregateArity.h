#pragma once

// The number of fields of an aggregate, found at compile time by brace-initialising it from ever
// more values that convert to anything. Lets a table of a struct's fields be checked against the
// struct itself, so a field added to the struct and not to its table stops the build.

#include <cstddef>

namespace korvinta {

namespace detail {

// Converts to any field type; only ever named in unevaluated contexts.
struct TAnyField {
    template <class T> constexpr operator T() const noexcept; // NOLINT(google-explicit-constructor)
};

template <class T, class... Fields> constexpr std::size_t AggregateArity() {
    if constexpr (requires { T{Fields{}..., TAnyField{}}; }) {
        return AggregateArity<T, Fields..., TAnyField>();
    } else {
        return sizeof...(Fields);
    }
}

} // namespace detail

// Exact for an aggregate without built-in array fields: every other field (a scalar, a class, an
// array in a class such as std::array) takes one value. A built-in array would count one per
// element.
template <class T> inline constexpr std::size_t AggregateArity = detail::AggregateArity<T>();

} // namespace korvinta
