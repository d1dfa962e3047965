// The binary variables chunk of a document file: the whole store, written and read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "vorlin_foundation/error.hpp"
#include "vorlin_variables/error.hpp"
#include "vorlin_variables/store.hpp"

namespace vorlin_variables::codec {

using error::VariableError;
using store::Variables;
using vorlin_foundation::ErrorKind;

// The reader refuses larger inputs before reading anything.
inline constexpr std::uint64_t max_chunk_bytes = 0x10000000;

// The chunk of a store; version 2 when a binding drives a field that version 1 readers lack.
std::vector<std::uint8_t> encode(const Variables& store);

// The number of bytes `encode` writes for the store, without writing them.
std::uint64_t encoded_size(const Variables& store);

// What single records add to the chunk, with their ids: the store's operations keep count of the
// chunk's size with these, so that no accepted change makes a store its reader would refuse.
std::uint64_t record_size(const model::Collection& collection);
std::uint64_t record_size(const model::Variable& variable);
std::uint64_t record_size(const model::Style& style);
std::uint64_t record_size(const model::NodeBindings& node);
// One value of a variable: mode id, kind, then the alias target or the value.
std::uint64_t record_size(const model::ModeValue& value);
// A page record before its nodes: page id and node count.
inline constexpr std::uint64_t page_record_size = 12;

// Why a chunk did not read: a shared error (InvalidDocument, UnsupportedVersion) for the bytes
// themselves, or the variable error of a store that reads but breaks a rule.
class DecodeError {
public:
    DecodeError(vorlin_foundation::Error error) : error_(std::move(error)) {}  // NOLINT: implicit on purpose
    DecodeError(VariableError error) : error_(std::move(error)) {}             // NOLINT: implicit on purpose

    const vorlin_foundation::Error* shared() const { return std::get_if<vorlin_foundation::Error>(&error_); }
    const VariableError* variable() const { return std::get_if<VariableError>(&error_); }

    std::string to_string() const;

    friend bool operator==(const DecodeError& a, ErrorKind b) { return a.shared() && *a.shared() == b; }
    friend bool operator==(const DecodeError& a, const VariableError& b) { return a.variable() && *a.variable() == b; }

private:
    std::variant<vorlin_foundation::Error, VariableError> error_;
};

// The store a chunk holds, validated as a whole.
std::expected<Variables, DecodeError> decode(std::span<const std::uint8_t> bytes);

}  // namespace vorlin_variables::codec
