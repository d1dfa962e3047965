// Environment switches: one registry of every switch the libraries read, and the two ways of
// reading one (once per process, or at each use).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorlin_foundation::env {

// How a value turns a switch on.
enum class Sense : std::uint8_t {
    OnUnlessZero,  // on by default; only the exact value "0" turns it off
    AnyValue,      // off by default; any value, even empty or "0", turns it on
    PresentNotZero,  // off by default; any value but exactly "0" (the empty value too) turns it on
};

// When the environment is consulted.
enum class Reading : std::uint8_t {
    OncePerProcess,  // the first read is kept for the life of the process
    EachUse,         // looked up again at every use
};

// One row of the registry. The description is the listing text, character for character.
struct Switch {
    std::string_view name;
    std::string_view description;
    Sense sense;
    Reading reading;

    bool on_by_default() const { return sense == Sense::OnUnlessZero; }
};

// Every registered switch, in registry order (for listings). Rows are added to the table in env.cpp.
std::span<const Switch> switches();

// The row of `name`, or null when it is not registered.
const Switch* find_switch(std::string_view name);

// The raw value of a registered switch (none when unset). read_once keeps the first answer for the
// rest of the process and is safe to call from any thread; read_each_time asks again every time.
// Reading a name that is not registered is a bug of ours and stops the process.
std::optional<std::string> read_once(std::string_view name);
std::optional<std::string> read_each_time(std::string_view name);

// The two readings of a value.
inline bool on_unless_zero(const std::optional<std::string>& value) { return !value || *value != "0"; }
inline bool set_to_anything(const std::optional<std::string>& value) { return value.has_value(); }
inline bool set_but_not_zero(const std::optional<std::string>& value) { return value && *value != "0"; }

// Whether a registered switch is on, read and interpreted as its row says.
bool enabled(std::string_view name);

// Where values come from; the process environment unless replaced (tests put their own here).
// Set it before the switches of interest are first read: values already read once stay.
using Lookup = std::optional<std::string> (*)(std::string_view name);
void set_lookup(Lookup lookup);  // null restores the process environment

}  // namespace vorlin_foundation::env
