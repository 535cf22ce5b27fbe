#pragma once

// Every field of the polling cycle's record, written once, in the record's order: the name
// korvinta-poll writes it under (and tests report it by), how to read it, and, for the fields
// history keeps, the journal store's column and the field of TStoredCycle. The JSON writer, the
// store and the tests go through these tables, and the checks at the end stop the build when a
// record gains a field the tables do not have.

#include "app/Conditioner.h"
#include "app/RegisterMap.h"
#include "app/SRCParams.h"
#include "app/StoredCycle.h"
#include "platform/AggregateArity.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace korvinta {

// A field of TSRCParams. Every field fits std::int64_t.
struct TRecordField {
    std::string_view Name;
    std::int64_t (*Value)(const TSRCParams&) = nullptr;
    // Empty, and no TStoredCycle field, when history does not keep the field. A new column needs
    // a new layout of the store and its migration (JournalDatabase.cpp).
    std::string_view Column;
    std::int64_t (*StoredValue)(const TStoredCycle&) = nullptr;
    void (*Keep)(TStoredCycle&, std::int64_t) = nullptr;

    constexpr bool Kept() const { return !Column.empty(); }
};

// A field of TConditioner, the same for each of the nine air conditioners.
struct TConditionerField {
    std::string_view Name;
    std::int64_t (*Value)(const TConditioner&) = nullptr;
    // For a field history keeps, the column of air conditioner n is the prefix and n (1..9).
    std::string_view ColumnPrefix;
    std::int64_t (*StoredValue)(const TStoredCycle&, int n) = nullptr;
    void (*Keep)(TStoredCycle&, int n, std::int64_t) = nullptr;

    constexpr bool Kept() const { return !ColumnPrefix.empty(); }
};

namespace detail {

template <class Member> struct TMemberType;
template <class Value, class Owner> struct TMemberType<Value Owner::*> { using Type = Value; };
template <auto Member> using MemberType = typename TMemberType<decltype(Member)>::Type;

template <auto Member, class Owner> constexpr std::int64_t Read(const Owner& owner) {
    return owner.*Member;
}
template <auto Member> constexpr void Write(TStoredCycle& cycle, std::int64_t value) {
    cycle.*Member = static_cast<MemberType<Member>>(value);
}
template <auto Units> constexpr std::int64_t ReadUnit(const TStoredCycle& cycle, int n) {
    return (cycle.*Units).at(static_cast<std::size_t>(n - 1));
}
template <auto Units> constexpr void WriteUnit(TStoredCycle& cycle, int n, std::int64_t value) {
    (cycle.*Units).at(static_cast<std::size_t>(n - 1)) =
        static_cast<typename MemberType<Units>::value_type>(value);
}

template <auto Member> constexpr TRecordField Field(std::string_view name) {
    return {name, &Read<Member, TSRCParams>, {}, nullptr, nullptr};
}
// History keeps the field as it is, in a field of TStoredCycle of the same type.
template <auto Member, auto Stored>
constexpr TRecordField KeptField(std::string_view name, std::string_view column) {
    static_assert(std::is_same_v<MemberType<Member>, MemberType<Stored>>);
    return {name, &Read<Member, TSRCParams>, column, &Read<Stored, TStoredCycle>, &Write<Stored>};
}
template <auto Member> constexpr TConditionerField UnitField(std::string_view name) {
    return {name, &Read<Member, TConditioner>, {}, nullptr, nullptr};
}
template <auto Member, auto Units>
constexpr TConditionerField KeptUnitField(std::string_view name, std::string_view columnPrefix) {
    static_assert(std::is_same_v<MemberType<Member>, typename MemberType<Units>::value_type>);
    static_assert(std::tuple_size_v<MemberType<Units>> == MaxConditioners);
    return {name, &Read<Member, TConditioner>, columnPrefix, &ReadUnit<Units>, &WriteUnit<Units>};
}

// The entries of `Fields` that history keeps, in their order.
template <const auto& Fields> constexpr auto KeptOnly() {
    constexpr auto count = static_cast<std::size_t>(std::count_if(
        Fields.begin(), Fields.end(), [](const auto& field) { return field.Kept(); }));
    std::array<typename std::remove_cvref_t<decltype(Fields)>::value_type, count> kept{};
    std::copy_if(Fields.begin(), Fields.end(), kept.begin(),
                 [](const auto& field) { return field.Kept(); });
    return kept;
}

} // namespace detail

// In the record's order, which is the order korvinta-poll writes them in.
inline constexpr std::array RecordFields{
    detail::KeptField<&TSRCParams::State, &TStoredCycle::State>("State", "cycle_state"),
    detail::KeptField<&TSRCParams::ConditionerCount, &TStoredCycle::ConditionerCount>(
        "ConditionerCount", "conditioner_count"),
    detail::KeptField<&TSRCParams::LimitTemperature, &TStoredCycle::LimitTemperature>(
        "LimitTemperature", "limit_temperature"),
    detail::Field<&TSRCParams::Register11>("Register11"),
    detail::KeptField<&TSRCParams::SwitchPeriod, &TStoredCycle::SwitchPeriod>("SwitchPeriod",
                                                                              "switch_period"),
    detail::KeptField<&TSRCParams::InternalTemperature, &TStoredCycle::InternalTemperature>(
        "InternalTemperature", "internal_temperature"),
    detail::KeptField<&TSRCParams::ExternalTemperature, &TStoredCycle::ExternalTemperature>(
        "ExternalTemperature", "external_temperature"),
    detail::Field<&TSRCParams::Register43>("Register43"),
    detail::KeptField<&TSRCParams::FirmwareVersion, &TStoredCycle::FirmwareVersion>(
        "FirmwareVersion", "firmware_version"),
    detail::KeptField<&TSRCParams::SensorMode, &TStoredCycle::SensorMode>("SensorMode",
                                                                          "sensor_mode"),
};

inline constexpr std::array ConditionerFields{
    detail::KeptUnitField<&TConditioner::UnitState, &TStoredCycle::UnitStates>("UnitState", "u"),
    detail::UnitField<&TConditioner::Mode>("Mode"),
    detail::UnitField<&TConditioner::FanSpeed>("FanSpeed"),
    detail::UnitField<&TConditioner::SetTemperature>("SetTemperature"),
    detail::UnitField<&TConditioner::ErrorCode>("ErrorCode"),
    detail::UnitField<&TConditioner::UnitAddress>("UnitAddress"),
    detail::UnitField<&TConditioner::ErrorCodeStyle>("ErrorCodeStyle"),
    detail::UnitField<&TConditioner::RunningTime>("RunningTime"),
};

inline constexpr auto KeptRecordFields = detail::KeptOnly<RecordFields>();
inline constexpr auto KeptConditionerFields = detail::KeptOnly<ConditionerFields>();

// TSRCParams::Conditioners is the one field RecordFields leaves to ConditionerFields.
static_assert(RecordFields.size() + 1 == AggregateArity<TSRCParams>,
              "a field of TSRCParams is missing from RecordFields");
static_assert(ConditionerFields.size() == AggregateArity<TConditioner>,
              "a field of TConditioner is missing from ConditionerFields");
static_assert(KeptRecordFields.size() + KeptConditionerFields.size() ==
                  AggregateArity<TStoredCycle>,
              "a field of TStoredCycle is filled by no entry of RecordFields or ConditionerFields");

} // namespace korvinta
