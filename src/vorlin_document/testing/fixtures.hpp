// Test support: building scenes from a few nodes, and writing stored forms byte by byte from their
// tables (independently of the encoders), so that tests can read older versions and damaged input.
// Used by tests only.
#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/checksum.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_document::testing {

using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_foundation::bytes::ByteWriter;

// A scene of these nodes and tables, fatal when the scene refuses them (a bug of the test).
inline vorlin_scene::scene::Scene scene_of(std::vector<vorlin_scene::node::Node> nodes,
                                           vorlin_scene::scene::SceneTables tables = {},
                                           bool single_precision = false) {
    auto scene = vorlin_scene::scene::Scene::build(nodes, single_precision, nullptr, std::move(tables), false);
    if (!scene) vorlin_foundation::fatal("test scene refused: " + scene.error().debug_string());
    return std::move(*scene);
}

// The byte string of a text, for short fixtures.
inline ByteSpan as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A writer with the little helpers that byte tables need.
class Fixture : public ByteWriter {
public:
    void ascii(std::string_view text) { ByteWriter::text(text); }
    // An 8-byte tag: the text padded with zero bytes.
    void tag8(std::string_view text) {
        ascii(text);
        for (std::size_t i = text.size(); i < 8; ++i) u8(0);
    }
    void zeros(std::size_t count) { extend(count); }
    Bytes done() && { return std::move(*this).take(); }
};

// Overwrites the last 8 bytes with the FNV-1a of the bytes before them.
inline void seal(Bytes& bytes) {
    const std::size_t end = bytes.size() - 8;
    vorlin_foundation::bytes::store(bytes.data() + end, vorlin_foundation::checksum::fnv1a(ByteSpan(bytes).first(end)));
}

// Reseals a body of the scene codec that sits inside an envelope, then the envelope.
inline void seal_envelope(Bytes& envelope) {
    Bytes body(envelope.begin() + 48, envelope.end() - 8);
    seal(body);
    std::copy(body.begin(), body.end(), envelope.begin() + 48);
    seal(envelope);
}

inline void put_u64(Bytes& bytes, std::size_t at, std::uint64_t v) {
    vorlin_foundation::bytes::store(bytes.data() + at, v);
}
inline void put_u32(Bytes& bytes, std::size_t at, std::uint32_t v) {
    vorlin_foundation::bytes::store(bytes.data() + at, v);
}
inline void put_f64(Bytes& bytes, std::size_t at, double v) { vorlin_foundation::bytes::store(bytes.data() + at, v); }

// Zero bytes of any length that cost no memory until read: for inputs that a decoder must refuse
// by their length alone. Unmapped when dropped.
class LargeInput {
public:
    explicit LargeInput(std::size_t size) : size_(size) {
        void* at = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (at == MAP_FAILED) vorlin_foundation::fatal("a large test input could not be mapped");
        data_ = static_cast<const std::uint8_t*>(at);
    }
    LargeInput(const LargeInput&) = delete;
    LargeInput& operator=(const LargeInput&) = delete;
    ~LargeInput() { munmap(const_cast<std::uint8_t*>(data_), size_); }
    ByteSpan bytes() const { return {data_, size_}; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace vorlin_document::testing
