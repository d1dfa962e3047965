// The engine's cache tables: face instances with their keys, shared face bytes, resolutions,
// character fallbacks, emoji faces, and the shaping-plan cache. Guarded by the engine's locks.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <harfbuzz/hb.h>

#include "vorlin_text_own/detail/freetype.hpp"
#include "vorlin_text_own/own_shaper.hpp"

namespace vorlin_text_own::detail {

inline std::size_t mix_hash(std::size_t seed, std::uint64_t value) {
    std::uint64_t z = seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(z ^ (z >> 31));
}

inline std::uint64_t database_bits(DatabaseFaceId id) { return (std::uint64_t(id.position) << 32) | id.index; }

// Floats take part as their bit patterns.
struct InstanceKey {
    DatabaseFaceId id;
    std::optional<std::uint32_t> wght_bits;
    std::uint64_t size_bits = 0;
    bool named_family_emoji = false;
    friend bool operator==(const InstanceKey&, const InstanceKey&) = default;
};

struct RequestKey {
    DatabaseFaceId id;
    std::optional<std::uint16_t> weight;
    std::uint64_t size_bits = 0;
    bool named_family_emoji = false;
    friend bool operator==(const RequestKey&, const RequestKey&) = default;
};

struct FallbackKey {
    char32_t character = 0;
    bool serif = false;
    std::uint16_t weight = 0;
    friend bool operator==(const FallbackKey&, const FallbackKey&) = default;
};

struct ResolvedKey {
    std::string family;
    std::uint16_t weight = 0;
    bool italic = false;
    std::uint64_t size_bits = 0;
    friend bool operator==(const ResolvedKey&, const ResolvedKey&) = default;
};

// A face at one set of variation settings, the values as their bit patterns.
struct ModelKey {
    DatabaseFaceId id;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> settings;  // (tag, value bits)
    friend bool operator==(const ModelKey&, const ModelKey&) = default;
};

struct KeyHash {
    std::size_t operator()(const InstanceKey& k) const {
        std::size_t h = mix_hash(0, database_bits(k.id));
        h = mix_hash(h, k.wght_bits ? (std::uint64_t(1) << 32) | *k.wght_bits : 0);
        h = mix_hash(h, k.size_bits);
        return mix_hash(h, k.named_family_emoji);
    }
    std::size_t operator()(const RequestKey& k) const {
        std::size_t h = mix_hash(1, database_bits(k.id));
        h = mix_hash(h, k.weight ? 0x10000u | *k.weight : 0);
        h = mix_hash(h, k.size_bits);
        return mix_hash(h, k.named_family_emoji);
    }
    std::size_t operator()(const FallbackKey& k) const {
        return mix_hash(2, (std::uint64_t(k.character) << 24) | (std::uint64_t(k.serif) << 16) | k.weight);
    }
    std::size_t operator()(const ModelKey& k) const {
        std::size_t h = mix_hash(4, database_bits(k.id));
        for (const auto& [tag, bits] : k.settings) h = mix_hash(h, (std::uint64_t(tag) << 32) | bits);
        return h;
    }
    std::size_t operator()(const ResolvedKey& k) const {
        std::size_t h = std::hash<std::string>()(k.family);
        h = mix_hash(h, (std::uint64_t(k.weight) << 1) | k.italic);
        return mix_hash(h, k.size_bits);
    }
};

struct FaceStore {
    std::vector<std::unique_ptr<const Face>> instances;
    // What instances of one face share whatever their sizes: its tables, and its font model at each
    // set of variation settings in use. Kept for the engine's life, like the instances.
    std::unordered_map<DatabaseFaceId, std::shared_ptr<const SharedTables>> tables;
    std::unordered_map<ModelKey, std::shared_ptr<const SharedModel>, KeyHash> models;
    std::unordered_map<InstanceKey, FaceId, KeyHash> instance_keys;
    std::unordered_map<RequestKey, FaceId, KeyHash> request_keys;
    std::unordered_map<DatabaseFaceId, std::pair<SharedBytes, std::uint32_t>> face_bytes;
    std::unordered_map<FallbackKey, std::optional<DatabaseFaceId>, KeyHash> char_fallbacks;
    std::unordered_map<char32_t, std::optional<DatabaseFaceId>> emoji_faces;
    std::unordered_map<ResolvedKey, std::optional<ResolvedFace>, KeyHash> resolved;

    // The model the new instance `face` shares with the instances of its face at its variation
    // settings, made when it is the first. Caller holds the write lock.
    std::shared_ptr<const SharedModel> shared_model(const Face& face) {
        std::vector<VariationSetting> settings = face.variations();
        ModelKey key{face.database_id, {}};
        for (const auto& setting : settings) {
            key.settings.emplace_back(variation_tag(setting), std::bit_cast<std::uint32_t>(setting.value));
        }
        auto& model = models[key];
        if (!model) {
            auto& shared_tables = tables[face.database_id];
            if (!shared_tables) shared_tables = std::make_shared<const SharedTables>(face.data, face.index);
            model = std::make_shared<const SharedModel>(shared_tables, face.data, face.index, std::move(settings));
        }
        return model;
    }
};

// A shaping plan is immutable once built and may serve many threads at once. Instances that share a
// font model share its plans.
struct PlanKey {
    const FontModel* model = nullptr;
    bool rtl = false;
    std::uint32_t script = 0;  // 0: none
    std::string language;      // empty: none
    std::vector<std::pair<std::uint32_t, std::uint16_t>> features;
    friend bool operator==(const PlanKey&, const PlanKey&) = default;
};

struct PlanKeyHash {
    std::size_t operator()(const PlanKey& k) const {
        std::size_t h = mix_hash(3, (std::uint64_t(reinterpret_cast<std::uintptr_t>(k.model)) << 1) | k.rtl);
        h = mix_hash(h, k.script);
        h = mix_hash(h, std::hash<std::string>()(k.language));
        for (const auto& [tag, value] : k.features) h = mix_hash(h, (std::uint64_t(tag) << 16) | value);
        return h;
    }
};

struct PlanDeleter {
    void operator()(hb_shape_plan_t* plan) const { hb_shape_plan_destroy(plan); }
};

struct PlanCache {
    std::unordered_map<PlanKey, std::shared_ptr<hb_shape_plan_t>, PlanKeyHash> plans;
};

inline std::uint64_t size_bits(double size) { return std::bit_cast<std::uint64_t>(size); }

}  // namespace vorlin_text_own::detail
