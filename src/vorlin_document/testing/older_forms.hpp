// Test support: stored forms that the writers no longer make, written byte by byte from their
// layouts: rich text runs chunks of every version, paint extension chunks of versions 1 and 2, a
// version 1 fill chunk and a generation 3 scene body. Used by tests and fuzz corpora only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_document/testing/fixtures.hpp"

namespace vorlin_document::testing {

// One span of a rich text runs chunk; the members a version does not store are left out.
struct SpanFields {
    std::uint32_t start = 0;
    std::uint32_t end = 1;
    std::vector<std::pair<std::string, std::uint16_t>> features;
    double baseline_shift = 0;
    std::optional<std::string> link;
    std::uint8_t line_style = 0;
    double thickness = 0;
    std::optional<double> line_offset;
    bool background = false;
};

// A rich text runs chunk written field by field in the layout of its version.
class Txrc {
public:
    explicit Txrc(std::uint32_t version) : version_(version) {
        f_.ascii("TXRC");
        f_.u32(version);
    }

    void string(std::string_view s) {
        f_.u16(static_cast<std::uint16_t>(s.size()));
        f_.ascii(s);
    }
    // family "Inter", weight 400, upright, size 12, automatic line height, no letter spacing, no
    // decoration, original case.
    void core(std::uint16_t weight = 400) {
        string("Inter");
        f_.u16(weight);
        f_.u8(0);
        f_.f64(12);
        f_.u8(0);
        f_.f64(0);
        f_.u8(0);
        f_.f64(0);
        f_.u8(0);
        f_.u8(0);
    }
    // Two columns, a gap of 8, a drop cap of 3 lines without family, an indent, hyphenation off,
    // language "de", a numbered list, centred vertically: whatever the version holds of it.
    void flow() {
        if (version_ < 2) return;
        f_.u8(2);
        f_.u8(1);
        f_.f64(8);
        f_.u8(1);  // drop cap
        f_.u8(3);
        f_.u8(0);
        string("");
        f_.u8(0);
        f_.u16(0);
        f_.u8(0);
        f_.u32(0);
        if (version_ >= 3) {
            f_.u8(0);
            f_.f64(0);
            f_.u8(1);
            f_.f64(5);
            f_.u8(1);
        }
        if (version_ >= 4) f_.u8(0);
        if (version_ >= 5) {
            f_.u8(1);
            string("de");
        }
        if (version_ >= 11) {
            f_.u8(1);
            f_.u8(1);
            string("");
            f_.u8(0);
            f_.f64(0);
            f_.u32(3);
            f_.u8(0);
            f_.f64(0);
        }
        if (version_ >= 12) f_.u8(1);
    }
    void styles(std::vector<std::uint64_t> ids) {
        f_.u32(static_cast<std::uint32_t>(ids.size()));
        for (std::uint64_t id : ids) {
            f_.u64(id);
            string("Title");
            core();
            f_.f64(4);
            if (version_ >= 2) {
                f_.u8(1);
                flow();
            }
        }
    }
    void entries(std::uint64_t count) { f_.u64(count); }
    // An italic, upper-case entry with the flow and the given spans.
    void entry(std::uint64_t id, const std::vector<SpanFields>& spans) {
        f_.u64(id);
        f_.u8(1);
        f_.u8(0);
        f_.u8(1);
        f_.u8(0);
        f_.u64(0);
        f_.f64(0);
        f_.u8(0);
        f_.u32(0);
        if (version_ >= 13) f_.u8(1);
        flow();
        f_.u32(static_cast<std::uint32_t>(spans.size()));
        for (const auto& s : spans) span(s);
    }
    void span(const SpanFields& s) {
        f_.u32(s.start);
        f_.u32(s.end);
        core(700);
        f_.u8(0);
        f_.u32(0);
        f_.u8(0);
        f_.u64(0);
        if (version_ >= 6) {
            f_.u8(static_cast<std::uint8_t>(s.features.size()));
            for (const auto& [tag, value] : s.features) {
                f_.ascii(tag);
                f_.u16(value);
            }
        }
        if (version_ >= 7) f_.f64(s.baseline_shift);
        if (version_ >= 8) {
            f_.u8(s.link ? 1 : 0);
            if (s.link) string(*s.link);
        }
        if (version_ >= 9) {
            f_.u8(s.line_style);
            f_.f64(s.thickness);
            f_.u8(s.line_offset ? 1 : 0);
            f_.f64(s.line_offset.value_or(0));
        }
        if (version_ >= 10) {
            f_.u8(s.background ? 1 : 0);
            if (s.background) {
                f_.u32(0xFF0000FFu);
                f_.f64(2);
                f_.f64(1);
                f_.f64(1);
            }
        }
    }
    Bytes done() && { return std::move(f_).done(); }
    Fixture& raw() { return f_; }

private:
    std::uint32_t version_;
    Fixture f_;
};

// A rich text runs chunk of `version` with one style and one entry of two spans, each with all
// the members the version stores.
inline Bytes txrc_sample(std::uint32_t version) {
    SpanFields first;
    first.features = {{"kern", 0}, {"liga", 1}};
    first.baseline_shift = 2;
    first.link = "https://example.com";
    first.line_style = 3;
    first.thickness = 1;
    first.line_offset = -1;
    first.background = true;
    SpanFields second;
    second.start = 1;
    second.end = 2;
    Txrc t(version);
    t.styles({3});
    t.entries(1);
    t.entry(0, {first, second});
    return std::move(t).done();
}

// A paint extension chunk of version 1 (corners and shadow lists) or 2 (with a wrap without the
// around byte) for paint id 0.
inline Bytes pntx_sample(std::uint32_t version) {
    Fixture f;
    f.ascii("PNTX");
    f.u32(version);
    f.u64(1);
    f.u64(0);
    f.u8(version >= 2 ? 0x0F : 0x07);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) f.f32(v);
    for (int list = 0; list < 2; ++list) {
        f.u32(1);
        for (float v : {1.0f, 2.0f, 3.0f, 0.0f}) f.f32(v);
        f.u32(0x80000000u);
    }
    if (version >= 2) {
        f.f32(4);
        f.u8(5);
    }
    return std::move(f).done();
}

// A version 1 fill chunk of two 57-byte records (nodes 1 and 2).
inline Bytes fill_v1_sample() {
    Fixture f;
    f.ascii("FILL");
    f.u32(1);
    f.u64(2);
    for (std::uint64_t id : {1, 2}) {
        f.u64(id);
        for (int i = 0; i < 32; ++i) f.u8(static_cast<std::uint8_t>(i * 7 + id));
        f.u32(640);
        f.u32(480);
        f.u8(static_cast<std::uint8_t>(id));
        f.f32(1);
        f.f32(0.5f);
    }
    return std::move(f).done();
}

// A generation 3 body from the layout: a group holding a rectangle, then `extra` as a third node.
inline Bytes generation_3(std::uint8_t extra_kind, std::uint8_t constraint = 0) {
    Fixture f;
    f.ascii("IVORLIN3");
    for (double v : {10.0, 20.0, 1.0, 800.0, 600.0}) f.f64(v);
    f.u64(8);
    f.u64(3);
    const auto node = [&](std::uint64_t id, std::uint64_t parent, std::uint8_t kind, std::uint8_t c) {
        f.u64(id);
        f.u64(parent);
        f.u8(kind);
        f.u8(0);
        f.u8(c);
        f.u8(0);
        f.zeros(4);
        for (double v : {0.0, 0.0, 40.0, 30.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0}) f.f64(v);
        f.u32(0xFF0000FFu);
    };
    node(1, 0, 1, 0);
    node(2, 1, 0, 0);
    node(3, 0, extra_kind, constraint);
    f.u64(0);
    Bytes bytes = std::move(f).done();
    seal(bytes);
    return bytes;
}

}  // namespace vorlin_document::testing
