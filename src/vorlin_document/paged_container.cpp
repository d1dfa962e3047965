// The paged container: walking and verifying its chunks, its store chunks, kept chunks and the
// component-aliases text, and sealing a file.
#include "vorlin_document/paged_container.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "vorlin_document/image_chunk.hpp"
#include "vorlin_document/image_preview_chunk.hpp"
#include "vorlin_document/sha256.hpp"
#include "vorlin_foundation/checksum.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_history/codec.hpp"
#include "vorlin_variables/codec.hpp"

namespace vorlin_document::paged {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::ByteReader;
using vorlin_foundation::bytes::ByteWriter;
using vorlin_foundation::bytes::load_u64;

constexpr std::string_view paged_magics[] = {"IVORLN12", "IVORLN11", "IVORLN10", "IVORLIN9"};

constexpr Tag make_tag(std::string_view name) {
    Tag tag{};
    for (std::size_t i = 0; i < name.size() && i < tag.size(); ++i) tag[i] = static_cast<std::uint8_t>(name[i]);
    return tag;
}

constexpr std::array<Tag, known_chunk_count> known_tags = {
    make_tag("PAGES"), make_tag("IMAGES"), make_tag("IMGPREV1"), make_tag("VARIABL1"),
    make_tag("HISTORY"), make_tag("BEHAVIR1"), make_tag("EXTENSN1"),
};

std::string_view text_of(ByteSpan bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Image record of the "IMGS" body: key, format, width, height, length, then the bytes.
constexpr std::size_t image_record_head = 32 + 1 + 4 + 4 + 8;

Result<void> verify_image_body(ByteSpan body) {
    if (body.size() < 4) return fail(ErrorKind::InvalidDocument);
    if (text_of(body.first(4)) != "IMGS") return fail(ErrorKind::UnsupportedVersion);
    if (body.size() < 16) return fail(ErrorKind::InvalidDocument);
    const std::uint64_t count = load_u64(body.data() + 8);
    ByteReader in(body.subspan(16));
    for (std::uint64_t i = 0; i < count; ++i) {
        const ByteSpan head = in.take(image_record_head);
        if (!in) return fail(ErrorKind::InvalidDocument);
        const std::uint64_t length = load_u64(head.data() + 41);
        if (length > in.remaining()) return fail(ErrorKind::InvalidDocument);
        const ByteSpan bytes = in.take(static_cast<std::size_t>(length));
        const auto digest = sha256::sha256(bytes);
        if (!std::equal(digest.begin(), digest.end(), head.begin())) return fail(ErrorKind::InvalidDocument);
    }
    return {};
}

// Strict unsigned decimal of at most 64 bits, a leading "+" allowed, white space around it ignored.
std::optional<std::uint64_t> alias_field(std::string_view field) {
    field = vorlin_foundation::utf8::trim(field);
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty() || !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

}  // namespace

Tag tag_of(KnownChunk chunk) { return known_tags[static_cast<std::size_t>(chunk)]; }

std::optional<KnownChunk> known_chunk(const Tag& tag) {
    for (std::size_t i = 0; i < known_tags.size(); ++i) {
        if (known_tags[i] == tag) return static_cast<KnownChunk>(i);
    }
    return std::nullopt;
}

bool is_paged_magic(ByteSpan bytes) {
    if (bytes.size() < 8) return false;
    const std::string_view head = text_of(bytes.first(8));
    return std::find(std::begin(paged_magics), std::end(paged_magics), head) != std::end(paged_magics);
}

Generation newer_generation(ByteSpan bytes) {
    if (bytes.size() < 8 || text_of(bytes.first(6)) != "IVORLN") return {};
    std::string_view digits = text_of(bytes.subspan(6, 2));
    if (!vorlin_foundation::utf8::is_valid(digits)) return {};
    if (digits.front() == '+') digits.remove_prefix(1);
    std::uint32_t number = 0;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return {};
    }
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return {number > container_version, number};
}

bool checksum_matches(ByteSpan file) {
    if (file.size() < 8) return false;
    const std::size_t end = file.size() - 8;
    return vorlin_foundation::checksum::fnv1a(file.first(end)) == load_u64(file.data() + end);
}

Result<ChunkDirectory> walk_chunks(ByteSpan file) {
    if (file.size() < min_file_bytes || file.size() > max_file_bytes) return fail(ErrorKind::InvalidDocument);
    const std::uint64_t count = load_u64(file.data() + 8);
    if (count == 0 || count > max_chunks) return fail(ErrorKind::InvalidDocument);
    if (file.size() < 32) return fail(ErrorKind::InvalidDocument);
    ChunkDirectory directory;
    ByteReader in(file.subspan(16, file.size() - 24));
    for (std::uint64_t i = 0; i < count; ++i) {
        const ByteSpan tag_bytes = in.take(8);
        const std::uint64_t length = in.u64();
        if (!in || length > in.remaining()) return fail(ErrorKind::InvalidDocument);
        const ByteSpan body = in.take(static_cast<std::size_t>(length));
        Tag tag;
        std::copy(tag_bytes.begin(), tag_bytes.end(), tag.begin());
        if (const auto chunk = known_chunk(tag)) {
            auto& slot = directory.known[static_cast<std::size_t>(*chunk)];
            if (slot) return fail(ErrorKind::DuplicateId);
            slot = body;
        } else {
            const bool repeated = std::any_of(directory.kept.begin(), directory.kept.end(),
                                              [&](const auto& kept) { return kept.first == tag; });
            if (repeated) return fail(ErrorKind::DuplicateId);
            directory.kept.emplace_back(tag, body);
        }
    }
    if (!in.at_end()) return fail(ErrorKind::InvalidDocument);
    return directory;
}

Result<void> verify_checksum(ByteSpan file) {
    if (!is_paged_magic(file) && !newer_generation(file).newer) return {};
    if (file.size() <= 23) return fail(ErrorKind::InvalidDocument);
    if (!checksum_matches(file)) return fail(ErrorKind::Checksum);
    return {};
}

Result<void> verify_paged(ByteSpan file) {
    if (auto checked = verify_checksum(file); !checked) return checked;
    if (!is_paged_magic(file) && !newer_generation(file).newer) return {};
    const std::uint64_t count = std::min<std::uint64_t>(load_u64(file.data() + 8), max_chunks);
    ByteReader in(file.subspan(16, file.size() - 24));
    for (std::uint64_t i = 0; i < count; ++i) {
        const ByteSpan tag = in.take(8);
        const std::uint64_t length = in.u64();
        if (!in || length > in.remaining()) return fail(ErrorKind::InvalidDocument);
        const ByteSpan body = in.take(static_cast<std::size_t>(length));
        if (std::equal(tag.begin(), tag.end(), tag_of(KnownChunk::Images).begin())) return verify_image_body(body);
    }
    return {};
}

Result<void> check_newer_stores(const ChunkDirectory& chunks) {
    if (const auto& vars = chunks.body(KnownChunk::Variables); vars && vars->size() > 7 &&
                                                               text_of(vars->first(4)) == "VARS") {
        const std::uint32_t version = vorlin_foundation::bytes::load_u32(vars->data() + 4);
        if (version > 2) return fail(Error::newer_version("VARS", version, 2));
    }
    if (const auto& history = chunks.body(KnownChunk::History); history && history->size() > 7 &&
                                                                 text_of(history->first(7)) == "HISTORY") {
        const char digit = static_cast<char>((*history)[7]);
        if (digit >= '4' && digit <= '9') {
            return fail(Error::newer_version("HISTORY", static_cast<std::uint32_t>(digit - '0'), 3));
        }
    }
    return {};
}

Result<image_store::ImageStore> read_images(const ChunkDirectory& chunks, bool verify) {
    image_store::ImageStore store;
    if (const auto& body = chunks.body(KnownChunk::Images)) {
        auto decoded = image_chunk::decode_image_chunk(*body, verify);
        if (!decoded) return std::unexpected(decoded.error());
        store = std::move(*decoded);
    }
    if (const auto& body = chunks.body(KnownChunk::Previews)) {
        if (auto previews = image_preview_chunk::decode_image_preview_chunk(*body, store); !previews) {
            return std::unexpected(previews.error());
        }
    }
    return store;
}

Result<Stores> read_stores(const ChunkDirectory& chunks, const image_store::ImageStore& images) {
    if (auto newer = check_newer_stores(chunks); !newer) return std::unexpected(newer.error());
    Stores stores;
    if (const auto& body = chunks.body(KnownChunk::Variables)) {
        auto decoded = vorlin_variables::codec::decode(*body);
        if (!decoded) return fail(ErrorKind::InvalidDocument);
        stores.variables = std::move(*decoded);
    }
    if (const auto& body = chunks.body(KnownChunk::History)) {
        const vorlin_history::KeyFunction digest = [](std::span<const std::uint8_t> bytes) {
            return sha256::sha256(bytes);
        };
        auto decoded = vorlin_history::codec::decode(*body, digest, digest);
        if (!decoded) return fail(ErrorKind::InvalidDocument);
        stores.history = std::move(*decoded);
        for (const auto& key : stores.history.references()) {
            if (!images.contains(vorlin_scene::image::ImageKey{key})) return fail(ErrorKind::MissingId);
        }
    }
    if (const auto& body = chunks.body(KnownChunk::Behavior)) {
        auto decoded = vorlin_behavior::library::Library::decode(text_of(*body));
        if (!decoded) {
            if (const auto newer = vorlin_behavior::library::Library::newer_version(text_of(*body))) {
                return fail(Error::newer_version("BEHAVIOR", *newer, 1));
            }
            return fail(ErrorKind::InvalidDocument);
        }
        stores.library = std::move(*decoded);
    }
    if (const auto& body = chunks.body(KnownChunk::Extensions)) {
        auto decoded = extensions::Extensions::decode(*body);
        if (!decoded) return std::unexpected(decoded.error());
        stores.extensions = std::move(*decoded);
    }
    if (auto kept = keep_chunks(stores.extensions, chunks.kept); !kept) return std::unexpected(kept.error());
    return stores;
}

std::string to_hex(ByteSpan bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xF]);
    }
    return out;
}

std::optional<Bytes> from_hex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    Bytes out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int high = hex_value(text[2 * i]);
        const int low = hex_value(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return out;
}

std::string kept_chunk_key(const Tag& tag) { return std::string(kept_chunk_prefix) + to_hex(tag); }

Result<void> keep_chunks(extensions::Extensions& extensions, const std::vector<std::pair<Tag, ByteSpan>>& kept) {
    for (const auto& [tag, body] : kept) {
        if (auto set = extensions.set(kept_chunk_key(tag), to_hex(body)); !set) return set;
    }
    return {};
}

Result<std::vector<KeptChunk>> take_kept_chunks(extensions::Extensions& extensions) {
    std::vector<KeptChunk> kept;
    std::vector<std::string> keys;
    for (const auto& [key, value] : extensions.entries()) {
        if (!key.starts_with(kept_chunk_prefix)) continue;
        const auto tag = from_hex(std::string_view(key).substr(kept_chunk_prefix.size()));
        if (!tag) continue;
        const auto body = from_hex(value);
        if (!body || tag->size() != 8) return fail(ErrorKind::InvalidDocument);
        KeptChunk chunk;
        std::copy(tag->begin(), tag->end(), chunk.tag.begin());
        // The reader refuses a tag twice: a known one, or one spelt in two cases.
        const bool repeated = known_chunk(chunk.tag) ||
                              std::any_of(kept.begin(), kept.end(), [&](const KeptChunk& k) { return k.tag == chunk.tag; });
        if (repeated) return fail(ErrorKind::DuplicateId);
        chunk.body = std::move(*body);
        kept.push_back(std::move(chunk));
        keys.push_back(key);
    }
    extensions::Extensions taken = extensions;
    for (const auto& key : keys) {
        if (auto removed = taken.set(key, std::nullopt); !removed) return std::unexpected(removed.error());
    }
    extensions = std::move(taken);
    return kept;
}

std::optional<std::vector<ComponentAlias>> parse_component_aliases(std::string_view text) {
    namespace utf8 = vorlin_foundation::utf8;
    text = utf8::trim(text);
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
    std::string_view inside = utf8::trim(text.substr(1, text.size() - 2));
    std::vector<ComponentAlias> aliases;
    while (!inside.empty()) {
        if (inside.front() != '[') return std::nullopt;
        const std::size_t close = inside.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view entry = inside.substr(1, close - 1);
        std::array<std::uint64_t, 4> fields{};
        for (std::size_t f = 0; f < 4; ++f) {
            const std::size_t comma = entry.find(',');
            if ((f < 3) == (comma == std::string_view::npos)) return std::nullopt;
            const auto value = alias_field(entry.substr(0, comma));
            if (!value) return std::nullopt;
            fields[f] = *value;
            entry = comma == std::string_view::npos ? std::string_view{} : entry.substr(comma + 1);
        }
        aliases.push_back({fields[0], fields[1], fields[2], fields[3]});
        inside = utf8::trim_start(inside.substr(close + 1));
        if (inside.empty()) break;
        if (inside.front() != ',') return std::nullopt;
        inside = utf8::trim_start(inside.substr(1));
        if (inside.empty()) return std::nullopt;
    }
    return aliases;
}

std::string format_component_aliases(const std::vector<ComponentAlias>& aliases) {
    if (aliases.empty()) return {};
    std::string out = "[";
    for (std::size_t i = 0; i < aliases.size(); ++i) {
        const auto& a = aliases[i];
        out += fmt::format("{}[{},{},{},{}]", i == 0 ? "" : ",", a.page, a.layer, a.first, a.second);
    }
    out += "]";
    return out;
}

Result<image_store::ImageStore> referenced_images(const image_store::ImageStore& images,
                                                  const vorlin_history::History& history,
                                                  const std::set<vorlin_scene::image::ImageKey>& page_images) {
    std::set<vorlin_scene::image::ImageKey> keys;
    for (const auto& key : history.references()) keys.insert(vorlin_scene::image::ImageKey{key});
    keys.insert(page_images.begin(), page_images.end());
    for (const auto& key : keys) {
        if (!images.contains(key)) return fail(ErrorKind::MissingId);
    }
    return images.retained(keys);
}

Result<std::vector<Chunk>> encode_store_chunks(const image_store::ImageStore& images,
                                               const vorlin_variables::store::Variables& variables,
                                               const vorlin_history::History& history,
                                               const vorlin_behavior::library::Library& library,
                                               const extensions::Extensions& extensions) {
    const bool write_history = !history.holds_no_entries();
    // A history the reader would refuse would make the whole file unopenable.
    if (write_history && vorlin_history::codec::unreadable_reason(history)) return fail(ErrorKind::Capacity);
    std::optional<Bytes> extension_body;
    if (!extensions.empty()) {
        extension_body = extensions.encode();
        if (extension_body->size() > extensions::max_payload_bytes) return fail(ErrorKind::Capacity);
    }
    std::vector<Chunk> chunks;
    if (!images.images().empty()) chunks.push_back({tag_of(KnownChunk::Images), image_chunk::encode_image_chunk(images)});
    if (auto previews = image_preview_chunk::encode_image_preview_chunk(images)) {
        chunks.push_back({tag_of(KnownChunk::Previews), std::move(*previews)});
    }
    if (!variables.collections().empty() || !variables.styles().empty() || !variables.pages().empty()) {
        chunks.push_back({tag_of(KnownChunk::Variables), vorlin_variables::codec::encode(variables)});
    }
    if (write_history) chunks.push_back({tag_of(KnownChunk::History), vorlin_history::codec::encode(history)});
    if (!library.features.empty()) {
        const std::string text = library.encode();
        chunks.push_back({tag_of(KnownChunk::Behavior), Bytes(text.begin(), text.end())});
    }
    if (extension_body) chunks.push_back({tag_of(KnownChunk::Extensions), std::move(*extension_body)});
    return chunks;
}

Result<Bytes> assemble(ByteSpan pages_body, const std::vector<Chunk>& stores, const std::vector<KeptChunk>& kept) {
    const std::uint64_t count = 1 + stores.size() + kept.size();
    if (count > max_chunks) return fail(ErrorKind::Capacity);
    std::size_t size = 40 + pages_body.size();
    for (const auto& chunk : stores) size += 16 + chunk.body.size();
    for (const auto& chunk : kept) size += 16 + chunk.body.size();
    ByteWriter out(size);
    out.text(written_magic);
    out.u64(count);
    const auto record = [&](const Tag& tag, ByteSpan body) {
        out.bytes(tag);
        out.u64(body.size());
        out.bytes(body);
    };
    record(tag_of(KnownChunk::Pages), pages_body);
    for (const auto& chunk : stores) record(chunk.tag, chunk.body);
    for (const auto& chunk : kept) record(chunk.tag, chunk.body);
    out.u64(vorlin_foundation::checksum::fnv1a(out.view()));
    return std::move(out).take();
}

}  // namespace vorlin_document::paged
