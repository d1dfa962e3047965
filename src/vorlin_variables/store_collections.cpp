// Collections and their modes, deleting variables with what referred to them, and lookups by path.
#include <algorithm>
#include <fmt/core.h>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_variables/detail/store_ops.hpp"
#include "vorlin_variables/resolve.hpp"

namespace vorlin_variables::store {

namespace utf8 = vorlin_foundation::utf8;
using model::Alias;
using model::Mode;
using model::PaintStyle;

namespace {

std::int64_t signed_size(std::uint64_t bytes) { return static_cast<std::int64_t>(bytes); }

// Bytes of one mode in a collection record: id and name.
std::int64_t mode_record_size(const std::string& name) { return signed_size(8 + 4 + name.size()); }

}  // namespace

const Collection* Variables::collection(Id id) const {
    auto found = collections().find(id);
    return found == collections().end() ? nullptr : &found->second;
}

std::optional<Id> Variables::collection_named(std::string_view name) const {
    for (const auto& [id, collection] : collections()) {
        if (collection.name == name) return id;
    }
    return std::nullopt;
}

VariableResult<std::pair<Id, Id>> Variables::create_collection(std::string_view name) {
    auto normal = validate_name(name, false);
    if (!normal) return error::fail(std::move(normal.error()));
    if (collection_named(*normal)) return error::fail(VariableError::duplicate_name(*normal));
    Collection created{*normal, {Mode{0, "Mode 1"}}};
    const std::int64_t added = signed_size(codec::record_size(created));
    if (auto room = check_room(added); !room) return error::fail(std::move(room.error()));
    // The collection and its first mode are two entries: both are counted before either id is taken.
    auto id = take_id(2);
    if (!id) return error::fail(std::move(id.error()));
    const Id mode = next_id_++;
    created.modes.front().id = mode;
    collection_mut(*id) = std::move(created);
    note_bytes(added);
    return std::pair{*id, mode};
}

VariableResult<void> Variables::rename_collection(Id id, std::string_view name) {
    auto normal = validate_name(name, false);
    if (!normal) return error::fail(std::move(normal.error()));
    if (auto taken = collection_named(*normal); taken && *taken != id) {
        return error::fail(VariableError::duplicate_name(*normal));
    }
    const Collection* found = collection(id);
    if (!found) return error::fail(VariableError::unknown_collection(id));
    if (found->name == *normal) return {};
    const std::int64_t added = signed_size(normal->size()) - signed_size(found->name.size());
    if (auto room = check_room(added); !room) return room;
    collection_mut(id).name = std::move(*normal);
    note_bytes(added);
    return {};
}

VariableResult<Id> Variables::add_mode(Id id, std::optional<std::string_view> name) {
    const Collection* found = collection(id);
    if (!found) return error::fail(VariableError::unknown_collection(id));
    std::string mode_name;
    if (name) {
        auto normal = validate_name(*name, false);
        if (!normal) return error::fail(std::move(normal.error()));
        mode_name = std::move(*normal);
    } else {
        for (std::size_t n = found->modes.size() + 1;; ++n) {
            mode_name = fmt::format("Mode {}", n);
            if (std::none_of(found->modes.begin(), found->modes.end(),
                             [&](const Mode& m) { return m.name == mode_name; })) {
                break;
            }
        }
    }
    if (std::any_of(found->modes.begin(), found->modes.end(), [&](const Mode& m) { return m.name == mode_name; })) {
        return error::fail(VariableError::duplicate_name(mode_name));
    }
    // Every variable of the collection gains a copy of its first mode's value.
    const Id first = found->modes.front().id;
    std::vector<Id> members;
    std::int64_t added = mode_record_size(mode_name);
    for (const auto& [variable_id, variable] : variables()) {
        if (variable.collection != id) continue;
        members.push_back(variable_id);
        auto value = variable.values.find(first);
        if (value != variable.values.end()) added += signed_size(codec::record_size(value->second));
    }
    if (auto room = check_room(added); !room) return error::fail(std::move(room.error()));
    auto mode = take_id();
    if (!mode) return error::fail(std::move(mode.error()));
    collection_mut(id).modes.push_back(Mode{*mode, std::move(mode_name)});
    if (members.size() > 1) variables_lineage_.forget();
    auto& all = variables_.write();
    for (Id member : members) {
        if (members.size() <= 1) variables_lineage_.touch(member);
        Variable& variable = all.at(member);
        auto value = variable.values.find(first);
        if (value != variable.values.end()) variable.values.emplace(*mode, ModeValue(value->second));
    }
    note_bytes(added);
    return *mode;
}

VariableResult<void> Variables::rename_mode(Id id, Id mode, std::string_view name) {
    auto normal = validate_name(name, false);
    if (!normal) return error::fail(std::move(normal.error()));
    const Collection* found = collection(id);
    if (!found) return error::fail(VariableError::unknown_collection(id));
    const Mode* target = nullptr;
    for (const Mode& m : found->modes) {
        if (m.id != mode && m.name == *normal) return error::fail(VariableError::duplicate_name(*normal));
        if (m.id == mode) target = &m;
    }
    if (!target) return error::fail(VariableError::unknown_mode(mode));
    if (target->name == *normal) return {};
    const std::int64_t added = signed_size(normal->size()) - signed_size(target->name.size());
    if (auto room = check_room(added); !room) return room;
    for (Mode& m : collection_mut(id).modes) {
        if (m.id == mode) m.name = std::move(*normal);
    }
    note_bytes(added);
    return {};
}

VariableResult<void> Variables::delete_mode(Id id, Id mode) {
    const Collection* found = collection(id);
    if (!found) return error::fail(VariableError::unknown_collection(id));
    if (!found->has_mode(mode)) return error::fail(VariableError::unknown_mode(mode));
    if (found->modes.size() == 1) return error::fail(VariableErrorKind::LastMode);
    std::erase_if(collection_mut(id).modes, [&](const Mode& m) { return m.id == mode; });
    std::vector<Id> members;
    for (const auto& [variable_id, variable] : variables()) {
        if (variable.values.contains(mode)) members.push_back(variable_id);
    }
    if (!members.empty()) {
        variables_lineage_.forget();
        auto& all = variables_.write();
        for (Id member : members) all.at(member).values.erase(mode);
    }
    for (auto& [page, bindings] : pages_) {
        if (bindings.moded() == 0) continue;
        std::vector<std::pair<NodeId, NodeBindings>> changed;
        bindings.for_each([&](NodeId node, const NodeBindings& entry) {
            auto choice = entry.modes.find(id);
            if (choice == entry.modes.end() || choice->second != mode) return;
            NodeBindings next = entry;
            next.modes.erase(id);
            changed.emplace_back(node, std::move(next));
        });
        for (auto& [node, next] : changed) bindings.insert(node, std::move(next));
    }
    drop_empty_pages();
    // Only smaller: counted afresh when an operation next adds bytes.
    chunk_bytes_.reset();
    return {};
}

void Variables::delete_variables(std::vector<Id> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.empty()) return;
    auto doomed = [&](Id id) { return std::binary_search(ids.begin(), ids.end(), id); };
    // Frozen values, from the store before any change: each variable's default-mode value.
    std::map<Id, std::optional<Value>> frozen;
    for (Id id : ids) frozen.emplace(id, resolve::resolve_variable(*this, id, {}));

    std::vector<Id> aliasing;
    for (const auto& [id, variable] : variables()) {
        if (doomed(id)) continue;
        for (const auto& [mode, value] : variable.values) {
            const auto* alias = std::get_if<Alias>(&value);
            if (alias && doomed(alias->target)) {
                aliasing.push_back(id);
                break;
            }
        }
    }
    variables_lineage_.forget();
    auto& all = variables_.write();
    for (Id id : aliasing) {
        Variable& variable = all.at(id);
        for (auto& [mode, value] : variable.values) {
            const auto* alias = std::get_if<Alias>(&value);
            if (!alias || !doomed(alias->target)) continue;
            const auto& kept = frozen.at(alias->target);
            value = kept ? *kept : default_value(variable.type);
        }
    }

    std::vector<Id> following;
    for (const auto& [id, style] : styles()) {
        const auto* paint = std::get_if<PaintStyle>(&style.value);
        if (paint && paint->variable && doomed(*paint->variable)) following.push_back(id);
    }
    for (Id id : following) {
        auto& paint = std::get<PaintStyle>(style_mut(id).value);
        const auto& kept = frozen.at(*paint.variable);
        if (kept && kept->if_color()) paint.color = *kept->if_color();
        paint.variable.reset();
    }

    for (auto& [page, bindings] : pages_) {
        std::vector<std::pair<NodeId, NodeBindings>> changed;
        bindings.for_each([&](NodeId node, const NodeBindings& entry) {
            if (std::none_of(entry.fields.begin(), entry.fields.end(), [&](const auto& f) { return doomed(f.second); })) {
                return;
            }
            NodeBindings next = entry;
            std::erase_if(next.fields, [&](const auto& f) { return doomed(f.second); });
            changed.emplace_back(node, std::move(next));
        });
        for (auto& [node, next] : changed) bindings.insert(node, std::move(next));
    }

    for (Id id : ids) all.erase(id);
    chunk_bytes_.reset();
}

VariableResult<void> Variables::delete_collection(Id id) {
    if (!collection(id)) return error::fail(VariableError::unknown_collection(id));
    std::vector<Id> members;
    for (const auto& [variable_id, variable] : variables()) {
        if (variable.collection == id) members.push_back(variable_id);
    }
    Variables next = *this;
    next.delete_variables(std::move(members));
    next.collections_lineage_.touch(id);
    next.collections_.write().erase(id);
    for (auto& [page, bindings] : next.pages_) {
        if (bindings.moded() == 0) continue;
        std::vector<std::pair<NodeId, NodeBindings>> changed;
        bindings.for_each([&](NodeId node, const NodeBindings& entry) {
            if (!entry.modes.contains(id)) return;
            NodeBindings without = entry;
            without.modes.erase(id);
            changed.emplace_back(node, std::move(without));
        });
        for (auto& [node, without] : changed) bindings.insert(node, std::move(without));
    }
    next.drop_empty_pages();
    // Aliases turned into values can make the chunk larger, even past what a reader accepts.
    const std::uint64_t bytes = codec::encoded_size(next);
    if (bytes > codec::max_chunk_bytes) return error::fail(VariableErrorKind::Full);
    next.chunk_bytes_ = bytes;
    *this = std::move(next);
    return {};
}

const Variable* Variables::variable(Id id) const {
    auto found = variables().find(id);
    return found == variables().end() ? nullptr : &found->second;
}

std::vector<std::pair<Id, const Variable*>> Variables::variables_in(Id collection) const {
    std::vector<std::pair<Id, const Variable*>> members;
    for (const auto& [id, variable] : variables()) {
        if (variable.collection == collection) members.emplace_back(id, &variable);
    }
    // Byte order (the string comparison is unsigned), then id: the walk is in id order already.
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.second->name < b.second->name; });
    return members;
}

std::optional<std::string> Variables::variable_path(Id id) const {
    const Variable* found = variable(id);
    if (!found) return std::nullopt;
    const Collection* owner = collection(found->collection);
    if (!owner) return std::nullopt;
    return fmt::format("{}/{}", owner->name, found->name);
}

std::optional<Id> Variables::variable_by_path(std::string_view path) const {
    if (auto slash = path.find('/'); slash != std::string_view::npos) {
        const std::string_view left = utf8::trim(path.substr(0, slash));
        const std::string_view right = utf8::trim(path.substr(slash + 1));
        if (auto owner = collection_named(left)) {
            for (const auto& [id, variable] : variables()) {
                if (variable.collection == *owner && variable.name == right) return id;
            }
        }
    }
    const std::string_view whole = utf8::trim(path);
    for (const auto& [id, variable] : variables()) {
        if (variable.name == whole) return id;
    }
    return std::nullopt;
}

}  // namespace vorlin_variables::store
