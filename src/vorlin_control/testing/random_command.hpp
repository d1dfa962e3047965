// Random operations for tests, benchmarks and fuzzers: every field of a `Command` filled by the
// description the decoders read, with integers at their edges, numbers of every magnitude and
// texts that are empty, escaped and non-ASCII. Every value is one the request text carries
// exactly: numbers are finite, an optional JSON value is never the JSON null, agent arguments
// hold no line break (those are the encoders' known exceptions, tested on their own).
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "vorlin_control/node_input/node_inputs.hpp"
#include "vorlin_control/session/command.hpp"
#include "vorlin_control/session/op_table.hpp"
#include "vorlin_json/record/kinds.hpp"
#include "vorlin_navigation/phases.hpp"

namespace vorlin_control::testing {

namespace record = vorlin_json::record;
using vorlin_navigation::phases::PhaseSet;

class RandomCommands {
public:
    // How optional values are chosen.
    enum class Optionals : std::uint8_t { random, all_absent, all_present };

    explicit RandomCommands(std::uint64_t seed, Optionals optionals = Optionals::random)
        : rng_(seed), optionals_(optionals) {}

    session::Command make(session::Op op) {
        session::Command command(op);
        fill_fields(session::op_type(op), command.fields(), 0);
        return command;
    }

    // Lists get at most this many elements (at the top; fewer deeper down).
    std::size_t max_list = 3;

    std::string text() {
        static constexpr std::string_view samples[] = {
            "", "a", "a\"b\\c\td\x01/\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "line\nbreak\r", "\x7F\x1B",
            "\xF0\x9F\x98\x80 smile", "/tmp/copy", "7",
        };
        if (coin(3)) return std::string(samples[below(std::size(samples))]);
        std::string s;
        const std::size_t n = below(12);
        for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(0x20 + below(0x5F));
        return s;
    }

    double number() {
        static constexpr double samples[] = {0.0, -0.0, 1.0, 0.1, 10.0, 1e16, 1.5e16, 1e-6, 2.5e-7, 0.00001,
                                             5e-324, DBL_MAX, -DBL_MAX, 1234567890123456.0, -42.125};
        if (coin(2)) return samples[below(std::size(samples))];
        for (;;) {
            const std::uint64_t bits = rng_();
            double v;
            std::memcpy(&v, &bits, sizeof v);
            if (std::isfinite(v)) return v;
        }
    }

    std::uint64_t integer(std::uint64_t max) {
        switch (below(4)) {
            case 0: return 0;
            case 1: return max;
            case 2: return below(10);
            default: return max == UINT64_MAX ? rng_() : rng_() % (max + 1);
        }
    }

    // A JSON value read from text gives back the same value when written: finite numbers,
    // integers of both signs.
    vorlin_json::value::Value json(int depth) {
        namespace value = vorlin_json::value;
        switch (below(depth > 2 ? 5 : 7)) {
            case 0: return nullptr;
            case 1: return coin(2);
            case 2: return value::Number::from_i64(static_cast<std::int64_t>(rng_()));
            case 3: return number();
            case 4: return text();
            case 5: {
                value::Array a;
                for (std::size_t i = below(4); i > 0; --i) a.push_back(json(depth + 1));
                return a;
            }
            default: {
                value::Object o;
                for (std::size_t i = below(4); i > 0; --i) o.push_back(text(), json(depth + 1));
                return o;
            }
        }
    }

    // A JSON text as agents and charts send it: exactly one value, spacing of its own.
    std::string json_text() {
        static constexpr std::string_view samples[] = {
            "{}", "{\"id\":3}", "{\"b\": 1, \"a\": [1, 2.50]}", " [true,null] ", "\"x\\u0041\"", "-0",
            "{\"name\":\"\xC3\xA9t\xC3\xA9\",\"z\":{\"y\":{}}}",
        };
        return std::string(samples[below(std::size(samples))]);
    }

private:
    bool coin(std::uint64_t n) { return rng_() % n == 0; }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }

    bool present() {
        switch (optionals_) {
            case Optionals::all_absent: return false;
            case Optionals::all_present: return true;
            default: return coin(2);
        }
    }

    void fill_fields(const record::TypeDesc& type, void* out, int depth) {
        for (const record::FieldDesc& f : type.fields) fill_kind(*f.kind, f.at(out), depth + 1);
    }

    void fill_kind(const record::Kind& kind, void* out, int depth) {
        using record::KindTag;
        switch (kind.tag) {
            case KindTag::boolean:
                *static_cast<bool*>(out) = coin(2);
                return;
            case KindTag::string:
            case KindTag::path_text:
                *static_cast<std::string*>(out) = text();
                return;
            case KindTag::unsigned_integer:
                switch (kind.length) {
                    case 1: *static_cast<std::uint8_t*>(out) = static_cast<std::uint8_t>(integer(UINT8_MAX)); return;
                    case 2: *static_cast<std::uint16_t*>(out) = static_cast<std::uint16_t>(integer(UINT16_MAX)); return;
                    case 4: *static_cast<std::uint32_t*>(out) = static_cast<std::uint32_t>(integer(UINT32_MAX)); return;
                    default: *static_cast<std::uint64_t*>(out) = integer(UINT64_MAX); return;
                }
            case KindTag::f64:
                *static_cast<double*>(out) = number();
                return;
            case KindTag::json:
                *static_cast<vorlin_json::value::Value*>(out) = json(depth);
                return;
            case KindTag::optional:
                if (!present()) {
                    kind.access->clear(out);
                    return;
                }
                fill_kind(*kind.inner, kind.access->append(out), depth + 1);
                if (kind.inner->tag == KindTag::json) {
                    // An optional JSON null reads back as absent.
                    auto& v = *static_cast<std::optional<vorlin_json::value::Value>*>(out);
                    if (v->is_null()) *v = true;
                }
                return;
            case KindTag::list: {
                kind.access->clear(out);
                const std::size_t limit = depth > 4 ? 1 : max_list;
                for (std::size_t i = below(limit + 1); i > 0; --i) fill_kind(*kind.inner, kind.access->append(out), depth + 1);
                return;
            }
            case KindTag::fixed:
                for (std::size_t i = 0; i < kind.length; ++i) {
                    fill_kind(*kind.inner, static_cast<char*>(out) + i * kind.element_size, depth + 1);
                }
                return;
            case KindTag::map:
                kind.access->clear(out);
                for (std::size_t i = below(4); i > 0; --i) {
                    fill_kind(*kind.inner, kind.access->append_keyed(out, text()), depth + 1);
                }
                kind.access->settle(out);
                return;
            case KindTag::named:
                fill_type(kind.type(), out, depth);
                return;
            case KindTag::custom:
                if (kind.write == &record::detail::write_unsigned) {
                    *static_cast<std::uint64_t*>(out) = integer(UINT64_MAX);
                } else {
                    *static_cast<std::string*>(out) = json_text();
                }
                return;
        }
    }

    void fill_type(const record::TypeDesc& type, void* out, int depth) {
        switch (type.shape) {
            case record::Shape::record:
                fill_fields(type, out, depth);
                return;
            case record::Shape::words:
                *static_cast<std::uint8_t*>(out) = static_cast<std::uint8_t>(below(type.words.size()));
                return;
            case record::Shape::untagged: {
                const std::size_t i = below(type.alternatives.size());
                fill_kind(*type.alternatives[i].kind, type.select(out, i), depth + 1);
                return;
            }
            case record::Shape::custom:
                if (&type == &describe(std::type_identity<node_input::ParentReference>{})) {
                    auto& parent = *static_cast<node_input::ParentReference*>(out);
                    switch (below(3)) {
                        case 0: parent = node_input::ParentReference::root(); break;
                        case 1: parent = node_input::ParentReference::existing(integer(UINT64_MAX)); break;
                        default: parent = node_input::ParentReference::inserted(integer(UINT64_MAX)); break;
                    }
                } else if (&type == &describe(std::type_identity<PhaseSet>{})) {
                    auto& set = *static_cast<PhaseSet*>(out);
                    set = coin(2) ? PhaseSet::unknown()
                                  : PhaseSet::known(static_cast<std::uint8_t>(integer(UINT8_MAX)), integer(UINT64_MAX));
                }
                return;
            case record::Shape::pending:
                return;
        }
    }

    std::mt19937_64 rng_;
    Optionals optionals_;
};

}  // namespace vorlin_control::testing
