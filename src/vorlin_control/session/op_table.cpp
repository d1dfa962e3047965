// The descriptions of the 186 operations, expanded from the operation tables, and the checks that
// hold the tables to their published shape.
#include "vorlin_control/session/op_table.hpp"

#include <algorithm>
#include <array>
#include <iterator>

// The operation structs hold strings and vectors; offsetof on them is supported by g++.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace vorlin_control::session {

namespace ops {
using ::vorlin_json::record::FieldDesc;

#define FIELDS(Variant, doc_)                  \
    namespace Variant##_description {          \
    using Self = Variant;                      \
    constexpr std::string_view doc = doc_;     \
    constexpr FieldDesc all_fields[] = {
#define F(member, key, K, presence, doc) \
    ::vorlin_json::record::field<K, decltype(presence)>(#member, key, doc, VORLIN_FIELD_OFFSET(Self, member)),
#define END(Variant)                                                                 \
    FieldDesc{}                                                                      \
    }                                                                                \
    ;                                                                                \
    constexpr std::span<const FieldDesc> fields(all_fields, std::size(all_fields) - 1); \
    }
#define ALIAS(Variant, member, key)
#include "vorlin_control/session/ops/diagnostics.def"
#include "vorlin_control/session/ops/selection_structure.def"
#include "vorlin_control/session/ops/geometry_paint.def"
#include "vorlin_control/session/ops/flow_layout.def"
#include "vorlin_control/session/ops/text.def"
#include "vorlin_control/session/ops/versions_pages.def"
#include "vorlin_control/session/ops/layers_exports.def"
#include "vorlin_control/session/ops/view_document.def"
#include "vorlin_control/session/ops/components.def"
#include "vorlin_control/session/ops/variables_styles.def"
#include "vorlin_control/session/ops/behaviour.def"
#include "vorlin_control/session/ops/arrangement_agent.def"
#undef FIELDS
#undef F
#undef END
#undef ALIAS
}  // namespace ops

namespace {

using vorlin_json::record::AliasDesc;
using vorlin_json::record::FieldDesc;
using vorlin_json::record::Presence;
using vorlin_json::record::TypeDesc;

struct OpRow {
    std::size_t position;
    std::string_view name;
    std::string_view variant;
    std::string_view decoder;
    std::string_view doc;
    std::span<const FieldDesc> fields;
};

constexpr OpRow rows[] = {
#define OP(position, name, Variant, decoder) \
    {position, name, #Variant, #decoder, ops::Variant##_description::doc, ops::Variant##_description::fields},
#include "vorlin_control/session/op_names.def"
#undef OP
};

struct AliasRow {
    Op op;
    AliasDesc alias;
};

// Further keys, sorted by operation so that each operation's rows are one run.
constexpr auto alias_rows = [] {
    std::array rows_ = {
#define FIELDS(Variant, doc)
#define F(member, key, K, presence, doc)
#define END(Variant)
#define ALIAS(Variant, member, key) \
    AliasRow{Op::Variant, AliasDesc{vorlin_json::record::field_index(ops::Variant##_description::fields, #member), key}},
#include "vorlin_control/session/ops/diagnostics.def"
#include "vorlin_control/session/ops/selection_structure.def"
#include "vorlin_control/session/ops/geometry_paint.def"
#include "vorlin_control/session/ops/flow_layout.def"
#include "vorlin_control/session/ops/text.def"
#include "vorlin_control/session/ops/versions_pages.def"
#include "vorlin_control/session/ops/layers_exports.def"
#include "vorlin_control/session/ops/view_document.def"
#include "vorlin_control/session/ops/components.def"
#include "vorlin_control/session/ops/variables_styles.def"
#include "vorlin_control/session/ops/behaviour.def"
#include "vorlin_control/session/ops/arrangement_agent.def"
#undef FIELDS
#undef F
#undef END
#undef ALIAS
    };
    std::sort(rows_.begin(), rows_.end(), [](const AliasRow& a, const AliasRow& b) { return a.op < b.op; });
    std::array<AliasDesc, rows_.size()> aliases{};
    std::array<Op, rows_.size()> owners{};
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        aliases[i] = rows_[i].alias;
        owners[i] = rows_[i].op;
    }
    return std::pair{aliases, owners};
}();

constexpr std::span<const AliasDesc> aliases_of(Op op) {
    const auto& owners = alias_rows.second;
    std::size_t first = 0;
    while (first < owners.size() && owners[first] != op) ++first;
    std::size_t last = first;
    while (last < owners.size() && owners[last] == op) ++last;
    return std::span<const AliasDesc>(alias_rows.first).subspan(first, last - first);
}

// Not record_type: building and dropping an operation's struct is Command's own switch, and 186
// more constructors and destructors would double this file's compile time.
constexpr TypeDesc op_record(std::string_view name, std::string_view self_description, std::string_view type_key,
                             std::string_view doc, std::span<const FieldDesc> fields, Op op, std::size_t size,
                             std::size_t align) {
    TypeDesc t;
    t.name = name;
    t.self_description = self_description;
    t.type_key = type_key;
    t.doc = doc;
    t.fields = fields;
    t.aliases = aliases_of(op);
    t.size = size;
    t.align = align;
    return t;
}

constexpr TypeDesc op_types[] = {
#define OP(position, name, Variant, decoder)                                                                  \
    op_record(#Variant, "struct variant Command::" #Variant, "vorlin_control::session::Command::" #Variant,    \
              ops::Variant##_description::doc, ops::Variant##_description::fields, Op::Variant,              \
              sizeof(ops::Variant), alignof(ops::Variant)),
#include "vorlin_control/session/op_names.def"
#undef OP
};

constexpr std::array<std::string_view, std::size(rows)> names = [] {
    std::array<std::string_view, std::size(rows)> out{};
    for (std::size_t i = 0; i < std::size(rows); ++i) out[i] = rows[i].name;
    return out;
}();

// The checks below hold the tables to the published operation set.

constexpr bool positions_in_order() {
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        if (rows[i].position != i) return false;
    }
    return true;
}
static_assert(std::size(rows) == op_count && positions_in_order(), "186 operations, in table order");

// "go_to_main_component" is GoToMainComponent; the decoder is decode_command_ and the op name.
constexpr bool names_agree() {
    for (const OpRow& r : rows) {
        std::array<char, 64> camel{};
        std::size_t n = 0;
        bool upper = true;
        for (char c : r.name) {
            if (c == '_') {
                upper = true;
                continue;
            }
            camel[n++] = upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            upper = false;
        }
        if (std::string_view(camel.data(), n) != r.variant) return false;
        constexpr std::string_view prefix = "decode_command_";
        if (!r.decoder.starts_with(prefix) || r.decoder.substr(prefix.size()) != r.name) return false;
        if (r.name.size() < 3 || r.name.size() > 20) return false;
    }
    std::array<std::string_view, std::size(rows)> sorted{};
    for (std::size_t i = 0; i < std::size(rows); ++i) sorted[i] = rows[i].name;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}
static_assert(names_agree(), "variant names are the op names in UpperCamelCase, decoders decode_command_<op>");

constexpr std::size_t count_fields(auto predicate) {
    std::size_t n = 0;
    for (const OpRow& r : rows) {
        for (const FieldDesc& f : r.fields) n += predicate(r, f) ? 1 : 0;
    }
    return n;
}
static_assert(count_fields([](const OpRow&, const FieldDesc&) { return true; }) == 426, "426 fields");
static_assert(count_fields([](const OpRow&, const FieldDesc& f) { return f.presence == Presence::required; }) == 153,
              "153 required fields");
static_assert(count_fields([](const OpRow&, const FieldDesc& f) { return f.publishes_default(); }) == 270,
              "270 fields with a published default");

constexpr bool is_field(const OpRow& r, const FieldDesc& f, std::string_view op, std::string_view key) {
    return r.name == op && f.key == key;
}
// Optional without a published default: exactly these three.
static_assert(count_fields([](const OpRow& r, const FieldDesc& f) {
                  const bool without = f.presence != Presence::required && !f.publishes_default();
                  const bool listed = is_field(r, f, "resize_quantization", "quantum") || is_field(r, f, "grid", "step") ||
                                      is_field(r, f, "save", "to");
                  return without != listed;
              }) == 0,
              "quantum, step and to are the three optional fields without a default");
// The array form needs the element of exactly these two optional fields.
static_assert(count_fields([](const OpRow& r, const FieldDesc& f) {
                  const bool strict = f.presence == Presence::optional_strict;
                  const bool listed = is_field(r, f, "resize_quantization", "quantum") || is_field(r, f, "grid", "step");
                  return strict != listed;
              }) == 0,
              "quantum and step are the two strict optional fields");

constexpr std::string_view unit_ops[] = {
    "Memory",   "DemoStep", "DemoReset",       "DemoClose",        "WhatsNew",    "SelectAll",       "PointerUp",
    "Cancel",   "Deselect", "Undo",            "Redo",             "Duplicate",   "Group",           "Frame",
    "Ungroup",  "AddRectangle", "AddEllipse",  "Delete",           "AddAutoLayout", "TextStyles",    "DetachTextStyle",
    "Fit",      "Activate", "Origin",          "Reopen",           "CreateComponent", "CombineAsVariants", "Components",
    "Variables", "Charts",  "ReplayEnd",       "Scenarios",        "Copy",        "Cut",
};
constexpr bool unit_ops_agree() {
    std::size_t units = 0;
    for (const OpRow& r : rows) {
        const bool listed = std::find(std::begin(unit_ops), std::end(unit_ops), r.variant) != std::end(unit_ops);
        if (r.fields.empty() != listed) return false;
        units += r.fields.empty() ? 1 : 0;
    }
    return units == 34 && std::size(unit_ops) == 34;
}
static_assert(unit_ops_agree(), "the 34 operations without fields");

constexpr bool one_alias() {
    if (alias_rows.first.size() != 2) return false;
    for (std::size_t i = 0; i < alias_rows.first.size(); ++i) {
        const OpRow& r = rows[static_cast<std::size_t>(alias_rows.second[i])];
        const AliasDesc& a = alias_rows.first[i];
        if (a.key != "jobId" || a.field >= r.fields.size() || r.fields[a.field].key != "job_id") return false;
    }
    return alias_rows.second[0] == Op::ExportStatus && alias_rows.second[1] == Op::ExportCancel;
}
static_assert(one_alias(), "one alias, jobId, on the job_id fields of export_status and export_cancel");

static_assert(rows[static_cast<std::size_t>(Op::TextStyle)].fields.size() == 30, "text_style has 30 fields");
static_assert(std::all_of(std::begin(rows), std::end(rows), [](const OpRow& r) { return r.fields.size() <= 64; }),
              "the decoder tracks at most 64 fields of a record");

}  // namespace

std::span<const std::string_view> op_names() { return names; }

std::string_view op_name(Op op) { return names[static_cast<std::size_t>(op)]; }

const TypeDesc& op_type(Op op) { return op_types[static_cast<std::size_t>(op)]; }

}  // namespace vorlin_control::session
