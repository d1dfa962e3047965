// The paged document file's container: its magics and generations, the chunk directory walked
// from the file, the trailing checksum and the verification of checksum and image keys, the
// document-wide store chunks (variables, history, behaviour library, extensions) with their newer
// versions, chunks of newer builds kept as extensions and written back, the "component-aliases"
// text, and the assembly of chunks into sealed file bytes. Plain functions over byte slices: any
// thread, no shared state (the history codec's cache aside, which has its own lock).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_behavior/library.hpp"
#include "vorlin_document/extensions.hpp"
#include "vorlin_document/image_store.hpp"
#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_history/history.hpp"
#include "vorlin_variables/store.hpp"

namespace vorlin_document::paged {

using vorlin_foundation::Error;
using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;

inline constexpr std::string_view written_magic = "IVORLN12";
inline constexpr std::uint32_t container_version = 12;
inline constexpr std::uint64_t min_file_bytes = 24;
inline constexpr std::uint64_t max_file_bytes = 11'477'130'864;
inline constexpr std::uint64_t max_chunks = 64;
inline constexpr std::string_view kept_chunk_prefix = "orrel.chunk.";
inline constexpr std::string_view component_aliases_key = "component-aliases";

using Tag = std::array<std::uint8_t, 8>;

// The seven chunks this build knows, in the order the writer emits them.
enum class KnownChunk : std::uint8_t { Pages, Images, Previews, Variables, History, Behavior, Extensions };
inline constexpr std::size_t known_chunk_count = 7;

Tag tag_of(KnownChunk chunk);
// The known chunk of exactly these eight bytes, if any.
std::optional<KnownChunk> known_chunk(const Tag& tag);

// Whether the bytes begin with one of the four paged magics.
bool is_paged_magic(ByteSpan bytes);

// Whether the bytes are a paged container of a newer generation: "IVORLN" and two bytes reading
// as a decimal number above 12 (a leading "+" allowed). The number read, when it reads.
struct Generation {
    bool newer = false;
    std::uint32_t generation = 0;
};
Generation newer_generation(ByteSpan bytes);

// The 64-bit FNV-1a of all bytes but the last eight against the last eight.
bool checksum_matches(ByteSpan file);

// Every chunk of a file, borrowed from its bytes: the known ones by kind, the rest in file order.
struct ChunkDirectory {
    std::array<std::optional<ByteSpan>, known_chunk_count> known;
    std::vector<std::pair<Tag, ByteSpan>> kept;

    const std::optional<ByteSpan>& body(KnownChunk chunk) const { return known[static_cast<std::size_t>(chunk)]; }
};

// Length, chunk count and the walk of the records (the checksum is not looked at): InvalidDocument
// for a length outside 24 to 11,477,130,864 bytes, a count outside 1 to 64, a file under 32 bytes,
// an overrun or bytes between the last record and the checksum; DuplicateId for a known tag or a
// kept tag met twice. The "PAGES" chunk is not required here.
Result<ChunkDirectory> walk_chunks(ByteSpan file);

// The container checksum alone; success for bytes that are not a paged container.
Result<void> verify_checksum(ByteSpan file);
// The checksum, then the SHA-256 of every image of the "IMAGES" chunk against its key.
Result<void> verify_paged(ByteSpan file);

// ---- Stores ----

// A newer variables store or history, tested before any store is decoded: NewerVersion ("VARS",
// found, 2) or ("HISTORY", found, 3).
Result<void> check_newer_stores(const ChunkDirectory& chunks);

// The decoded stores of a file.
struct Stores {
    vorlin_variables::store::Variables variables;
    vorlin_history::History history;
    vorlin_behavior::library::Library library;
    extensions::Extensions extensions;
};

// The image store of the "IMAGES" and "IMGPREV1" chunks (empty without them). With `verify` every
// key is computed from its bytes.
Result<image_store::ImageStore> read_images(const ChunkDirectory& chunks, bool verify);

// The variables, history (packed blobs checked on first use with SHA-256), behaviour library and
// extensions, and the kept chunks set as "orrel.chunk." extensions. Variables and history that do
// not decode are InvalidDocument; an image the history references and `images` lacks is
// MissingId; a library that does not decode is NewerVersion ("BEHAVIOR", found, 1) when it is
// newer, else InvalidDocument.
Result<Stores> read_stores(const ChunkDirectory& chunks, const image_store::ImageStore& images);

// ---- Kept chunks ----

// "orrel.chunk." and the tag as 16 lower-case hexadecimal digits.
std::string kept_chunk_key(const Tag& tag);
// Bytes as lower-case hexadecimal, two digits a byte.
std::string to_hex(ByteSpan bytes);
// Hexadecimal of even length, either case, to bytes; none for anything else.
std::optional<Bytes> from_hex(std::string_view text);

// Sets the extension of each kept chunk (overwriting one already there).
Result<void> keep_chunks(extensions::Extensions& extensions, const std::vector<std::pair<Tag, ByteSpan>>& kept);

struct KeptChunk {
    Tag tag{};
    Bytes body;

    friend bool operator==(const KeptChunk&, const KeptChunk&) = default;
};

// Takes the kept chunks out of `extensions`, in ascending key order. A key whose rest is not
// hexadecimal stays an ordinary extension; a rest of other than eight bytes, or a value that is
// not hexadecimal, is InvalidDocument. Two keys of one tag (digits differing in case), or a key
// naming a known tag, are DuplicateId: the reader would refuse the file. Nothing changes on error.
Result<std::vector<KeptChunk>> take_kept_chunks(extensions::Extensions& extensions);

// ---- Component aliases ----

// One entry of "component-aliases": on that layer of that page, component property `first`
// follows property `second` of the main component.
struct ComponentAlias {
    std::uint64_t page = 0;
    std::uint64_t layer = 0;
    std::uint64_t first = 0;
    std::uint64_t second = 0;

    friend bool operator==(const ComponentAlias&, const ComponentAlias&) = default;
};

// The entries of the text, or none when it is malformed (the whole value then counts as no
// aliases; the reader tells so in a notice).
std::optional<std::vector<ComponentAlias>> parse_component_aliases(std::string_view text);
// "[[page,layer,first,second],...]"; empty for no entries (the key is then removed).
std::string format_component_aliases(const std::vector<ComponentAlias>& aliases);

// The notice of a load whose "component-aliases" did not parse.
inline constexpr std::string_view malformed_aliases_notice =
    "The component aliases of this document could not be read; instances follow their main components";

// ---- Writing ----

// The images the history references and the pages paint, all of which must be in `images`
// (else MissingId), as a store of only those.
Result<image_store::ImageStore> referenced_images(const image_store::ImageStore& images,
                                                  const vorlin_history::History& history,
                                                  const std::set<vorlin_scene::image::ImageKey>& page_images);

struct Chunk {
    Tag tag{};
    Bytes body;
};

// The store chunks present, in the file's order: "IMAGES" (when `images` is not empty),
// "IMGPREV1", "VARIABL1", "HISTORY", "BEHAVIR1", "EXTENSN1". Capacity, before anything is
// encoded, for a history the reader would refuse (over 1 GiB of plain blob bytes, or over a
// count); Capacity for an extensions body over 16 MiB.
Result<std::vector<Chunk>> encode_store_chunks(const image_store::ImageStore& images,
                                               const vorlin_variables::store::Variables& variables,
                                               const vorlin_history::History& history,
                                               const vorlin_behavior::library::Library& library,
                                               const extensions::Extensions& extensions);

// The sealed file: magic, count, the page table, the store chunks, the kept chunks, checksum.
// Capacity when there would be more than 64 chunks. The buffer is reserved at its final size.
Result<Bytes> assemble(ByteSpan pages_body, const std::vector<Chunk>& stores, const std::vector<KeptChunk>& kept);

}  // namespace vorlin_document::paged
