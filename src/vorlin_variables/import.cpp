// Token import: reading groups and tokens, typing them (also through references), writing variables
// and aliases with linear-time checks, and reading style groups.
#include "vorlin_variables/import.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <span>
#include <unordered_map>

#include <fmt/core.h>

#include "vorlin_foundation/hash.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_variables/codec.hpp"
#include "vorlin_variables/json.hpp"
#include "vorlin_variables/resolve.hpp"
#include "vorlin_variables/tokens.hpp"

namespace vorlin_variables::import {

namespace utf8 = vorlin_foundation::utf8;
using error::VariableError;
using error::VariableErrorKind;
using model::Alias;
using model::EffectStyle;
using model::Id;
using model::LetterSpacing;
using model::LineHeight;
using model::ModeValue;
using model::PaintStyle;
using model::StyleShadow;
using model::StyleValue;
using model::TextStyle;
using model::Value;
using model::ValueType;

std::string ImportError::to_string() const {
    if (const auto* store_error = std::get_if<VariableError>(&detail_)) return store_error->to_string();
    return std::get<std::string>(detail_);
}

namespace {

// color-mix may nest through the colour resolver this deep; deeper text gives no colour.
constexpr int max_color_nesting = 128;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal number: optional sign, digits with an optional fraction (or a fraction alone),
// optional exponent.
std::optional<double> read_number(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t start = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        if (i == start) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::uint32_t channel_byte(double unit) {
    return static_cast<std::uint32_t>(std::min(std::round(std::clamp(unit, 0.0, 1.0) * 255.0), 255.0));
}

// Pixels from a number and a unit: none, "px", "rem" or "em".
std::optional<double> with_unit(double number, std::string_view unit) {
    if (unit.empty() || unit == "px") return number;
    if (unit == "rem" || unit == "em") return number * 16.0;
    return std::nullopt;
}

// The extension member `name`: under "$extensions", the program's own key first, then the older ones.
const Json* extension_member(const Json& object, std::string_view name) {
    const Json* extensions = object.member("$extensions");
    if (!extensions || !extensions->if_object()) return nullptr;
    std::array<std::string_view, 3> keys = {tokens::extension_key, tokens::older_extension_keys[0],
                                            tokens::older_extension_keys[1]};
    for (std::string_view key : keys) {
        const Json* data = extensions->member(key);
        if (!data || !data->if_object()) continue;
        if (const Json* found = data->member(name)) return found;
    }
    return nullptr;
}

// "Styles", or "Styles (" and an unsigned 32-bit decimal number (optionally after one "+") and ")".
bool is_styles_group(std::string_view key) {
    if (key == "Styles") return true;
    if (!key.starts_with("Styles (") || !key.ends_with(")")) return false;
    std::string_view number = key.substr(8, key.size() - 9);
    if (number.starts_with('+')) number.remove_prefix(1);
    if (number.empty() || number.size() > 10) return false;
    std::uint64_t value = 0;
    for (char c : number) {
        if (!is_digit(c)) return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value <= 0xFFFFFFFFull;
}

std::string join(const std::vector<std::string>& names, std::size_t from, std::size_t to, char separator) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += separator;
        out += names[i];
    }
    return out;
}

std::optional<Color> resolve_color_at(std::string_view text, int level) {
    if (level > max_color_nesting) return std::nullopt;
    if (auto hex = parse_hex_color(text)) return hex;
    if (auto parsed = css_color::parse(text)) return parsed->rgba;
    auto mixed = css_color::mix(text, [level](std::string_view argument) { return resolve_color_at(argument, level + 1); });
    if (mixed) return mixed->rgba;
    return std::nullopt;
}

}  // namespace

std::optional<Color> parse_hex_color(std::string_view text) {
    const std::string_view t = utf8::trim(text);
    if (t.empty() || t[0] != '#') return std::nullopt;
    if (t.size() != 4 && t.size() != 5 && t.size() != 7 && t.size() != 9) return std::nullopt;
    std::array<std::uint32_t, 4> channel = {0, 0, 0, 255};
    const bool short_form = t.size() <= 5;
    const std::size_t count = short_form ? t.size() - 1 : (t.size() - 1) / 2;
    auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (short_form) {
            const int d = digit(t[1 + i]);
            if (d < 0) return std::nullopt;
            channel[i] = static_cast<std::uint32_t>(d) * 17;
        } else {
            const int high = digit(t[1 + 2 * i]);
            const int low = digit(t[2 + 2 * i]);
            if (high < 0 || low < 0) return std::nullopt;
            channel[i] = static_cast<std::uint32_t>(high * 16 + low);
        }
    }
    return channel[0] | channel[1] << 8 | channel[2] << 16 | channel[3] << 24;
}

std::optional<Color> resolve_token_color(std::string_view text) {
    // Every colour nested in color-mix sits in parentheses one level deeper: text nested deeper than
    // the limit allows cannot give a colour, and is refused without walking it level by level.
    int depth = 0;
    int deepest = 0;
    for (char c : text) {
        if (c == '(') deepest = std::max(deepest, ++depth);
        if (c == ')') --depth;
    }
    if (deepest > max_color_nesting + 1) return std::nullopt;
    return resolve_color_at(text, 0);
}

std::optional<Color> read_color(const Json& value) {
    if (const std::string* text = value.if_string()) return resolve_token_color(*text);
    if (!value.if_object()) return std::nullopt;
    std::uint32_t alpha = 255;
    if (const Json* a = value.member("alpha"); a && a->if_number()) alpha = channel_byte(*a->if_number());
    const Json* components = value.member("components");
    if (components && components->if_array() && components->if_array()->size() == 3) {
        const Json::Array& c = *components->if_array();
        const Json* space = value.member("colorSpace");
        if (!space || !space->if_string() || *space->if_string() == "srgb") {
            std::array<std::uint32_t, 3> bytes{};
            for (std::size_t i = 0; i < 3; ++i) {
                if (!c[i].if_number()) return std::nullopt;
                bytes[i] = channel_byte(*c[i].if_number());
            }
            return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | alpha << 24;
        }
        std::array<double, 3> numbers{};
        for (std::size_t i = 0; i < 3; ++i) {
            if (const double* n = c[i].if_number()) {
                numbers[i] = *n;
            } else if (c[i].if_string() && *c[i].if_string() == "none") {
                numbers[i] = 0.0;
            } else {
                return std::nullopt;
            }
        }
        auto converted = css_color::from_components(*space->if_string(), numbers, alpha / 255.0);
        if (!converted) return std::nullopt;
        return converted->rgba;
    }
    if (const Json* hex = value.member("hex"); hex && hex->if_string()) {
        auto parsed = parse_hex_color(*hex->if_string());
        if (!parsed) return std::nullopt;
        return (*parsed & 0x00FFFFFFu) | alpha << 24;
    }
    return std::nullopt;
}

std::optional<double> read_dimension(const Json& value) {
    if (const double* number = value.if_number()) return *number;
    if (const std::string* text = value.if_string()) {
        const std::string_view t = utf8::trim(*text);
        const std::size_t letter = std::find_if(t.begin(), t.end(), is_ascii_letter) - t.begin();
        auto number = read_number(utf8::trim(t.substr(0, letter)));
        if (!number) return std::nullopt;
        return with_unit(*number, utf8::trim(t.substr(letter)));
    }
    if (value.if_object()) {
        const Json* number = value.member("value");
        if (!number || !number->if_number()) return std::nullopt;
        const Json* unit = value.member("unit");
        const std::string_view unit_text = unit && unit->if_string() ? utf8::trim(*unit->if_string()) : "px";
        return with_unit(*number->if_number(), unit_text);
    }
    return std::nullopt;
}

std::optional<double> read_duration(const Json& value) {
    if (const double* number = value.if_number()) return *number;
    if (const std::string* text = value.if_string()) {
        std::string_view t = utf8::trim(*text);
        double scale = 1.0;
        if (t.ends_with("ms")) {
            while (t.ends_with("ms")) t.remove_suffix(2);
        } else if (t.ends_with("s")) {
            while (t.ends_with("s")) t.remove_suffix(1);
            scale = 1000.0;
        } else {
            return std::nullopt;
        }
        auto number = read_number(utf8::trim(t));
        if (!number) return std::nullopt;
        return *number * scale;
    }
    if (value.if_object()) {
        const Json* number = value.member("value");
        if (number && number->if_number()) return *number->if_number();
    }
    return std::nullopt;
}

std::optional<double> read_font_weight(const Json& value) {
    if (const double* number = value.if_number()) return *number;
    const std::string* text = value.if_string();
    if (!text) return std::nullopt;
    std::string key;
    for (char c : *text) {
        if (c == ' ' || c == '-' || c == '_') continue;
        key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    static const std::pair<std::string_view, double> names[] = {
        {"thin", 100},     {"hairline", 100},  {"extralight", 200}, {"ultralight", 200}, {"light", 300},
        {"normal", 400},   {"regular", 400},   {"book", 400},       {"medium", 500},     {"semibold", 600},
        {"demibold", 600}, {"bold", 700},      {"extrabold", 800},  {"ultrabold", 800},  {"black", 900},
        {"heavy", 900},
    };
    for (const auto& [name, weight] : names) {
        if (key == name) return weight;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> parse_reference(const Json& value) {
    const std::string* text = value.if_string();
    if (!text) return std::nullopt;
    const std::string_view t = utf8::trim(*text);
    if (t.size() < 2 || t.front() != '{' || t.back() != '}') return std::nullopt;
    const std::string_view inner = t.substr(1, t.size() - 2);
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = inner.find('.', start);
        const std::string_view piece = utf8::trim(inner.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (piece.empty()) return std::nullopt;
        names.emplace_back(piece);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return names;
}

std::optional<Id> find_variable(const Variables& store, const std::vector<std::string>& names) {
    for (std::size_t i = names.size() - (names.empty() ? 0 : 1); i >= 1 && names.size() >= 2; --i) {
        if (auto collection = store.collection_named(join(names, 0, i, '.'))) {
            const std::string name = join(names, i, names.size(), '/');
            for (const auto& [id, variable] : store.variables_in(*collection)) {
                if (variable->name == name) return id;
            }
        }
    }
    return std::nullopt;
}

// Hashes of the import's keys: (collection, path) of tokens and (collection id, name) of variables.
struct PairHash {
    std::size_t operator()(const std::pair<std::string, std::string>& key) const {
        vorlin_foundation::hash::Hasher h;
        h.add_bytes(key.first);
        h.add_bytes(key.second);
        return static_cast<std::size_t>(h.finish());
    }
    std::size_t operator()(const std::pair<Id, std::string>& key) const {
        vorlin_foundation::hash::Hasher h;
        h.add_u64(key.first);
        h.add_bytes(key.second);
        return static_cast<std::size_t>(h.finish());
    }
};

// The import's working state. A friend of the store: it checks names and alias cycles through indexes
// of its own and writes through the store's private steps, so that a large file costs linear time.
class Importer {
public:
    Importer(Variables& working, ImportSummary& summary) : store_(working), summary_(summary) {}

    ImportResult<void> run(const Json& root) {
        std::vector<const Json*> style_groups;
        Json::Object top_level;
        for (const auto& [key, group] : *root.if_object()) {
            if (key.starts_with('$') || !group.if_object()) continue;
            if (group.member("$value")) {
                top_level.emplace_back(key, group);
                continue;
            }
            std::vector<std::string> modes;
            const Json* listed = extension_member(group, "modes");
            if (listed && listed->if_array()) {
                for (const Json& name : *listed->if_array()) {
                    if (const std::string* text = name.if_string()) modes.push_back(*text);
                }
                if (modes.empty()) modes.push_back("Default");
            } else if (is_styles_group(key)) {
                style_groups.push_back(&group);
                continue;
            } else {
                modes.push_back("Default");
            }
            if (auto r = ensure_collection(key, modes); !r) return r;
            collect_tokens(group, key, {}, std::nullopt, modes);
        }
        if (!top_level.empty()) {
            top_level_ = Json(std::move(top_level));
            const std::vector<std::string> modes = {"Default"};
            if (auto r = ensure_collection("Tokens", modes); !r) return r;
            collect_tokens(top_level_, "Tokens", {}, std::nullopt, modes);
        }
        index_store();
        type_tokens();
        if (auto r = write_variables(); !r) return r;
        if (auto r = set_aliases(); !r) return r;
        for (const Json* group : style_groups) {
            std::vector<std::string> path;
            if (auto r = import_styles(*group, path); !r) return r;
        }
        return {};
    }

private:
    struct Token {
        std::string collection;
        std::string path;
        // One value per mode of the group's list, pointing into the read tree.
        std::vector<std::pair<std::string, const Json*>> values;
        std::optional<std::string> type;
    };
    using Key = std::pair<std::string, std::string>;

    static ImportError refused(VariableError error) { return ImportError::store(std::move(error)); }

    ImportResult<void> ensure_collection(const std::string& name, const std::vector<std::string>& modes) {
        Id id = 0;
        if (auto existing = store_.collection_named(name)) {
            id = *existing;
        } else {
            auto created = store_.create_collection(name);
            if (!created) return std::unexpected(refused(created.error()));
            id = created->first;
            if (auto r = store_.rename_mode(id, created->second, modes.front()); !r) {
                return std::unexpected(refused(r.error()));
            }
            ++summary_.collections_created;
        }
        // By the group's key: a created collection holds the key's trimmed form.
        ensured_.insert_or_assign(name, id);
        for (const std::string& mode : modes) {
            const auto& present = store_.collection(id)->modes;
            if (std::any_of(present.begin(), present.end(), [&](const model::Mode& m) { return m.name == mode; })) continue;
            auto added = store_.add_mode(id, mode);
            if (!added) return std::unexpected(refused(added.error()));
            ++summary_.modes_added;
        }
        return {};
    }

    void collect_tokens(const Json& object, const std::string& collection, std::vector<std::string> path,
                        std::optional<std::string> inherited, const std::vector<std::string>& modes) {
        if (const Json* type = object.member("$type"); type && type->if_string()) inherited = *type->if_string();
        for (const auto& [key, member] : *object.if_object()) {
            if (key.starts_with('$') || !member.if_object()) continue;
            path.push_back(key);
            if (const Json* value = member.member("$value")) {
                Token token{collection, join(path, 0, path.size(), '/'), {}, inherited};
                if (const Json* type = member.member("$type"); type && type->if_string()) token.type = *type->if_string();
                const Json* per_mode = extension_member(member, "modes");
                if (per_mode && !per_mode->if_object()) per_mode = nullptr;
                for (const std::string& mode : modes) {
                    const Json* in_mode = per_mode ? per_mode->member(mode) : nullptr;
                    token.values.emplace_back(mode, in_mode ? in_mode : value);
                }
                tokens_.push_back(std::move(token));
            } else {
                collect_tokens(member, collection, path, inherited, modes);
            }
            path.pop_back();
        }
    }

    // Collections by name and variables by collection and name, as the store holds them now; the
    // variables written later join the index.
    void index_store() {
        for (const auto& [id, collection] : store_.collections()) collections_.try_emplace(collection.name, id);
        for (const auto& [id, variable] : store_.variables()) {
            variables_.try_emplace({variable.collection, variable.name}, Known{id, variable.type});
        }
    }

    // A variable of the store, as the index knows it.
    struct Known {
        Id id = 0;
        ValueType type = ValueType::Color;
    };

    std::optional<Known> lookup_variable(const std::vector<std::string>& names) const {
        if (names.size() < 2) return std::nullopt;
        for (std::size_t i = names.size() - 1; i >= 1; --i) {
            auto collection = collections_.find(join(names, 0, i, '.'));
            if (collection == collections_.end()) continue;
            auto found = variables_.find({collection->second, join(names, i, names.size(), '/')});
            if (found != variables_.end()) return found->second;
        }
        return std::nullopt;
    }

    static std::optional<ValueType> type_of(std::string_view text) {
        if (text == "color") return ValueType::Color;
        if (text == "number" || text == "dimension" || text == "duration" || text == "fontWeight") return ValueType::Number;
        if (text == "string" || text == "fontFamily") return ValueType::String;
        if (text == "boolean") return ValueType::Boolean;
        return std::nullopt;
    }

    // Explicit types, then rounds of inference through references in which a token is tried again
    // only once a key it looks for has gained a type: the same result as trying every pending token in
    // every round, in linear time.
    void type_tokens() {
        std::vector<std::size_t> pending;
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            const Token& token = tokens_[i];
            if (!token.type) {
                pending.push_back(i);
                continue;
            }
            if (auto type = type_of(*token.type)) {
                types_.insert_or_assign(Key{token.collection, token.path}, *type);
            } else {
                summary_.skipped.push_back(fmt::format("{}/{}: a {} token is not a variable type", token.collection, token.path, *token.type));
            }
        }
        struct Candidate {
            std::vector<Key> keys;           // from the longest collection name down
            std::optional<ValueType> stored;  // the type of the variable the reference names in the store
            bool referring = false;
        };
        std::vector<Candidate> candidates(tokens_.size());
        for (std::size_t i : pending) {
            Candidate& c = candidates[i];
            for (const auto& [mode, value] : tokens_[i].values) {
                auto names = parse_reference(*value);
                if (!names) continue;
                c.referring = names->size() >= 2;
                for (std::size_t k = names->size() - 1; c.referring && k >= 1; --k) {
                    c.keys.emplace_back(join(*names, 0, k, '.'), join(*names, k, names->size(), '/'));
                }
                if (c.referring) {
                    if (auto known = lookup_variable(*names)) c.stored = known->type;
                }
                break;
            }
        }
        auto infer = [&](std::size_t i) -> std::optional<ValueType> {
            const Candidate& c = candidates[i];
            if (!c.referring) return std::nullopt;
            for (std::size_t k = 0; k < c.keys.size(); ++k) {
                if (auto found = types_.find(c.keys[k]); found != types_.end()) return found->second;
                if (c.stored) return c.stored;
            }
            return std::nullopt;
        };
        std::unordered_map<Key, std::vector<std::size_t>, PairHash> waiting;
        std::set<std::size_t> this_round(pending.begin(), pending.end());
        std::set<std::size_t> next_round;
        std::vector<bool> typed(tokens_.size(), false);
        while (!this_round.empty()) {
            while (!this_round.empty()) {
                const std::size_t i = *this_round.begin();
                this_round.erase(this_round.begin());
                if (typed[i]) continue;
                auto type = infer(i);
                if (!type) {
                    for (const Key& key : candidates[i].keys) waiting[key].push_back(i);
                    continue;
                }
                typed[i] = true;
                Key own{tokens_[i].collection, tokens_[i].path};
                types_.insert_or_assign(own, *type);
                if (auto woken = waiting.find(own); woken != waiting.end()) {
                    for (std::size_t w : woken->second) {
                        if (typed[w]) continue;
                        (w > i ? this_round : next_round).insert(w);
                    }
                    waiting.erase(woken);
                }
            }
            std::swap(this_round, next_round);
        }
        for (std::size_t i : pending) {
            if (!typed[i]) summary_.skipped.push_back(fmt::format("{}/{}: no $type", tokens_[i].collection, tokens_[i].path));
        }
    }

    // What one mode of a token writes: a value, or the text of a reference set once all tokens are in.
    using Written = std::variant<Value, std::string>;

    static std::optional<Written> read_value(const Json& value, ValueType type, std::string_view type_text) {
        if (auto names = parse_reference(value)) return Written(join(*names, 0, names->size(), '.'));
        switch (type) {
            case ValueType::Color:
                if (auto color = read_color(value)) return Written(Value::color(*color));
                return std::nullopt;
            case ValueType::Number: {
                auto number = type_text == "duration"     ? read_duration(value)
                              : type_text == "fontWeight" ? read_font_weight(value)
                                                          : read_dimension(value);
                if (number) return Written(Value::number(*number));
                return std::nullopt;
            }
            case ValueType::String:
                if (const std::string* text = value.if_string()) return Written(Value::string(*text));
                if (const Json::Array* items = value.if_array()) {
                    std::string joined;
                    bool first = true;
                    for (const Json& item : *items) {
                        const std::string* text = item.if_string();
                        if (!text) continue;
                        if (!first) joined += ", ";
                        joined += *text;
                        first = false;
                    }
                    return Written(Value::string(std::move(joined)));
                }
                return std::nullopt;
            case ValueType::Boolean:
                if (const bool* flag = value.if_bool()) return Written(Value::boolean(*flag));
                return std::nullopt;
        }
        return std::nullopt;
    }

    ImportResult<void> write_variables() {
        for (const Token& token : tokens_) {
            auto typed = types_.find(Key{token.collection, token.path});
            if (typed == types_.end()) continue;
            const ValueType type = typed->second;
            const std::string type_text = token.type ? *token.type : std::string(model::type_name(type));
            std::vector<std::pair<std::string, Written>> written;
            bool readable = true;
            for (const auto& [mode, value] : token.values) {
                auto read = read_value(*value, type, type_text);
                if (!read) {
                    readable = false;
                    break;
                }
                written.emplace_back(mode, std::move(*read));
            }
            if (!readable) {
                summary_.skipped.push_back(fmt::format("{}/{}: a value is not a {}", token.collection, token.path, model::type_name(type)));
                continue;
            }
            const Id collection = ensured_.at(token.collection);
            const model::Collection& owner = *store_.collection(collection);
            auto existing = variables_.find({collection, token.path});
            std::optional<std::string> created_name;
            if (existing != variables_.end()) {
                if (existing->second.type != type) {
                    summary_.skipped.push_back(fmt::format("{}/{}: exists as a {} variable", token.collection, token.path,
                                                           model::type_name(existing->second.type)));
                    continue;
                }
                ++summary_.variables_updated;
            } else {
                ++summary_.variables_created;
                auto normal = store::validate_name(token.path, true);
                if (!normal) return std::unexpected(refused(normal.error()));
                if (variables_.contains({collection, *normal})) {
                    return std::unexpected(refused(VariableError::duplicate_name(*normal)));
                }
                if (store_.size() >= store::capacity) return std::unexpected(refused(VariableErrorKind::Full));
                created_name = std::move(*normal);
            }
            // Each written value with its mode's id; aliases wait until every variable is in.
            std::vector<std::pair<Id, Value>> literals;
            std::vector<DeferredAlias> token_aliases;
            for (auto& [mode_name, value] : written) {
                auto mode = std::find_if(owner.modes.begin(), owner.modes.end(), [&](const model::Mode& m) { return m.name == mode_name; });
                if (mode == owner.modes.end()) continue;
                if (auto* reference = std::get_if<std::string>(&value)) {
                    token_aliases.push_back({0, type, mode->id, std::move(*reference)});
                    continue;
                }
                auto normal = store::validate_value(std::get<Value>(value));
                if (!normal) return std::unexpected(refused(normal.error()));
                literals.emplace_back(mode->id, std::move(*normal));
            }
            Id id = 0;
            if (!created_name) {
                id = existing->second.id;
                for (auto& [mode, literal] : literals) {
                    if (auto r = put(id, mode, std::move(literal)); !r) return std::unexpected(refused(r.error()));
                }
            } else {
                // Created with its values in place, in one insertion.
                model::Variable created{*created_name, collection, type, {}};
                for (const auto& m : owner.modes) created.values.emplace_hint(created.values.end(), m.id, store::default_value(type));
                for (auto& [mode, literal] : literals) created.values.at(mode) = std::move(literal);
                auto inserted = insert(std::move(created));
                if (!inserted) return std::unexpected(refused(inserted.error()));
                id = *inserted;
                variables_.emplace(std::pair{collection, std::move(*created_name)}, Known{id, type});
            }
            for (auto& alias : token_aliases) {
                alias.variable = id;
                aliases_.push_back(std::move(alias));
            }
        }
        return {};
    }

    // The variables map, written in place: the import forgets which keys it wrote (it writes many),
    // and keeps count of the chunk's size and of entries as the store's operations do.
    store::VariableMap& variables_map() {
        if (!writing_) {
            store_.variables_lineage_.forget();
            writing_ = true;
        }
        return store_.variables_.write();
    }

    store::VariableResult<Id> insert(model::Variable variable) {
        const auto bytes = static_cast<std::int64_t>(codec::record_size(variable));
        if (auto room = store_.check_room(bytes); !room) return error::fail(room.error());
        auto id = store_.take_id();
        if (!id) return id;
        variables_map().emplace_hint(variables_map().end(), *id, std::move(variable));
        store_.note_bytes(bytes);
        return id;
    }

    store::VariableResult<void> put(Id id, Id mode, ModeValue value) {
        ModeValue& slot = variables_map().at(id).values.at(mode);
        const auto bytes = static_cast<std::int64_t>(codec::record_size(value)) - static_cast<std::int64_t>(codec::record_size(slot));
        if (auto room = store_.check_room(bytes); !room) return room;
        slot = std::move(value);
        store_.note_bytes(bytes);
        return {};
    }

    // Alias cycles, when the file may close one: a topological order of the alias graph kept up to
    // date as each alias is set (only the stretch of the order between the two ends of a new alias is
    // searched and reordered), in place of a search from every alias.
    class Order {
    public:
        explicit Order(const store::VariableMap& variables) {
            ids_.reserve(variables.size());
            records_.reserve(variables.size());
            for (const auto& [id, variable] : variables) {
                ids_.push_back(id);
                records_.push_back(&variable);
            }
            const std::size_t n = ids_.size();
            aliased_by_.resize(n);
            for (std::size_t u = 0; u < n; ++u) {
                for (std::size_t v : targets(u)) aliased_by_[v].push_back(u);
            }
            // Reverse post-order of a depth-first walk: every alias goes from earlier to later.
            std::vector<std::size_t> post;
            std::vector<std::uint8_t> state(n, 0);
            std::vector<std::pair<std::size_t, std::vector<std::size_t>>> stack;
            for (std::size_t s = 0; s < n; ++s) {
                if (state[s]) continue;
                state[s] = 1;
                stack.emplace_back(s, targets(s));
                while (!stack.empty()) {
                    auto& [node, next] = stack.back();
                    if (next.empty()) {
                        post.push_back(node);
                        stack.pop_back();
                        continue;
                    }
                    const std::size_t t = next.back();
                    next.pop_back();
                    if (!state[t]) {
                        state[t] = 1;
                        stack.emplace_back(t, targets(t));
                    }
                }
            }
            order_.assign(post.rbegin(), post.rend());
            position_.resize(n);
            for (std::size_t i = 0; i < n; ++i) position_[order_[i]] = i;
        }

        // Whether `from` may alias `to` without closing a cycle; if so the order is updated for it
        // (call before the store holds the alias).
        bool admit(Id from_id, Id to_id) {
            const std::size_t from = index(from_id);
            const std::size_t to = index(to_id);
            if (from == to) return false;
            aliased_by_[to].push_back(from);
            if (position_[from] < position_[to]) return true;
            const std::size_t low = position_[to];
            const std::size_t high = position_[from];
            std::vector<std::size_t> forward;
            std::vector<bool> seen_forward(ids_.size(), false);
            std::vector<std::size_t> stack{to};
            seen_forward[to] = true;
            while (!stack.empty()) {
                const std::size_t w = stack.back();
                stack.pop_back();
                forward.push_back(w);
                for (std::size_t x : targets(w)) {
                    if (x == from) return false;
                    if (!seen_forward[x] && position_[x] < high) {
                        seen_forward[x] = true;
                        stack.push_back(x);
                    }
                }
            }
            std::vector<std::size_t> backward;
            std::vector<bool> seen_backward(ids_.size(), false);
            stack = {from};
            seen_backward[from] = true;
            while (!stack.empty()) {
                const std::size_t w = stack.back();
                stack.pop_back();
                backward.push_back(w);
                for (std::size_t x : aliased_by_[w]) {
                    if (seen_backward[x] || position_[x] <= low || !aliases(x, w)) continue;
                    seen_backward[x] = true;
                    stack.push_back(x);
                }
            }
            auto by_position = [&](std::size_t a, std::size_t b) { return position_[a] < position_[b]; };
            std::sort(forward.begin(), forward.end(), by_position);
            std::sort(backward.begin(), backward.end(), by_position);
            std::vector<std::size_t> slots;
            for (std::size_t w : backward) slots.push_back(position_[w]);
            for (std::size_t w : forward) slots.push_back(position_[w]);
            std::sort(slots.begin(), slots.end());
            std::size_t k = 0;
            for (std::size_t w : backward) order_[position_[w] = slots[k++]] = w;
            for (std::size_t w : forward) order_[position_[w] = slots[k++]] = w;
            return true;
        }

    private:
        std::size_t index(Id id) const { return static_cast<std::size_t>(std::lower_bound(ids_.begin(), ids_.end(), id) - ids_.begin()); }

        std::vector<std::size_t> targets(std::size_t node) const {
            std::vector<std::size_t> out;
            for (const auto& [mode, value] : records_[node]->values) {
                if (const auto* alias = std::get_if<Alias>(&value)) {
                    auto at = std::lower_bound(ids_.begin(), ids_.end(), alias->target);
                    if (at != ids_.end() && *at == alias->target) out.push_back(static_cast<std::size_t>(at - ids_.begin()));
                }
            }
            return out;
        }

        bool aliases(std::size_t from, std::size_t to) const {
            const auto t = targets(from);
            return std::find(t.begin(), t.end(), to) != t.end();
        }

        // The records stay where they are while aliases are set: only values change.
        std::vector<const model::Variable*> records_;
        std::vector<Id> ids_;
        std::vector<std::vector<std::size_t>> aliased_by_;
        std::vector<std::size_t> order_;
        std::vector<std::size_t> position_;
    };

    ImportResult<void> set_aliases() {
        if (aliases_.empty()) return {};
        // Targets first, in order, up to the first that is missing or of another type: that one ends
        // the import unless an earlier alias closes a cycle.
        struct Resolved {
            Id variable;
            Id mode;
            Id target;
            const std::string* text;
        };
        std::vector<Resolved> resolved;
        std::optional<ImportError> stop;
        for (const auto& [variable, own, mode, text] : aliases_) {
            std::vector<std::string> names;
            std::size_t start = 0;
            while (true) {
                const std::size_t dot = text.find('.', start);
                names.push_back(text.substr(start, dot == std::string::npos ? dot : dot - start));
                if (dot == std::string::npos) break;
                start = dot + 1;
            }
            auto target = lookup_variable(names);
            if (!target) {
                stop = ImportError::reference(fmt::format("The reference {{{}}} names no variable", text));
                break;
            }
            if (own != target->type) {
                stop = refused(VariableError::type_mismatch(own, target->type));
                break;
            }
            resolved.push_back({variable, mode, target->id, &text});
        }
        const store::VariableMap& variables = variables_map();
        if (!closes_cycle(variables, resolved)) {
            // No alias of the file, with or without those it replaces, can close a cycle.
            for (const auto& alias : resolved) {
                if (auto r = put(alias.variable, alias.mode, Alias{alias.target}); !r) return std::unexpected(refused(r.error()));
            }
        } else if (only_adds(variables, resolved)) {
            // Each alias only adds to the graph, so the first one that closes a cycle is found by
            // bisection over how many of them are set.
            std::size_t low = 0;  // these many close no cycle
            std::size_t high = resolved.size();  // these many do
            while (high - low > 1) {
                const std::size_t middle = low + (high - low) / 2;
                if (closes_cycle(variables, std::span(resolved).first(middle))) {
                    high = middle;
                } else {
                    low = middle;
                }
            }
            return std::unexpected(ImportError::reference(fmt::format("The reference {{{}}} forms a cycle", *resolved[high - 1].text)));
        } else {
            Order order(variables);
            for (const auto& alias : resolved) {
                if (!order.admit(alias.variable, alias.target)) {
                    return std::unexpected(ImportError::reference(fmt::format("The reference {{{}}} forms a cycle", *alias.text)));
                }
                if (auto r = put(alias.variable, alias.mode, Alias{alias.target}); !r) return std::unexpected(refused(r.error()));
            }
        }
        if (stop) return std::unexpected(std::move(*stop));
        return {};
    }

    // Whether setting the aliases in order only adds to the alias graph: none replaces an alias the
    // store holds, and no mode of a variable is set twice.
    template <class Aliases>
    static bool only_adds(const store::VariableMap& variables, const Aliases& added) {
        std::set<std::pair<Id, Id>> slots;
        for (const auto& alias : added) {
            if (!slots.emplace(alias.variable, alias.mode).second) return false;
            if (std::holds_alternative<Alias>(variables.at(alias.variable).values.at(alias.mode))) return false;
        }
        return true;
    }

    // Whether the aliases the store holds, together with the new ones, contain a cycle: when they do
    // not, no order of setting the new ones can close one. One depth-first walk.
    template <class Aliases>
    static bool closes_cycle(const store::VariableMap& variables, const Aliases& added) {
        std::vector<Id> ids;
        ids.reserve(variables.size());
        for (const auto& [id, variable] : variables) ids.push_back(id);
        auto index = [&](Id id) {
            auto at = std::lower_bound(ids.begin(), ids.end(), id);
            return (at == ids.end() || *at != id) ? ids.size() : static_cast<std::size_t>(at - ids.begin());
        };
        std::vector<std::vector<std::size_t>> edges(ids.size());
        std::size_t i = 0;
        for (const auto& [id, variable] : variables) {
            for (const auto& [mode, value] : variable.values) {
                if (const auto* alias = std::get_if<Alias>(&value)) {
                    if (auto t = index(alias->target); t < ids.size()) edges[i].push_back(t);
                }
            }
            ++i;
        }
        for (const auto& alias : added) edges[index(alias.variable)].push_back(index(alias.target));
        enum : std::uint8_t { unvisited, on_path, done };
        std::vector<std::uint8_t> state(ids.size(), unvisited);
        std::vector<std::pair<std::size_t, std::size_t>> path;
        for (std::size_t s = 0; s < ids.size(); ++s) {
            if (state[s] != unvisited) continue;
            state[s] = on_path;
            path.emplace_back(s, 0);
            while (!path.empty()) {
                auto& [node, next] = path.back();
                if (next == edges[node].size()) {
                    state[node] = done;
                    path.pop_back();
                    continue;
                }
                const std::size_t t = edges[node][next++];
                if (state[t] == on_path) return true;
                if (state[t] == unvisited) {
                    state[t] = on_path;
                    path.emplace_back(t, 0);
                }
            }
        }
        return false;
    }

    ImportResult<void> import_styles(const Json& object, std::vector<std::string>& path) {
        for (const auto& [key, member] : *object.if_object()) {
            if (key.starts_with('$') || !member.if_object()) continue;
            path.push_back(key);
            std::optional<float> layer_blur;
            if (const Json* blur = extension_member(member, "layerBlur")) {
                if (auto radius = read_dimension(*blur)) layer_blur = static_cast<float>(*radius);
            }
            const Json* value = member.member("$value");
            if (!value && !layer_blur) {
                if (auto r = import_styles(member, path); !r) return r;
                path.pop_back();
                continue;
            }
            const std::string name = join(path, 0, path.size(), '/');
            path.pop_back();
            auto style = read_style(member, value, layer_blur);
            if (!style) {
                summary_.skipped.push_back(fmt::format("Styles/{}: not a paint, text or effect style", name));
                continue;
            }
            if (auto existing = store_.style_named(name)) {
                if (auto r = store_.update_style(*existing, std::move(*style)); !r) return std::unexpected(refused(r.error()));
            } else {
                auto created = store_.create_style(name, std::move(*style));
                if (!created) return std::unexpected(refused(created.error()));
            }
            ++summary_.styles;
        }
        return {};
    }

    std::optional<StyleValue> read_style(const Json& token, const Json* value, std::optional<float> layer_blur) const {
        const Json* type = token.member("$type");
        const std::string* kind = type ? type->if_string() : nullptr;
        if (kind && *kind == "typography") return value ? read_text(token, *value) : std::nullopt;
        if (!kind || *kind == "shadow") {
            EffectStyle effect;
            if (value) {
                auto shadow = read_shadow(*value);
                if (!shadow) return std::nullopt;
                effect.shadow = *shadow;
            }
            effect.layer_blur = layer_blur;
            return StyleValue(effect);
        }
        if (*kind == "color") return value ? read_paint(*value) : std::nullopt;
        return std::nullopt;
    }

    static std::optional<StyleValue> read_text(const Json& token, const Json& value) {
        if (!value.if_object()) return std::nullopt;
        const Json* family = value.member("fontFamily");
        std::string font_family;
        if (family && family->if_string()) {
            font_family = *family->if_string();
        } else if (family && family->if_array() && !family->if_array()->empty() && family->if_array()->front().if_string()) {
            font_family = *family->if_array()->front().if_string();
        } else {
            return std::nullopt;
        }
        double weight = 400.0;
        if (const Json* w = value.member("fontWeight")) {
            if (auto read = read_font_weight(*w)) weight = std::round(*read);
        }
        weight = std::clamp(weight, 1.0, 1000.0);
        const Json* size_member = value.member("fontSize");
        auto size = size_member ? read_dimension(*size_member) : std::nullopt;
        if (!size) return std::nullopt;
        LineHeight line_height = LineHeight::automatic();
        const Json* auto_mark = extension_member(token, "lineHeight");
        const bool automatic = auto_mark && auto_mark->if_string() && *auto_mark->if_string() == "auto";
        if (const Json* height = value.member("lineHeight"); height && !automatic) {
            if (const double* ratio = height->if_number()) {
                line_height = LineHeight::percent(*ratio * 100.0);
            } else if (auto pixels = read_dimension(*height)) {
                line_height = LineHeight::pixels(*pixels);
            } else {
                return std::nullopt;
            }
        }
        double spacing = 0.0;
        if (const Json* s = value.member("letterSpacing")) spacing = read_dimension(*s).value_or(0.0);
        return StyleValue(TextStyle{std::move(font_family), static_cast<std::uint16_t>(weight), *size, line_height,
                                    LetterSpacing::pixels(spacing)});
    }

    static std::optional<StyleShadow> read_shadow(const Json& value) {
        const Json* shadow = &value;
        if (const Json::Array* items = value.if_array()) {
            if (items->empty()) return std::nullopt;
            shadow = &items->front();
        }
        StyleShadow out{0, 0, 0, 0, 0x40000000u};
        if (!shadow->if_object()) return out;
        auto length = [&](std::string_view name) {
            const Json* member = shadow->member(name);
            return static_cast<float>(member ? read_dimension(*member).value_or(0.0) : 0.0);
        };
        out.x = length("offsetX");
        out.y = length("offsetY");
        out.blur = length("blur");
        out.spread = length("spread");
        if (const Json* color = shadow->member("color")) out.color = read_color(*color).value_or(0x40000000u);
        return out;
    }

    std::optional<StyleValue> read_paint(const Json& value) const {
        if (auto names = parse_reference(value)) {
            auto variable = lookup_variable(*names);
            if (!variable) return std::nullopt;
            auto color = resolve::resolve_variable(store_, variable->id, {});
            if (!color || !color->if_color()) return std::nullopt;
            return StyleValue(PaintStyle{*color->if_color(), variable->id});
        }
        auto color = read_color(value);
        if (!color) return std::nullopt;
        return StyleValue(PaintStyle{*color, std::nullopt});
    }

    Variables& store_;
    ImportSummary& summary_;
    Json top_level_;
    std::vector<Token> tokens_;
    std::unordered_map<Key, ValueType, PairHash> types_;
    std::unordered_map<std::string, Id> collections_;
    // The collection each group key (and "Tokens") was ensured as.
    std::unordered_map<std::string, Id> ensured_;
    std::unordered_map<std::pair<Id, std::string>, Known, PairHash> variables_;
    struct DeferredAlias {
        Id variable;
        ValueType type;
        Id mode;
        std::string text;
    };
    std::vector<DeferredAlias> aliases_;
    bool writing_ = false;
};

ImportResult<ImportSummary> import(Variables& store, std::string_view text) {
    auto root = json::parse(text);
    if (!root) return std::unexpected(ImportError::not_tokens(std::move(root.error())));
    if (!root->if_object()) return std::unexpected(ImportError::not_tokens("the root is not an object"));
    Variables working = store;
    ImportSummary summary;
    Importer importer(working, summary);
    if (auto r = importer.run(*root); !r) return std::unexpected(std::move(r.error()));
    store = std::move(working);
    return summary;
}

}  // namespace vorlin_variables::import
