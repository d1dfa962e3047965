// Raw deflate through zlib.
#include "vorlin_history/deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "vorlin_foundation/error.hpp"

namespace vorlin_history::deflate {

namespace {

// zlib counts in 32-bit lengths; longer buffers are fed in slices of this size.
constexpr std::size_t slice = std::size_t{1} << 30;

}  // namespace

std::vector<std::uint8_t> compress(std::span<const std::uint8_t> plain) {
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        vorlin_foundation::fatal("zlib could not start a deflate stream");
    }
    std::vector<std::uint8_t> out;
    // One bound for the whole input, so the buffer is allocated once.
    const std::size_t bound =
        plain.size() <= slice ? deflateBound(&stream, static_cast<uLong>(plain.size())) : plain.size() + plain.size() / 8 + 1024;
    out.resize(std::max<std::size_t>(bound, 64));
    std::size_t in_at = 0;
    std::size_t out_at = 0;
    for (;;) {
        const std::size_t in_now = std::min(slice, plain.size() - in_at);
        stream.next_in = const_cast<Bytef*>(plain.data() + in_at);
        stream.avail_in = static_cast<uInt>(in_now);
        const bool last = in_at + in_now == plain.size();
        if (out.size() - out_at < 64) out.resize(out.size() * 2);
        const std::size_t out_now = std::min(slice, out.size() - out_at);
        stream.next_out = out.data() + out_at;
        stream.avail_out = static_cast<uInt>(out_now);
        const int rc = ::deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
        in_at += in_now - stream.avail_in;
        out_at += out_now - stream.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) vorlin_foundation::fatal("zlib failed to deflate");
    }
    deflateEnd(&stream);
    out.resize(out_at);
    return out;
}

std::expected<std::vector<std::uint8_t>, std::string_view> inflate(std::span<const std::uint8_t> compressed,
                                                                   std::uint64_t expected_len) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) vorlin_foundation::fatal("zlib could not start an inflate stream");
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&stream};

    std::vector<std::uint8_t> out;
    // The recorded length is outside input: reserve no more than a bounded amount before output
    // shows that the stream really holds that much.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expected_len, max_initial_reserve)));
    std::size_t in_at = 0;
    std::uint8_t spare = 0;
    for (;;) {
        const std::size_t in_now = std::min(slice, compressed.size() - in_at);
        stream.next_in = const_cast<Bytef*>(compressed.data() + in_at);
        stream.avail_in = static_cast<uInt>(in_now);
        std::size_t out_now = 0;
        bool into_spare = false;
        if (out.size() < expected_len) {
            if (out.size() == out.capacity()) {
                const std::uint64_t grown = std::max<std::uint64_t>(out.capacity() * 2, 4096);
                out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(grown, expected_len)));
            }
            const std::size_t at = out.size();
            out_now = std::min<std::size_t>({slice, out.capacity() - at, static_cast<std::size_t>(expected_len - at)});
            out.resize(at + out_now);
            stream.next_out = out.data() + at;
        } else {
            // One byte past the expected length tells a longer stream from an exact one.
            into_spare = true;
            out_now = 1;
            stream.next_out = &spare;
        }
        stream.avail_out = static_cast<uInt>(out_now);
        const int rc = ::inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = out_now - stream.avail_out;
        const std::size_t consumed = in_now - stream.avail_in;
        in_at += consumed;
        if (into_spare) {
            if (produced > 0) return std::unexpected(std::string_view("compressed length"));
        } else {
            out.resize(out.size() - stream.avail_out);
        }
        if (rc == Z_STREAM_END) break;
        if (rc == Z_BUF_ERROR) {
            // No progress: the input ran out before the final block.
            if (produced == 0 && consumed == 0) return std::unexpected(std::string_view("compression"));
            continue;
        }
        if (rc != Z_OK) return std::unexpected(std::string_view("compression"));
        if (produced == 0 && consumed == 0 && in_at == compressed.size()) {
            return std::unexpected(std::string_view("compression"));
        }
    }
    if (out.size() != expected_len) return std::unexpected(std::string_view("compressed length"));
    return out;
}

}  // namespace vorlin_history::deflate
