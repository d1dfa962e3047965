// Creating, renaming and deleting variables, and setting a variable's value in one mode.
#include "vorlin_variables/detail/store_ops.hpp"

namespace vorlin_variables::store {

using model::Alias;

namespace {

std::int64_t signed_size(std::uint64_t bytes) { return static_cast<std::int64_t>(bytes); }

}  // namespace

VariableResult<Id> Variables::create_variable(Id collection_id, std::string_view name, ValueType type,
                                              std::optional<Value> value) {
    auto normal = validate_name(name, true);
    if (!normal) return error::fail(std::move(normal.error()));
    const Collection* owner = collection(collection_id);
    if (!owner) return error::fail(VariableError::unknown_collection(collection_id));
    for (const auto& [id, variable] : variables()) {
        if (variable.collection == collection_id && variable.name == *normal) {
            return error::fail(VariableError::duplicate_name(*normal));
        }
    }
    auto literal = validate_value(value ? *value : default_value(type));
    if (!literal) return error::fail(std::move(literal.error()));
    if (literal->kind() != type) return error::fail(VariableError::type_mismatch(type, literal->kind()));
    return add_variable(collection_id, std::move(*normal), type, std::move(*literal));
}

VariableResult<Id> Variables::add_variable(Id collection_id, std::string name, ValueType type, Value value) {
    const Collection* owner = collection(collection_id);
    if (!owner) return error::fail(VariableError::unknown_collection(collection_id));
    Variable created{std::move(name), collection_id, type, {}};
    for (const auto& mode : owner->modes) created.values.emplace(mode.id, value);
    const std::int64_t added = signed_size(codec::record_size(created));
    if (auto room = check_room(added); !room) return error::fail(std::move(room.error()));
    auto id = take_id();
    if (!id) return error::fail(std::move(id.error()));
    variable_mut(*id) = std::move(created);
    note_bytes(added);
    return *id;
}

VariableResult<void> Variables::put_value(Id id, Id mode, ModeValue value) {
    const ModeValue& old = variables().at(id).values.at(mode);
    if (old == value) return {};
    const std::int64_t added = signed_size(codec::record_size(value)) - signed_size(codec::record_size(old));
    if (auto room = check_room(added); !room) return room;
    variable_mut(id).values.at(mode) = std::move(value);
    note_bytes(added);
    return {};
}

VariableResult<void> Variables::rename_variable(Id id, std::string_view name) {
    auto normal = validate_name(name, true);
    if (!normal) return error::fail(std::move(normal.error()));
    const Variable* found = variable(id);
    if (!found) return error::fail(VariableError::unknown_variable(id));
    for (const auto& [other_id, other] : variables()) {
        if (other_id != id && other.collection == found->collection && other.name == *normal) {
            return error::fail(VariableError::duplicate_name(*normal));
        }
    }
    if (found->name == *normal) return {};
    const std::int64_t added = signed_size(normal->size()) - signed_size(found->name.size());
    if (auto room = check_room(added); !room) return room;
    variable_mut(id).name = std::move(*normal);
    note_bytes(added);
    return {};
}

VariableResult<void> Variables::delete_variable(Id id) {
    if (!variable(id)) return error::fail(VariableError::unknown_variable(id));
    Variables next = *this;
    next.delete_variables({id});
    next.drop_empty_pages();
    // Aliases turned into values can make the chunk larger, even past what a reader accepts.
    const std::uint64_t bytes = codec::encoded_size(next);
    if (bytes > codec::max_chunk_bytes) return error::fail(VariableErrorKind::Full);
    next.chunk_bytes_ = bytes;
    *this = std::move(next);
    return {};
}

VariableResult<void> Variables::set_value(Id id, Id mode, ModeValue value) {
    const Variable* found = variable(id);
    if (!found) return error::fail(VariableError::unknown_variable(id));
    auto slot = found->values.find(mode);
    if (slot == found->values.end()) return error::fail(VariableError::unknown_mode(mode));
    if (const auto* alias = std::get_if<Alias>(&value)) {
        const Variable* target = variable(alias->target);
        if (!target) return error::fail(VariableError::unknown_variable(alias->target));
        if (target->type != found->type) return error::fail(VariableError::type_mismatch(found->type, target->type));
        if (alias_reaches(variables(), alias->target, id, [](Id) { return true; })) return error::fail(VariableErrorKind::AliasCycle);
    } else {
        auto literal = validate_value(std::get<Value>(value));
        if (!literal) return error::fail(std::move(literal.error()));
        if (literal->kind() != found->type) {
            return error::fail(VariableError::type_mismatch(found->type, literal->kind()));
        }
        value = std::move(*literal);
    }
    return put_value(id, mode, std::move(value));
}

}  // namespace vorlin_variables::store
