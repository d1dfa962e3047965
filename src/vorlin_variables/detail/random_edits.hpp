// One random store operation, drawn from every operation that changes a store, with names and ids
// from small pools so that refusals, duplicates and references to deleted entries come up often. For
// the tests and benchmarks.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "vorlin_variables/store.hpp"

namespace vorlin_variables::detail {

class RandomEdits {
public:
    explicit RandomEdits(std::uint64_t seed) : random_(seed) {}

    // Runs one operation on the store; refusals leave it as it was.
    void step(store::Variables& s) {
        using namespace model;
        const Id c = pick_collection(s);
        const Id m = pick_mode(s, c);
        const Id v = pick_variable(s);
        const Id st = pick_style(s);
        const PageId page = below(3) + 1;
        const NodeId node = below(200);
        switch (below(22)) {
            case 0: (void)s.create_collection(name()); break;
            case 1: (void)s.rename_collection(c, name()); break;
            case 2: if (below(4) == 0) (void)s.delete_collection(c); break;
            case 3: (void)s.add_mode(c, below(2) ? std::optional<std::string_view>() : std::optional<std::string_view>(name())); break;
            case 4: (void)s.rename_mode(c, m, name()); break;
            case 5: (void)s.delete_mode(c, m); break;
            case 6:
            case 7: (void)s.create_variable(c, name() + (below(2) ? "/" + name() : ""), static_cast<ValueType>(below(4)), {}); break;
            case 8: (void)s.rename_variable(v, name()); break;
            case 9: if (below(3) == 0) (void)s.delete_variable(v); break;
            case 10: {
                const Variable* target = s.variable(v);
                const Id mode = target ? pick_mode(s, target->collection) : m;
                if (below(2) == 0) {
                    (void)s.set_value(v, mode, Alias{pick_variable(s)});
                } else {
                    (void)s.set_value(v, mode, value(target ? target->type : ValueType::Number));
                }
                break;
            }
            case 11:
            case 12: (void)s.bind(page, node, field(), v); break;
            case 13: (void)s.unbind(page, node, field()); break;
            case 14: (void)s.set_node_mode(page, node, c, below(3) ? std::optional<Id>(m) : std::nullopt); break;
            case 15:
                if (below(2)) {
                    (void)s.copy_node(page, node, below(200));
                } else {
                    (void)s.copy_node_across(page, below(3) + 1, node, below(200));
                }
                break;
            case 16: (void)s.create_style(name(), style_value(s)); break;
            case 17: (void)s.rename_style(st, name()); break;
            case 18: (void)s.update_style(st, style_value(s)); break;
            case 19: if (below(3) == 0) (void)s.delete_style(st); break;
            case 20: (void)s.apply_style(page, node, static_cast<StyleSlot>(below(4)), st); break;
            case 21: (void)s.detach_style(page, node, static_cast<StyleSlot>(below(4))); break;
        }
    }

    std::uint64_t below(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random_); }

private:
    std::string name() {
        static const char* const names[] = {"a", "b", "c", "Theme", "Light", "Dark", " spaced ", "x.y", "Mode 2", "é"};
        return names[below(std::size(names))];
    }

    model::Value value(model::ValueType type) {
        using model::Value;
        switch (below(6) == 0 ? static_cast<model::ValueType>(below(4)) : type) {
            case model::ValueType::Color: return Value::color(static_cast<model::Color>(random_()));
            case model::ValueType::Number: return Value::number(below(8) == 0 ? -0.0 : static_cast<double>(below(2000)) / 8 - 100);
            case model::ValueType::String: return Value::string(name());
            case model::ValueType::Boolean: return Value::boolean(below(2) == 0);
        }
        return Value::boolean(true);
    }

    model::Field field() {
        if (below(5) == 0) {
            return model::Field(model::GradientStop{static_cast<model::PaintList>(below(2)), static_cast<std::uint8_t>(below(3)),
                                                    static_cast<std::uint8_t>(below(3)), static_cast<model::StopPart>(below(2))});
        }
        return static_cast<model::NamedField>(below(model::named_field_count));
    }

    model::StyleValue style_value(const store::Variables& s) {
        using namespace model;
        switch (below(3)) {
            case 0: return PaintStyle{static_cast<Color>(random_()), below(2) ? std::optional<Id>(pick_variable(s)) : std::nullopt};
            case 1:
                return TextStyle{name(), static_cast<std::uint16_t>(below(1001)), static_cast<double>(below(40)),
                                 below(2) ? LineHeight::automatic() : LineHeight::percent(static_cast<double>(below(200))),
                                 LetterSpacing::pixels(static_cast<double>(below(10)) - 5)};
            default:
                return EffectStyle{below(2) ? std::optional<StyleShadow>(StyleShadow{1, 2, static_cast<float>(below(10)) - 2, 0, 0x40000000u})
                                            : std::nullopt,
                                   below(2) ? std::optional<float>(static_cast<float>(below(10))) : std::nullopt};
        }
    }

    // An existing id most of the time, else a small number that may or may not name anything.
    template <class Map>
    model::Id pick(const Map& map) {
        if (map.empty() || below(8) == 0) return below(40);
        auto it = map.begin();
        std::advance(it, static_cast<long>(below(map.size())));
        return it->first;
    }
    model::Id pick_collection(const store::Variables& s) { return pick(s.collections()); }
    model::Id pick_variable(const store::Variables& s) { return pick(s.variables()); }
    model::Id pick_style(const store::Variables& s) { return pick(s.styles()); }
    model::Id pick_mode(const store::Variables& s, model::Id collection) {
        const model::Collection* found = s.collection(collection);
        if (!found || below(8) == 0) return below(40);
        return found->modes[below(found->modes.size())].id;
    }

    std::mt19937_64 random_;
};

}  // namespace vorlin_variables::detail
