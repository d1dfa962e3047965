// Export settings: texts of formats and sizes, the suffix rule, size printing, and the "EXPT" chunk
// with the refusals of each reading step.
#include "vorlin_document/exports.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace vorlin_document::exports;
using vorlin_foundation::ErrorKind;

TEST(Exports, FormatNames) {
    EXPECT_EQ(ExportFormat::parse("PNG"), ExportFormat::Png);
    EXPECT_EQ(ExportFormat::parse("Jpeg"), ExportFormat::Jpg);
    EXPECT_EQ(ExportFormat::parse("jpg"), ExportFormat::Jpg);
    EXPECT_EQ(ExportFormat::parse("svg"), ExportFormat::Svg);
    EXPECT_EQ(ExportFormat::parse("pdf"), ExportFormat::Pdf);
    EXPECT_EQ(ExportFormat::parse(" png"), std::nullopt);
    EXPECT_EQ(ExportFormat::parse(""), std::nullopt);
    EXPECT_EQ(ExportFormat(ExportFormat::Pdf).name(), "pdf");
}

TEST(Exports, SizeTexts) {
    struct Case {
        const char* text;
        std::optional<ExportConstraint> constraint;
    };
    const Case cases[] = {
        {"2", ExportConstraint::of_scale(2)},       {"2x", ExportConstraint::of_scale(2)},
        {"2X", ExportConstraint::of_scale(2)},      {" 0.5x ", ExportConstraint::of_scale(0.5f)},
        {"1e0x", ExportConstraint::of_scale(1)},    {"2 x", ExportConstraint::of_scale(2)},
        {"0.01x", ExportConstraint::of_scale(0.01f)}, {"4", ExportConstraint::of_scale(4)},
        {"100w", ExportConstraint::of_width(100)},  {"100 W", ExportConstraint::of_width(100)},
        {" 100 w ", ExportConstraint::of_width(100)}, {"+100w", ExportConstraint::of_width(100)},
        {"768h", ExportConstraint::of_height(768)}, {"16384h", ExportConstraint::of_height(16'384)},
        {"", std::nullopt},                          {"x", std::nullopt},
        {"0w", std::nullopt},                        {"16385h", std::nullopt},
        {"-5w", std::nullopt},                       {"100px", std::nullopt},
        {"5", std::nullopt},                         {"0.001x", std::nullopt},
        {"0.009x", std::nullopt},                    {"4.001x", std::nullopt},
        {"inf", std::nullopt},                       {"nan", std::nullopt},
        {"2xx", std::nullopt},                       {"100.5w", std::nullopt},
        {"4.0001x", std::nullopt},                   {"4.0001", std::nullopt},
        {"16385w", std::nullopt},                    {"16384W", ExportConstraint::of_width(16'384)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExportConstraint::parse(c.text), c.constraint);
    }
}

TEST(Exports, NumbersAndLabels) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {{2, "2"},       {0.5f, "0.5"}, {1.25f, "1.25"}, {100, "100"},   {1.005f, "1"},
                          {0, "0"},       {0.1f, "0.1"}, {3, "3"},        {16384, "16384"}, {2.999f, "3"},
                          {0.333f, "0.33"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_number(c.value), c.text);
    }
    EXPECT_EQ(ExportConstraint::of_scale(1).label(), "1x");
    EXPECT_EQ(ExportConstraint::of_scale(0.333f).label(), "0.33x");
    EXPECT_EQ(ExportConstraint::of_width(512).label(), "512w");
    EXPECT_EQ(ExportConstraint::of_height(768).label(), "768h");
    for (std::uint32_t px : {1u, 7u, 512u, 16'384u}) {
        EXPECT_EQ(ExportConstraint::parse(ExportConstraint::of_width(px).label()), ExportConstraint::of_width(px));
        EXPECT_EQ(ExportConstraint::parse(ExportConstraint::of_height(px).label()), ExportConstraint::of_height(px));
    }
    for (int hundredths = 1; hundredths <= 400; ++hundredths) {
        const auto scale = ExportConstraint::parse(format_number(static_cast<float>(hundredths) / 100) + "x");
        ASSERT_TRUE(scale) << hundredths;
        EXPECT_EQ(scale->label(), format_number(static_cast<float>(hundredths) / 100) + "x");
    }
}

TEST(Exports, SuffixRuleAndValidation) {
    struct Case {
        std::string suffix;
        bool valid;
    };
    std::string sixty_four_accents;
    for (int i = 0; i < 64; ++i) sixty_four_accents += "\xC3\xA9";
    const Case cases[] = {{"", true},
                          {"@2x", true},
                          {std::string(64, 's'), true},
                          {sixty_four_accents, true},
                          {std::string(65, 's'), false},
                          {"a/b", false},
                          {"a:b", false},
                          {"a\\b", false},
                          {"a\tb", false},
                          {"a\nb", false},
                          {"a\xC2\x85", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        EXPECT_EQ(is_export_suffix(c.suffix), c.valid);
        auto setting = ExportSetting::validated({ExportFormat::Png, ExportConstraint::of_scale(1), c.suffix, true});
        EXPECT_EQ(setting.has_value(), c.valid);
    }
    const std::vector<ExportConstraint> refused = {
        ExportConstraint::of_scale(std::numeric_limits<float>::quiet_NaN()), ExportConstraint::of_scale(4.01f),
        ExportConstraint::of_scale(0.009f), ExportConstraint::of_width(0), ExportConstraint::of_height(16'385)};
    for (const auto& constraint : refused) {
        auto setting = ExportSetting::validated({ExportFormat::Svg, constraint, "", false});
        ASSERT_FALSE(setting);
        EXPECT_EQ(setting.error().kind(), ErrorKind::InvalidDocument);
    }
}

ExportSetting setting(ExportConstraint constraint, std::string suffix = "", ExportFormat format = ExportFormat::Png) {
    return {format, constraint, std::move(suffix), true};
}

TEST(Exports, ChunkRoundTripAndLimits) {
    const Bytes empty = {'E', 'X', 'P', 'T', 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(encode_export_chunk({}), empty);
    EXPECT_EQ(encode_export_chunk({{7, {}}}), empty);
    auto none = decode_export_chunk(empty);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    std::vector<ExportSetting> many;
    for (int i = 0; i < 32; ++i) {
        many.push_back(setting(i % 3 == 0   ? ExportConstraint::of_scale(static_cast<float>(i + 1) / 10)
                               : i % 3 == 1 ? ExportConstraint::of_width(static_cast<std::uint32_t>(i * 100 + 1))
                                            : ExportConstraint::of_height(16'384),
                               std::string(1, '@').append(std::to_string(i)), static_cast<ExportFormat::Code>(i % 4)));
    }
    const ExportMap map = {{3, many}, {9, {setting(ExportConstraint::of_width(512), "Кнопка")}}};
    auto bytes = encode_export_chunk(map);
    ASSERT_TRUE(bytes) << bytes.error().debug_string();
    auto back = decode_export_chunk(*bytes);
    ASSERT_TRUE(back) << back.error().debug_string();
    EXPECT_EQ(*back, map);

    many.push_back(setting(ExportConstraint::of_scale(1)));
    auto too_many = encode_export_chunk({{3, many}});
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error().kind(), ErrorKind::Capacity);
    auto out_of_range = encode_export_chunk({{3, {setting(ExportConstraint::of_scale(100.5f))}}});
    ASSERT_FALSE(out_of_range);
    EXPECT_EQ(out_of_range.error().kind(), ErrorKind::InvalidDocument);
}

// Layer 5 (and `second_id` when not 0) with one setting of kind `kind` and value `value`.
Bytes one_setting(std::uint8_t kind, float value, std::uint8_t format = 0, std::uint8_t text = 1,
                  std::uint64_t second_id = 0) {
    vorlin_foundation::bytes::ByteWriter out;
    out.text("EXPT");
    out.u32(1);
    out.u32(second_id ? 2 : 1);
    for (std::uint64_t id : {std::uint64_t{5}, second_id}) {
        if (id == 0) continue;
        out.u64(id);
        out.u32(1);
        out.u8(format);
        out.u8(kind);
        out.f32(value);
        out.u8(text);
        out.u16(0);
    }
    return std::move(out).take();
}

TEST(Exports, ChunkReadRefusals) {
    auto width = decode_export_chunk(one_setting(1, 512.0f));
    ASSERT_TRUE(width);
    EXPECT_EQ(width->at(5)[0].constraint, ExportConstraint::of_width(512));
    EXPECT_TRUE(decode_export_chunk(one_setting(0, 4.0f)));

    Bytes count_33 = one_setting(0, 1);
    count_33[20] = 33;
    Bytes count_0 = one_setting(0, 1);
    count_0[20] = 0;
    Bytes newer = one_setting(0, 1);
    newer[4] = 2;
    Bytes version_0 = one_setting(0, 1);
    version_0[4] = 0;
    Bytes extra = one_setting(0, 1);
    extra.push_back(0);
    struct Case {
        const char* name;
        Bytes bytes;
        ErrorKind kind;
    };
    const std::vector<Case> cases = {
        {"width 512.5", one_setting(1, 512.5f), ErrorKind::InvalidDocument},
        {"height 16,385", one_setting(2, 16'385.0f), ErrorKind::InvalidDocument},
        {"width 0", one_setting(1, 0.0f), ErrorKind::InvalidDocument},
        {"scale 4.01", one_setting(0, 4.01f), ErrorKind::InvalidDocument},
        {"scale 0.009", one_setting(0, 0.009f), ErrorKind::InvalidDocument},
        {"scale NaN", one_setting(0, std::numeric_limits<float>::quiet_NaN()), ErrorKind::InvalidDocument},
        {"format 4", one_setting(0, 1, 4), ErrorKind::InvalidDocument},
        {"kind 3", one_setting(3, 1), ErrorKind::InvalidDocument},
        {"text 2", one_setting(0, 1, 0, 2), ErrorKind::InvalidDocument},
        {"equal layer ids", one_setting(0, 1, 0, 1, 5), ErrorKind::InvalidDocument},
        {"falling layer ids", one_setting(0, 1, 0, 1, 4), ErrorKind::InvalidDocument},
        {"33 settings", count_33, ErrorKind::InvalidDocument},
        {"0 settings", count_0, ErrorKind::InvalidDocument},
        {"version 2", newer, ErrorKind::NewerVersion},
        {"version 0", version_0, ErrorKind::UnsupportedVersion},
        {"other magic", Bytes{'E', 'X', 'P', 'X', 1, 0, 0, 0, 0, 0, 0, 0}, ErrorKind::UnsupportedVersion},
        {"three bytes", Bytes{'E', 'X', 'P'}, ErrorKind::InvalidDocument},
        {"no count", Bytes{'E', 'X', 'P', 'T', 1, 0, 0, 0}, ErrorKind::InvalidDocument},
        {"bytes left over", extra, ErrorKind::InvalidDocument},
        {"above 16 MiB", Bytes(max_chunk_bytes + 1), ErrorKind::Capacity},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = decode_export_chunk(c.bytes);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().kind(), c.kind);
    }
    const Bytes good = one_setting(1, 512.0f, 2, 0, 9);
    for (std::size_t length = 0; length < good.size(); ++length) {
        EXPECT_FALSE(decode_export_chunk(vorlin_foundation::bytes::ByteSpan(good).first(length))) << length;
    }
    // Every one-byte change is refused or reads as settings that write back as those bytes.
    Bytes changed = good;
    for (std::size_t at = 0; at < changed.size(); ++at) {
        for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x01}, std::uint8_t{0x40}, std::uint8_t{0xFF}}) {
            changed[at] = value;
            if (auto decoded = decode_export_chunk(changed)) {
                auto again = encode_export_chunk(*decoded);
                ASSERT_TRUE(again) << "byte " << at;
                EXPECT_EQ(*again, changed) << "byte " << at << " set to " << int(value);
            }
            changed[at] = good[at];
        }
    }
}

}  // namespace
