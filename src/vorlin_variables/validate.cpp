// The rules of names, values and style values, and the check of a whole store in its fixed order.
#include <algorithm>
#include <bit>
#include <cmath>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_variables/codec.hpp"
#include "vorlin_variables/store.hpp"

namespace vorlin_variables::store {

namespace utf8 = vorlin_foundation::utf8;
using model::Alias;
using model::EffectStyle;
using model::Field;
using model::ModeValue;
using model::NamedField;
using model::PaintStyle;
using model::StyleKind;
using model::StyleShadow;
using model::StyleSlot;
using model::TextStyle;
using model::ValueType;

namespace {

constexpr std::size_t max_name_characters = 256;
constexpr std::size_t max_string_characters = 10000;
constexpr double max_number = 1000000000.0;
constexpr double max_font_size = 10000.0;
constexpr double max_effect_length = 1000000.0;

bool forbidden_in_name(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == U'.' || c == U'{' || c == U'}';
}

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool same_value(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    if (a.kind() == ValueType::Number) return same_bits(*a.if_number(), *b.if_number());
    return a == b;
}

bool same_shadow(const StyleShadow& a, const StyleShadow& b) {
    return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.blur, b.blur) && same_bits(a.spread, b.spread) &&
           a.color == b.color;
}

// Bit for bit, so that a stored negative zero counts as unnormalised; an auto line height has no value.
bool same_style(const StyleValue& a, const StyleValue& b) {
    if (a.index() != b.index()) return false;
    if (const auto* pa = std::get_if<PaintStyle>(&a)) return *pa == std::get<PaintStyle>(b);
    if (const auto* ta = std::get_if<TextStyle>(&a)) {
        const auto& tb = std::get<TextStyle>(b);
        return ta->font_family == tb.font_family && ta->font_weight == tb.font_weight &&
               same_bits(ta->font_size, tb.font_size) && ta->line_height.kind == tb.line_height.kind &&
               (ta->line_height.is_auto() || same_bits(ta->line_height.value, tb.line_height.value)) &&
               ta->letter_spacing.kind == tb.letter_spacing.kind &&
               same_bits(ta->letter_spacing.value, tb.letter_spacing.value);
    }
    const auto& ea = std::get<EffectStyle>(a);
    const auto& eb = std::get<EffectStyle>(b);
    if (ea.shadow.has_value() != eb.shadow.has_value() || ea.layer_blur.has_value() != eb.layer_blur.has_value()) {
        return false;
    }
    if (ea.shadow && !same_shadow(*ea.shadow, *eb.shadow)) return false;
    return !ea.layer_blur || same_bits(*ea.layer_blur, *eb.layer_blur);
}

bool offset_in_range(float v) { return std::isfinite(v) && std::fabs(v) <= max_effect_length; }
bool length_in_range(float v) { return std::isfinite(v) && v >= 0.0f && v <= max_effect_length; }

// Names already taken, each within a scope (a collection id, or 0 for the store), in one flat
// open-addressing table: no allocation per name, so a store of a million names checks quickly.
class NameSet {
public:
    explicit NameSet(std::size_t expected) {
        std::size_t slots = 16;
        while (slots < expected * 2) slots *= 2;
        slots_.assign(slots, Slot{});
        entries_.reserve(expected);
    }

    // False when the scope already holds the name.
    bool insert(Id scope, std::string_view name) {
        const std::uint64_t hash =
            (std::hash<std::string_view>()(name) ^ (scope * 0x9E3779B97F4A7C15ull)) * 0xD6E8FEB86659FD93ull;
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        std::size_t at = static_cast<std::size_t>(hash) & (slots_.size() - 1);
        while (slots_[at].entry != 0) {
            const Slot& slot = slots_[at];
            if (slot.tag == tag) {
                const auto& [taken_scope, taken] = entries_[slot.entry - 1];
                if (taken_scope == scope && taken == name) return false;
            }
            at = (at + 1) & (slots_.size() - 1);
        }
        if (entries_.size() * 2 >= slots_.size()) {
            grow();
            return insert(scope, name);
        }
        entries_.emplace_back(scope, name);
        slots_[at] = Slot{tag, static_cast<std::uint32_t>(entries_.size())};
        return true;
    }

private:
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t entry = 0;  // 1-based index into entries_; 0 is free
    };

    void grow() {
        std::vector<std::pair<Id, std::string_view>> entries = std::move(entries_);
        slots_.assign(slots_.size() * 2, Slot{});
        entries_.clear();
        entries_.reserve(entries.size() * 2);
        for (const auto& [scope, name] : entries) insert(scope, name);
    }

    std::vector<Slot> slots_;
    std::vector<std::pair<Id, std::string_view>> entries_;
};

// Ids are unique across collections, modes, variables and styles, non-zero and below the counter.
// Duplicates are found up front by sorting, so the walk in check order only remembers the few ids
// that occur twice.
class IdRule {
public:
    explicit IdRule(const Variables& store) : next_id_(store.next_id()) {
        std::vector<Id> ids;
        ids.reserve(store.size());
        for (const auto& [id, collection] : store.collections()) {
            ids.push_back(id);
            for (const auto& mode : collection.modes) ids.push_back(mode.id);
        }
        for (const auto& [id, variable] : store.variables()) ids.push_back(id);
        for (const auto& [id, style] : store.styles()) ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        for (std::size_t i = 1; i < ids.size(); ++i) {
            if (ids[i] == ids[i - 1] && (repeated_.empty() || repeated_.back() != ids[i])) repeated_.push_back(ids[i]);
        }
    }

    VariableResult<void> take(Id id) {
        if (id == 0 || id >= next_id_ || (std::binary_search(repeated_.begin(), repeated_.end(), id) && !seen_.insert(id).second)) {
            return error::fail(VariableError::invalid_value(fmt::format("identity {} is reused or out of range", id)));
        }
        return {};
    }

private:
    Id next_id_;
    std::vector<Id> repeated_;
    std::unordered_set<Id> seen_;
};

// A stored name must be exactly what `validate_name` makes of it.
VariableResult<void> check_stored_name(const std::string& name, bool groups) {
    auto normal = validate_name(name, groups);
    if (!normal) return error::fail(std::move(normal.error()));
    if (*normal != name) return error::fail(VariableError::invalid_name(name));
    return {};
}

// The variables in id order as flat arrays: a whole-store check looks ids up here, with far fewer
// cache misses than in the tree.
class VariableIndex {
public:
    explicit VariableIndex(const VariableMap& variables) {
        ids_.reserve(variables.size());
        records_.reserve(variables.size());
        for (const auto& [id, variable] : variables) {
            ids_.push_back(id);
            records_.push_back(&variable);
        }
    }

    std::size_t size() const { return ids_.size(); }
    // The position of the id, or size() when absent.
    std::size_t find(Id id) const {
        auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
        return (at == ids_.end() || *at != id) ? ids_.size() : static_cast<std::size_t>(at - ids_.begin());
    }
    const Variable& at(std::size_t index) const { return *records_[index]; }
    const Variable* lookup(Id id) const {
        std::size_t index = find(id);
        return index == ids_.size() ? nullptr : records_[index];
    }

private:
    std::vector<Id> ids_;
    std::vector<const Variable*> records_;
};

// True when some alias chain leads back to where it started. One depth-first walk over the alias
// graph, without recursion: linear in variables plus values, whatever the chain lengths.
bool has_alias_cycle(const VariableIndex& index) {
    enum : std::uint8_t { unvisited, on_path, done };
    std::vector<std::uint8_t> state(index.size(), unvisited);
    struct Frame {
        std::size_t index;
        std::map<Id, ModeValue>::const_iterator next;
    };
    std::vector<Frame> path;
    for (std::size_t start = 0; start < index.size(); ++start) {
        if (state[start] != unvisited) continue;
        state[start] = on_path;
        path.push_back({start, index.at(start).values.begin()});
        while (!path.empty()) {
            Frame& frame = path.back();
            if (frame.next == index.at(frame.index).values.end()) {
                state[frame.index] = done;
                path.pop_back();
                continue;
            }
            const ModeValue& value = (frame.next++)->second;
            const auto* alias = std::get_if<Alias>(&value);
            if (!alias) continue;
            std::size_t target = index.find(alias->target);
            if (target == index.size()) continue;
            if (state[target] == on_path) return true;
            if (state[target] == unvisited) {
                state[target] = on_path;
                path.push_back({target, index.at(target).values.begin()});
            }
        }
    }
    return false;
}

// The node entry check over any way of finding variables: the store's tree for one entry, the flat
// index for a whole store.
template <class FindVariable, class HasMode>
VariableResult<void> check_node_entry(const Variables& store, const NodeBindings& bindings, FindVariable&& find_variable,
                                      HasMode&& has_mode) {
    if (bindings.empty()) return error::fail(VariableError::invalid_value("empty node entry"));
    for (const auto& [field, id] : bindings.fields) {
        const Variable* variable = find_variable(id);
        if (!variable) return error::fail(VariableError::unknown_variable(id));
        if (variable->type != field.value_type()) {
            return error::fail(VariableError::type_mismatch(field.value_type(), variable->type));
        }
    }
    for (const auto& [slot, id] : bindings.styles) {
        auto style = store.styles().find(id);
        if (style == store.styles().end()) return error::fail(VariableError::unknown_style(id));
        if (style->second.kind() != model::slot_kind(slot)) {
            return error::fail(VariableError::style_mismatch(slot, style->second.kind()));
        }
        for (const Field driven : fields_driven_by(slot)) {
            if (bindings.fields.contains(driven)) {
                return error::fail(VariableError::invalid_value("a field is driven by both a style and a variable"));
            }
        }
    }
    for (const auto& [collection_id, mode] : bindings.modes) {
        auto collection = store.collections().find(collection_id);
        if (collection == store.collections().end()) return error::fail(VariableError::unknown_collection(collection_id));
        if (!has_mode(*collection, mode)) return error::fail(VariableError::unknown_mode(mode));
    }
    return {};
}

}  // namespace

VariableResult<std::string> validate_name(std::string_view name, bool groups) {
    // A name that is not UTF-8 could never be read back from a saved document.
    if (!utf8::is_valid(name)) return error::fail(VariableError::invalid_name(std::string(name)));
    std::string_view trimmed = utf8::trim(name);
    if (trimmed.empty()) return error::fail(VariableError::invalid_name(std::string()));
    auto refuse = [&] { return error::fail(VariableError::invalid_name(std::string(trimmed))); };
    if (utf8::count_scalars(trimmed) > max_name_characters) return refuse();
    std::size_t at = 0;
    while (at < trimmed.size()) {
        if (forbidden_in_name(*utf8::next_scalar(trimmed, at))) return refuse();
    }
    if (trimmed.front() == '$') return refuse();
    if (trimmed.find('/') == std::string_view::npos) return std::string(trimmed);
    if (!groups) return refuse();
    std::string joined;
    joined.reserve(trimmed.size());
    std::size_t start = 0;
    while (true) {
        std::size_t slash = trimmed.find('/', start);
        std::string_view part = utf8::trim(
            trimmed.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (part.empty()) return refuse();
        if (!joined.empty()) joined += '/';
        joined += part;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return joined;
}

VariableResult<Value> validate_value(const Value& value) {
    if (const double* number = value.if_number()) {
        if (!std::isfinite(*number) || std::fabs(*number) > max_number) {
            return error::fail(VariableError::invalid_value("numbers are finite, at most 1000000000 in magnitude"));
        }
        return Value::number(*number + 0.0);
    }
    if (const std::string* text = value.if_string()) {
        // Text that is not UTF-8 could never be read back from a saved document.
        if (!utf8::is_valid(*text)) return error::fail(VariableError::invalid_value("strings are UTF-8 text"));
        if (utf8::count_scalars(*text) > max_string_characters) {
            return error::fail(VariableError::invalid_value("strings are at most 10000 characters"));
        }
    }
    return value;
}

VariableResult<StyleValue> validate_style_value(const StyleValue& value) {
    if (const auto* text = std::get_if<TextStyle>(&value)) {
        auto family = validate_name(text->font_family, false);
        if (!family) return error::fail(std::move(family.error()));
        if (!std::isfinite(text->font_size) || text->font_size <= 0.0 || text->font_size > max_font_size) {
            return error::fail(VariableError::invalid_value("font sizes are positive, at most 10000"));
        }
        // Saved documents hold weights 1 to 1000 only, and only finite numbers compare and copy
        // faithfully: anything else would be written once and never read back.
        if (text->font_weight < 1 || text->font_weight > 1000) {
            return error::fail(VariableError::invalid_value("font weights are 1 to 1000"));
        }
        if ((!text->line_height.is_auto() && !std::isfinite(text->line_height.value)) ||
            !std::isfinite(text->letter_spacing.value)) {
            return error::fail(VariableError::invalid_value("line heights and letter spacings are finite"));
        }
        TextStyle normal = *text;
        normal.font_family = std::move(*family);
        return StyleValue(std::move(normal));
    }
    if (const auto* effect = std::get_if<EffectStyle>(&value)) {
        EffectStyle normal = *effect;
        auto refuse = [] { return error::fail(VariableError::invalid_value("effect lengths are finite and in range")); };
        if (normal.shadow) {
            StyleShadow& s = *normal.shadow;
            if (!offset_in_range(s.x) || !offset_in_range(s.y) || !length_in_range(s.blur) ||
                !offset_in_range(s.spread)) {
                return refuse();
            }
            s.x += 0.0f;
            s.y += 0.0f;
            s.blur += 0.0f;
            s.spread += 0.0f;
        }
        if (normal.layer_blur) {
            if (!length_in_range(*normal.layer_blur)) return refuse();
            *normal.layer_blur += 0.0f;
        }
        return StyleValue(std::move(normal));
    }
    return value;
}

VariableResult<void> validate_node_entry(const Variables& store, const NodeBindings& bindings) {
    const VariableMap& variables = store.variables();
    return check_node_entry(
        store, bindings,
        [&](Id id) -> const Variable* {
            auto found = variables.find(id);
            return found == variables.end() ? nullptr : &found->second;
        },
        [](const CollectionMap::value_type& collection, Id mode) { return collection.second.has_mode(mode); });
}

VariableResult<void> Variables::validate() const {
    const std::uint64_t entries = size();
    // Beyond the chunk limit a saved document could not be opened again, so such a store is full too.
    if (entries > capacity || codec::encoded_size(*this) > codec::max_chunk_bytes) {
        return error::fail(VariableErrorKind::Full);
    }
    IdRule ids(*this);

    NameSet collection_names(collections().size());
    NameSet mode_names(entries - collections().size() - variables().size() - styles().size());
    for (const auto& [id, collection] : collections()) {
        if (auto r = ids.take(id); !r) return r;
        if (auto r = check_stored_name(collection.name, false); !r) return r;
        if (!collection_names.insert(0, collection.name)) {
            return error::fail(VariableError::invalid_name(collection.name));
        }
        if (collection.modes.empty()) return error::fail(VariableErrorKind::LastMode);
        for (const auto& mode : collection.modes) {
            if (auto r = ids.take(mode.id); !r) return r;
            if (auto r = check_stored_name(mode.name, false); !r) return r;
            if (!mode_names.insert(id, mode.name)) return error::fail(VariableError::invalid_name(mode.name));
        }
    }

    // Mode ids are unique by now: a node's mode belongs to a collection when that collection owns the
    // id. Sorted pairs, so that a collection with many modes costs no scan per bound node.
    std::vector<std::pair<Id, Id>> mode_owners;
    for (const auto& [id, collection] : collections()) {
        for (const auto& mode : collection.modes) mode_owners.emplace_back(mode.id, id);
    }
    std::sort(mode_owners.begin(), mode_owners.end());
    auto has_mode = [&](const CollectionMap::value_type& collection, Id mode) {
        auto at = std::lower_bound(mode_owners.begin(), mode_owners.end(), std::pair<Id, Id>{mode, 0});
        return at != mode_owners.end() && at->first == mode && at->second == collection.first;
    };

    const VariableMap& all = variables();
    NameSet variable_names(all.size());
    for (const auto& [id, variable] : all) {
        if (auto r = ids.take(id); !r) return r;
        auto collection = collections().find(variable.collection);
        if (collection == collections().end()) return error::fail(VariableError::unknown_collection(variable.collection));
        if (auto r = check_stored_name(variable.name, true); !r) return r;
        if (!variable_names.insert(variable.collection, variable.name)) {
            return error::fail(VariableError::invalid_name(variable.name));
        }
        // Mode ids are unique by now, so equal sets means equal sizes and every mode present.
        const auto& modes = collection->second.modes;
        bool one_per_mode = variable.values.size() == modes.size();
        for (std::size_t i = 0; one_per_mode && i < modes.size(); ++i) one_per_mode = variable.values.contains(modes[i].id);
        if (!one_per_mode) {
            return error::fail(VariableError::invalid_value(fmt::format("variable {} needs one value per mode", id)));
        }
        for (const auto& [mode, mode_value] : variable.values) {
            if (const auto* value = std::get_if<Value>(&mode_value)) {
                auto normal = validate_value(*value);
                if (!normal) return error::fail(std::move(normal.error()));
                if (!same_value(*normal, *value)) return error::fail(VariableError::invalid_value("unnormalized number"));
                if (value->kind() != variable.type) {
                    return error::fail(VariableError::type_mismatch(variable.type, value->kind()));
                }
            } else {
                Id target = std::get<Alias>(mode_value).target;
                auto aliased = all.find(target);
                if (aliased == all.end()) return error::fail(VariableError::unknown_variable(target));
                if (aliased->second.type != variable.type) {
                    return error::fail(VariableError::type_mismatch(variable.type, aliased->second.type));
                }
            }
        }
    }

    const VariableIndex index(all);
    if (has_alias_cycle(index)) return error::fail(VariableErrorKind::AliasCycle);

    NameSet style_names(styles().size());
    for (const auto& [id, style] : styles()) {
        if (auto r = ids.take(id); !r) return r;
        if (auto r = check_stored_name(style.name, true); !r) return r;
        if (!style_names.insert(0, style.name)) return error::fail(VariableError::invalid_name(style.name));
        auto normal = validate_style_value(style.value);
        if (!normal) return error::fail(std::move(normal.error()));
        if (!same_style(*normal, style.value)) return error::fail(VariableError::invalid_value("unnormalized style"));
        if (const auto* paint = std::get_if<PaintStyle>(&style.value); paint && paint->variable) {
            const Variable* variable = index.lookup(*paint->variable);
            if (!variable) return error::fail(VariableError::unknown_variable(*paint->variable));
            if (variable->type != ValueType::Color) {
                return error::fail(VariableError::type_mismatch(ValueType::Color, variable->type));
            }
        }
    }

    for (const auto& [page, bindings] : pages_) {
        for (const auto& [key, chunk] : bindings.chunks()) {
            for (const auto& [node, entry] : chunk.get()) {
                auto r = check_node_entry(*this, entry, [&](Id id) { return index.lookup(id); }, has_mode);
                if (!r) return r;
            }
        }
    }
    return {};
}

}  // namespace vorlin_variables::store
