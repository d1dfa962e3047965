// gzip through zlib.
#include "vorlin_fonts/detail/gzip.hpp"

#include <zlib.h>

#include <fmt/core.h>

#include "vorlin_foundation/error.hpp"

namespace vorlin_fonts::detail {

std::vector<std::uint8_t> gzip(std::span<const std::uint8_t> bytes) {
    z_stream stream{};
    // 15 window bits plus 16 asks for a gzip wrapper; memory level 8 is zlib's default.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        vorlin_foundation::fatal("the gzip compressor starts");
    }
    gz_header header{};
    header.os = 255;
    header.time = 0;
    deflateSetHeader(&stream, &header);

    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const std::size_t written = stream.total_out;
    deflateEnd(&stream);
    // The output buffer is sized by deflateBound, so one call always finishes.
    if (status != Z_STREAM_END) vorlin_foundation::fatal("gzip compression into memory finishes");
    out.resize(written);
    return out;
}

std::expected<std::vector<std::uint8_t>, std::string> gunzip(std::span<const std::uint8_t> bytes,
                                                             std::size_t max_bytes) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return std::unexpected(std::string("the inflater did not start"));
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());

    std::vector<std::uint8_t> out;
    std::uint8_t chunk[64 * 1024];
    std::string error;
    for (;;) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = sizeof chunk - stream.avail_out;
        if (out.size() + produced > max_bytes) {
            error = fmt::format("more than {} bytes inflated", max_bytes);
            break;
        }
        out.insert(out.end(), chunk, chunk + produced);
        if (status == Z_STREAM_END) break;
        if (status == Z_OK) continue;
        if (status == Z_BUF_ERROR && stream.avail_in == 0) {
            error = "unexpected end of file";
        } else if (stream.msg != nullptr) {
            error = stream.msg;
        } else {
            error = "corrupt deflate stream";
        }
        break;
    }
    inflateEnd(&stream);
    if (!error.empty()) return std::unexpected(std::move(error));
    return out;
}

}  // namespace vorlin_fonts::detail
