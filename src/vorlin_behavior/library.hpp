// The behaviour library a document owns: its features (chart, binding, design axes), their stored
// form, lookups by name and by component, and the resolution of the parts a binding names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_behavior/binding.hpp"
#include "vorlin_behavior/chart.hpp"
#include "vorlin_behavior/design.hpp"
#include "vorlin_behavior/error.hpp"
#include "vorlin_behavior/json.hpp"

namespace vorlin_behavior::library {

// The largest stored library that is read.
inline constexpr std::size_t max_stored_bytes = 16 * 1024 * 1024;
// The copies that resolving parts makes hold at most this many bytes of features in all, counted
// in their stored form: a binding may name one feature any number of times, and every name is a
// copy.
inline constexpr std::size_t max_part_bytes = max_stored_bytes;
// The stored version this build writes and reads.
inline constexpr std::uint32_t stored_version = 1;

struct Feature {
    chart::Chart chart;  // the feature's name is the chart's id
    std::vector<design::DesignAxis> design_axes;
    // Derived by Library::resolve, never stored: (part key, copy of the feature that plays it). The
    // copies carry no parts of their own, so features naming each other cannot nest copies.
    std::vector<std::pair<std::string, Feature>> parts;
    std::optional<binding::StateBinding> binding;

    const std::string& name() const { return chart.id; }

    // A value that is not an object with a "chart" member is read as a bare chart.
    static Result<Feature> from_json(const json::Json& value);
    json::Json to_json() const;

    friend bool operator==(const Feature&, const Feature&) = default;
};

// Owned by its document's model; not synchronised: one thread at a time.
class Library {
public:
    std::vector<Feature> features;

    static Result<Library> decode(std::string_view bytes);
    std::string encode() const;
    json::Json to_json() const;
    // The version the bytes declare when it is newer than this build's (a whole number above 1 that
    // fits 32 bits); nothing otherwise.
    static std::optional<std::uint32_t> newer_version(std::string_view bytes);

    // Replaces the feature of the same name in place (keeping its binding and design axes when the
    // new one has none) and answers true, or appends and answers false. Resolves parts; when that
    // fails, the library stays as it was and the error is returned.
    Result<bool> put(Feature feature);
    // Exact name first, then ignoring ASCII case.
    const Feature* feature(std::string_view name) const;
    Feature* feature_mut(std::string_view name);
    // Features whose binding's component equals the trimmed name ignoring ASCII case, in order.
    std::vector<const Feature*> bound_to(std::string_view component) const;
    // Copies into every feature the features its binding names as parts. Fails, changing no
    // parts, when the copies would pass max_part_bytes; a library in that state does not load
    // again, so a caller that edited features through feature_mut should undo the edit.
    Result<void> resolve();

    friend bool operator==(const Library&, const Library&) = default;
};

}  // namespace vorlin_behavior::library
