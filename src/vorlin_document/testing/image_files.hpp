// Test support: PNG and JPEG headers built byte by byte (signature, IHDR, frame header, EXIF
// orientation), enough for the header sniffer and the image store. Used by tests only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "vorlin_foundation/bytes.hpp"

namespace vorlin_document::testing::image_files {

using vorlin_foundation::bytes::Bytes;

inline void be16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
inline void be32(Bytes& out, std::uint32_t v) {
    be16(out, static_cast<std::uint16_t>(v >> 16));
    be16(out, static_cast<std::uint16_t>(v));
}

// A PNG signature and IHDR of this size; `salt` makes distinct files of equal size.
inline Bytes png(std::uint32_t width, std::uint32_t height, std::uint32_t salt = 0) {
    Bytes out = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'};
    be32(out, width);
    be32(out, height);
    be32(out, salt);
    return out;
}

// An APP1 segment whose EXIF block holds one orientation entry, in either byte order.
inline Bytes app1(std::uint16_t orientation, bool little = false) {
    Bytes tiff = little ? Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0} : Bytes{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1};
    const auto u16 = [&](std::uint16_t v) {
        if (little) {
            tiff.push_back(static_cast<std::uint8_t>(v));
            tiff.push_back(static_cast<std::uint8_t>(v >> 8));
        } else {
            be16(tiff, v);
        }
    };
    u16(0x0112);
    u16(3);  // SHORT
    u16(0);
    u16(1);  // count 1
    u16(orientation);
    u16(0);
    Bytes out = {0xFF, 0xE1};
    be16(out, static_cast<std::uint16_t>(2 + 6 + tiff.size()));
    for (char c : std::string("Exif")) out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), tiff.begin(), tiff.end());
    return out;
}

inline Bytes frame(std::uint32_t width, std::uint32_t height) {
    Bytes out = {0xFF, 0xC0};
    be16(out, 11);
    out.push_back(8);
    be16(out, static_cast<std::uint16_t>(height));
    be16(out, static_cast<std::uint16_t>(width));
    out.insert(out.end(), {1, 1, 0x11, 0});
    return out;
}

inline Bytes jpeg(std::initializer_list<Bytes> segments) {
    Bytes out = {0xFF, 0xD8};
    for (const auto& s : segments) out.insert(out.end(), s.begin(), s.end());
    out.insert(out.end(), {0xFF, 0xDA, 0, 2, 0xFF, 0xD9});
    return out;
}

}  // namespace vorlin_document::testing::image_files
