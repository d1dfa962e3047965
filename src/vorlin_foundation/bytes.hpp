// Little-endian byte strings: a bounds-checked reader and an appending writer, shared by every
// stored format so that each codec reads and writes fields the same way.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorlin_foundation::bytes {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

// Unchecked little-endian loads and stores at a pointer, for fixed records whose length the caller
// has already checked.
template <class T>
inline T load(const std::uint8_t* at) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, at, sizeof(T));
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
        using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                     std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
        value = std::bit_cast<T>(std::byteswap(std::bit_cast<U>(value)));
    }
    return value;
}

template <class T>
inline void store(std::uint8_t* at, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
        using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                     std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
        value = std::bit_cast<T>(std::byteswap(std::bit_cast<U>(value)));
    }
    std::memcpy(at, &value, sizeof(T));
}

inline std::uint16_t load_u16(const std::uint8_t* at) { return load<std::uint16_t>(at); }
inline std::uint32_t load_u32(const std::uint8_t* at) { return load<std::uint32_t>(at); }
inline std::uint64_t load_u64(const std::uint8_t* at) { return load<std::uint64_t>(at); }
inline float load_f32(const std::uint8_t* at) { return load<float>(at); }
inline double load_f64(const std::uint8_t* at) { return load<double>(at); }

// Reads fields in order from a borrowed byte string. A read that would pass the end fails the
// reader for good: it and every later read answer zero (or an empty span) and leave the position
// where it was, so a decoder may read a group of fields and test `ok()` once. Plain value over
// borrowed bytes; one thread at a time.
class ByteReader {
public:
    explicit ByteReader(ByteSpan bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    std::size_t position() const { return at_; }
    std::size_t remaining() const { return bytes_.size() - at_; }
    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    // Nothing failed and every byte has been read.
    bool at_end() const { return ok_ && at_ == bytes_.size(); }
    // Whether `count` more bytes can be read.
    bool has(std::size_t count) const { return ok_ && count <= remaining(); }
    // Whether `count` records of at least `record` bytes each can still fit, without overflow.
    bool has_records(std::uint64_t count, std::uint64_t record) const {
        return ok_ && (record == 0 || count <= remaining() / record);
    }
    // The most records of at least `record` bytes that the rest can hold: a bound for reserving
    // from a stored count before any record is read.
    std::size_t fitting(std::uint64_t count, std::uint64_t record) const {
        const std::uint64_t room = record == 0 ? count : remaining() / record;
        return static_cast<std::size_t>(std::min<std::uint64_t>(count, room));
    }
    void fail() { ok_ = false; }

    std::uint8_t u8() { return read<std::uint8_t>(); }
    std::uint16_t u16() { return read<std::uint16_t>(); }
    std::uint32_t u32() { return read<std::uint32_t>(); }
    std::uint64_t u64() { return read<std::uint64_t>(); }
    float f32() { return read<float>(); }
    double f64() { return read<double>(); }

    // The next `count` bytes, or an empty span when they are not all there.
    ByteSpan take(std::size_t count) {
        if (!has(count)) {
            ok_ = false;
            return {};
        }
        const ByteSpan part = bytes_.subspan(at_, count);
        at_ += count;
        return part;
    }
    std::string_view take_text(std::size_t count) {
        const ByteSpan part = take(count);
        return {reinterpret_cast<const char*>(part.data()), part.size()};
    }
    bool skip(std::size_t count) { return take(count).size() == count && ok_; }
    // The bytes not read yet.
    ByteSpan rest() const { return bytes_.subspan(at_); }

private:
    template <class T>
    T read() {
        if (!has(sizeof(T))) {
            ok_ = false;
            return T{};
        }
        const T value = load<T>(bytes_.data() + at_);
        at_ += sizeof(T);
        return value;
    }

    ByteSpan bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// Appends little-endian fields to a growing byte string. Reserve the final size up front where it
// is known, so the buffer is allocated once. Plain value; one thread at a time.
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(std::size_t reserve) { bytes_.reserve(reserve); }

    void reserve(std::size_t count) { bytes_.reserve(count); }
    std::size_t size() const { return bytes_.size(); }

    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint16_t v) { put(v); }
    void u32(std::uint32_t v) { put(v); }
    void u64(std::uint64_t v) { put(v); }
    void f32(float v) { put(v); }
    void f64(double v) { put(v); }
    void flag(bool v) { u8(v ? 1 : 0); }
    void bytes(ByteSpan part) { append(part.data(), part.size()); }
    void text(std::string_view part) { append(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()); }
    // `count` new zero bytes at the end; the pointer stays valid until the next append.
    std::uint8_t* extend(std::size_t count) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + count);
        return bytes_.data() + at;
    }
    // Overwrites 8 bytes written earlier at `at`.
    void patch_u64(std::size_t at, std::uint64_t v) { store(bytes_.data() + at, v); }

    ByteSpan view() const { return bytes_; }
    Bytes take() && { return std::move(bytes_); }

private:
    void append(const std::uint8_t* data, std::size_t count) {
        if (count == 0) return;
        const std::size_t at = bytes_.size();
        bytes_.resize(at + count);
        std::memcpy(bytes_.data() + at, data, count);
    }

    template <class T>
    void put(T v) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + sizeof(T));
        store(bytes_.data() + at, v);
    }

    Bytes bytes_;
};

}  // namespace vorlin_foundation::bytes
