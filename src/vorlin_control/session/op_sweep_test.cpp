// A sweep over every operation and field of the table, on every road, with the expected texts
// built here from the message templates and a table of what each kind of value expects. A field
// whose kind has no reader yet joins the value probes when its reader lands; until then only the
// structure around it is checked.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "vorlin_control/path/path_inputs.hpp"
#include "vorlin_control/session/decode.hpp"
#include "vorlin_control/session/op_table.hpp"
#include "vorlin_control/variables/variables_inputs.hpp"
#include "vorlin_json/reader.hpp"

namespace vorlin_control::session {
namespace {

namespace k = vorlin_json::record::kinds;
using vorlin_json::record::FieldDesc;
using vorlin_json::record::Kind;
using vorlin_json::record::KindTag;
using vorlin_json::record::Presence;
using vorlin_json::record::TypeDesc;

// The templates, restated.
std::string quoted_list(const std::vector<std::string>& names) {
    auto q = [](const std::string& n) { return "`" + n + "`"; };
    if (names.size() == 1) return q(names[0]);
    if (names.size() == 2) return q(names[0]) + " or " + q(names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += q(names[i]);
    }
    return out;
}
std::string unknown_field(const std::string& key, const std::vector<std::string>& keys) {
    if (keys.empty()) return "unknown field `" + key + "`, there are no fields";
    return "unknown field `" + key + "`, expected " + quoted_list(keys);
}
std::string missing(std::string_view key) { return "missing field `" + std::string(key) + "`"; }
std::string duplicate(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }
std::string short_body(std::size_t i, std::string_view variant, std::size_t n) {
    return "invalid length " + std::to_string(i) + ", expected struct variant Command::" + std::string(variant) + " with " +
           std::to_string(n) + (n == 1 ? " element" : " elements");
}
std::string long_body(std::size_t m, std::size_t n) {
    return "invalid length " + std::to_string(m) + ", expected " + std::to_string(n) +
           (n == 1 ? " element in sequence" : " elements in sequence");
}

struct Probe {
    std::string json;
    std::string message;  // "" when it decodes
};

// What the Parts say each kind takes: a value it accepts, and values it refuses with their texts.
struct Facts {
    std::string sample;
    std::vector<Probe> probes;
    std::string null_message;  // what null gives where none is not allowed
};

std::string type_error(std::string_view found, std::string_view expected) {
    return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}
std::string value_error(std::string_view found, std::string_view expected) {
    return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

Facts unsigned_facts(std::string_view name, std::string_view max, std::string_view above) {
    Facts f{"1",
            {{std::string(max), ""},
             {"-1", value_error("integer `-1`", name)},
             {"1.0", type_error("floating point `1.0`", name)},
             {"-0", type_error("floating point `-0.0`", name)},
             {"\"1\"", type_error("string \"1\"", name)},
             {"true", type_error("boolean `true`", name)}},
            type_error("null", name)};
    f.probes.push_back({std::string(above), std::string(above).find('e') == std::string::npos &&
                                                    std::string(above) != "18446744073709551616"
                                                ? value_error("integer `" + std::string(above) + "`", name)
                                                : type_error("floating point `1.8446744073709552e+19`", name)});
    return f;
}

const std::map<const Kind*, Facts>& facts() {
    static const std::map<const Kind*, Facts> table = [] {
        std::map<const Kind*, Facts> t;
        t[&k::boolean::kind] = {"true", {{"false", ""}, {"1", type_error("integer `1`", "a boolean")}}, type_error("null", "a boolean")};
        t[&k::string::kind] = {"\"s\"", {{"\"\"", ""}, {"1", type_error("integer `1`", "a string")}}, type_error("null", "a string")};
        t[&k::path_text::kind] = {"\"/p\"", {{"5", type_error("integer `5`", "path string")}}, type_error("null", "path string")};
        t[&k::u8::kind] = unsigned_facts("u8", "255", "256");
        t[&k::u16::kind] = unsigned_facts("u16", "65535", "65536");
        t[&k::u32::kind] = unsigned_facts("u32", "4294967295", "4294967296");
        t[&k::u64::kind] = unsigned_facts("u64", "18446744073709551615", "18446744073709551616");
        t[&k::usize::kind] = unsigned_facts("usize", "18446744073709551615", "18446744073709551616");
        t[&k::f64::kind] = {"1.5",
                            {{"5", ""}, {"-0", ""}, {"\"1\"", type_error("string \"1\"", "f64")}, {"[]", type_error("sequence", "f64")}},
                            type_error("null", "f64")};
        t[&k::json::kind] = {"{\"a\":[1]}", {{"null", ""}, {"\"x\"", ""}}, ""};
        t[&k::pair_f64::kind] = {"[1,2]",
                                 {{"[1]", "invalid length 1, expected an array of length 2"},
                                  {"[1,2,3]", "invalid length 3, expected 2 elements in sequence"},
                                  {"{\"x\":1,\"y\":2}", type_error("map", "an array of length 2")},
                                  {"[\"1\",2]", type_error("string \"1\"", "f64")}},
                                 type_error("null", "an array of length 2")};
        t[&k::usize_pair::kind] = {"[0,1]",
                                   {{"[]", "invalid length 0, expected an array of length 2"},
                                    {"[1,-1]", value_error("integer `-1`", "usize")}},
                                   type_error("null", "an array of length 2")};
        t[&k::sides4::kind] = {"[1,null,2,null]",
                               {{"[1,2,3]", "invalid length 3, expected an array of length 4"},
                                {"[1,2,3,4,5]", "invalid length 5, expected 4 elements in sequence"}},
                               type_error("null", "an array of length 4")};
        t[&k::list<k::quad_f64>::kind] = {"[[0,0,1,1]]",
                                          {{"[]", ""}, {"[[0,0,1]]", "invalid length 3, expected an array of length 4"},
                                           {"{}", type_error("map", "a sequence")}},
                                          type_error("null", "a sequence")};
        t[&k::list<k::u64>::kind] = {"[1,2]", {{"[]", ""}, {"[-1]", value_error("integer `-1`", "u64")}, {"3", type_error("integer `3`", "a sequence")}},
                                     type_error("null", "a sequence")};
        t[&k::list<k::usize>::kind] = {"[1]", {{"[1.5]", type_error("floating point `1.5`", "usize")}}, type_error("null", "a sequence")};
        t[&k::list<k::string>::kind] = {"[\"a\",\"a\"]", {{"[1]", type_error("integer `1`", "a string")}, {"{}", type_error("map", "a sequence")}},
                                        type_error("null", "a sequence")};
        t[&k::text_map::kind] = {"{\"z\":\"1\",\"a\":\"2\"}",
                                 {{"{}", ""}, {"{\"a\":1}", type_error("integer `1`", "a string")}, {"[]", type_error("sequence", "a map")}},
                                 type_error("null", "a map")};
        t[&k::value_map::kind] = {"{\"a\":null}", {{"[]", type_error("sequence", "a map")}}, type_error("null", "a map")};
        const std::string no_reference = "data did not match any variant of untagged enum Reference";
        t[&k::rec<variables::Reference>::kind] = {"\"name\"",
                                                  {{"7", ""}, {"-1", no_reference}, {"7.0", no_reference}, {"true", no_reference}, {"[1]", no_reference}},
                                                  no_reference};
        t[&k::rec<path::PathInput>::kind] = {"{\"points\":[[[0,0]]]}",
                                             {{"[[]]", ""}, {"5", type_error("integer `5`", "struct PathInput")}, {"{}", missing("points")}},
                                             type_error("null", "struct PathInput")};
        return t;
    }();
    return table;
}

// The facts of a field's kind; an optional kind takes null as none.
struct FieldFacts {
    const Facts* facts = nullptr;  // none: its reader is not built yet
    bool optional = false;
};

FieldFacts facts_of(const FieldDesc& f) {
    const Kind* kind = f.kind;
    const bool optional = kind->tag == KindTag::optional;
    if (optional) kind = kind->inner;
    auto it = facts().find(kind);
    return {it == facts().end() ? nullptr : &it->second, optional};
}

// A value the field takes, if one is known.
std::optional<std::string> sample(const FieldDesc& f) {
    FieldFacts ff = facts_of(f);
    if (ff.facts) return ff.facts->sample;
    if (ff.optional) return std::string("null");
    return std::nullopt;
}

bool needs_element(const FieldDesc& f) { return f.presence != Presence::defaulted; }

struct Outcome {
    std::string text;
    std::string value;
    std::optional<Command> command;
};

// One request on the text road and the value road; both must agree.
Outcome run(const std::string& text) {
    Outcome out;
    Decoded<Command> t = decode_command_text(text);
    out.text = t ? "" : t.error().to_string();
    auto parsed = vorlin_json::reader::parse(text);
    EXPECT_TRUE(parsed) << text;
    Decoded<Command> v = decode_command(std::move(*parsed));
    out.value = v ? "" : v.error().to_string();
    if (t && v) {
        EXPECT_TRUE(*t == *v) << text;
        out.command = std::move(*t);
    }
    return out;
}

void expect(const std::string& text, const std::string& message) {
    SCOPED_TRACE(text);
    Outcome o = run(text);
    EXPECT_EQ(o.text, message);
    EXPECT_EQ(o.value, message);
}

std::string json_text(std::string_view s) { return "\"" + std::string(s) + "\""; }

struct Op_ {
    Op op;
    std::string name;
    const TypeDesc* type;
};

std::vector<Op_> all_ops() {
    std::vector<Op_> out;
    for (std::size_t p = 0; p < op_count; ++p) {
        const Op op = static_cast<Op>(p);
        out.push_back({op, std::string(op_name(op)), &op_type(op)});
    }
    return out;
}

// The map form with every required field at its sample and the given fields replaced or added.
std::optional<std::string> map_form(const Op_& o, const std::map<std::string, std::string>& overrides,
                                    std::optional<std::string> without = std::nullopt) {
    std::string text = "{\"op\":" + json_text(o.name);
    for (const FieldDesc& f : o.type->fields) {
        const std::string key(f.key);
        if (without == key) continue;
        if (auto it = overrides.find(key); it != overrides.end()) {
            text += "," + json_text(key) + ":" + it->second;
            continue;
        }
        if (f.presence != Presence::required) continue;
        std::optional<std::string> s = sample(f);
        if (!s) return std::nullopt;
        text += "," + json_text(key) + ":" + *s;
    }
    for (const auto& [key, v] : overrides) {
        if (!vorlin_json::record::match_key(*o.type, key)) text += "," + json_text(key) + ":" + v;
    }
    return text + "}";
}

std::vector<std::string> keys_of(const TypeDesc& t) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
        std::vector<std::string> own{std::string(t.fields[i].key)};
        for (const auto& a : t.aliases) {
            if (a.field == i) own.emplace_back(a.key);
        }
        std::sort(own.begin(), own.end());
        keys.insert(keys.end(), own.begin(), own.end());
    }
    return keys;
}

TEST(Sweep, UnknownKeysAndRequiredFields) {
    for (const Op_& o : all_ops()) {
        SCOPED_TRACE(o.name);
        expect("{\"op\":" + json_text(o.name) + ",\"zz\":1}", unknown_field("zz", keys_of(*o.type)));
        expect("{\"zz\":null,\"op\":" + json_text(o.name) + "}", unknown_field("zz", keys_of(*o.type)));
        std::optional<std::string> complete = map_form(o, {});
        if (!complete) continue;  // a required field waits for its reader
        Outcome decoded = run(*complete);
        EXPECT_EQ(decoded.text, "") << *complete;
        for (const FieldDesc& f : o.type->fields) {
            if (f.presence != Presence::required) continue;
            expect(*map_form(o, {}, std::string(f.key)), missing(f.key));
        }
        // A repeated key is refused on the roads that keep repeats, whatever its value; the road
        // that collapses repeats takes the last value in the first place.
        if (o.type->fields.empty()) continue;
        const FieldDesc& first = o.type->fields.front();
        std::optional<std::string> s = sample(first);
        if (!s) continue;
        std::string repeated = *map_form(o, {{std::string(first.key), *s}});
        repeated.insert(repeated.size() - 1, "," + json_text(first.key) + ":" + *s);
        expect(repeated, duplicate(first.key));
        auto collapsed = decode_command(*vorlin_json::reader::parse(repeated), vorlin_json::record::cli_value);
        ASSERT_TRUE(collapsed) << collapsed.error().to_string();
        EXPECT_TRUE(*collapsed == *run(*map_form(o, {{std::string(first.key), *s}})).command);
    }
}

TEST(Sweep, EveryArrayPrefixAndOneElementMore) {
    for (const Op_& o : all_ops()) {
        SCOPED_TRACE(o.name);
        const auto& fields = o.type->fields;
        const std::size_t n = fields.size();
        std::string elements;
        for (std::size_t given = 0; given <= n + 1; ++given) {
            std::string text = "[";
            text += json_text(o.name);
            text += elements;
            text += ']';
            if (given == n + 1) {
                expect(text, long_body(n + 1, n));
                break;
            }
            std::optional<std::size_t> first_needed;
            for (std::size_t j = given; j < n && !first_needed; ++j) {
                if (needs_element(fields[j])) first_needed = j;
            }
            expect(text, first_needed ? short_body(*first_needed, o.type->name, n) : "");
            // From try to delete no defaulted field stands before a required one, so the short
            // body's number, the missing field's position, is also the count of elements given.
            if (first_needed && o.op >= Op::Try && o.op <= Op::InsertForest) {
                EXPECT_EQ(*first_needed, given);
            }
            const std::optional<std::string> next = given < n ? sample(fields[given]) : std::string("1");
            if (!next) break;  // the next element waits for its reader
            elements += "," + *next;
        }
    }
}

TEST(Sweep, WrongKindsNullsAndIntegerEdges) {
    for (const Op_& o : all_ops()) {
        SCOPED_TRACE(o.name);
        if (!map_form(o, {})) continue;
        for (const FieldDesc& f : o.type->fields) {
            FieldFacts ff = facts_of(f);
            if (!ff.facts) continue;
            SCOPED_TRACE(f.key);
            const std::string key(f.key);
            for (const Probe& p : ff.facts->probes) {
                const bool accepted_as_none = ff.optional && p.json == "null";
                expect(*map_form(o, {{key, p.json}}), accepted_as_none ? "" : p.message);
            }
            // Null: none for an optional kind; otherwise refused by the kind, also where the field
            // has a default (a JSON value field keeps it as JSON null).
            expect(*map_form(o, {{key, "null"}}), ff.optional ? "" : ff.facts->null_message);
        }
    }
}

TEST(Sweep, DefaultsWhenAbsent) {
    // Absent defaulted fields keep the initial values of their members: the map form with only the
    // required fields equals the array form that stops before the first defaulted field after
    // them, and the operation's own default-constructed fields where every field may be left out.
    for (const Op_& o : all_ops()) {
        SCOPED_TRACE(o.name);
        bool all_defaulted = true;
        for (const FieldDesc& f : o.type->fields) all_defaulted = all_defaulted && f.presence == Presence::defaulted;
        if (!all_defaulted) continue;
        Outcome map_only = run("{\"op\":" + json_text(o.name) + "}");
        Outcome array_only = run("[" + json_text(o.name) + "]");
        ASSERT_TRUE(map_only.command && array_only.command);
        EXPECT_TRUE(*map_only.command == Command(o.op));
        EXPECT_TRUE(*array_only.command == Command(o.op));
    }
}

}  // namespace
}  // namespace vorlin_control::session
