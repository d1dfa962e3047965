// Export plans: targets and their refusals, settings and their limits, the reading order of frames,
// component libraries, relative file names and unique names.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "vorlin_shell/exports.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"
#include "vorlin_scene/components/component_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::exports;
using vorlin_shell::model::testing::make_node;
using vorlin_shell::model::testing::rect;

Node frame(NodeId id, double x, double y, double w = 100, double h = 100, std::optional<NodeId> parent = std::nullopt) {
    return make_node(id, parent, NodeKind::Frame, rect(x, y, x + w, y + h));
}

Node shape(NodeId id, NodeKind kind, std::optional<NodeId> parent = std::nullopt) {
    return make_node(id, parent, kind, rect(0, 0, 10, 10));
}

Model model_of(std::vector<Node> nodes) {
    auto scene = Scene::from_nodes(nodes);
    if (!scene) vorlin_foundation::fatal("test scene refused");
    return vorlin_shell::model::testing::model(std::move(*scene));
}

ExportSetting scale(float factor, std::string suffix = {}) {
    ExportSetting s = default_setting();
    s.constraint = ExportConstraint::of_scale(factor);
    s.suffix = std::move(suffix);
    return s;
}

ExportRequest request(ExportTarget::Layers layers, std::optional<std::vector<ExportSetting>> settings = std::nullopt) {
    return ExportRequest{"out", std::move(settings), ExportTarget{std::move(layers)}};
}

ExportRequest request_of(ExportTarget target) { return ExportRequest{"out", std::nullopt, std::move(target)}; }

std::vector<NodeId> nodes_of(const ExportPlan& plan) {
    std::vector<NodeId> ids;
    for (const auto& e : plan) ids.push_back(e.node);
    return ids;
}

// Page 2 ("Second") parked on the shelf as read, its summary listing layers 50 and 51.
void park_second_page(Model& m) {
    auto stored = std::make_shared<pages::shelf::StoredPage>();
    stored->summary.ids = {50, 51};
    pages::Slot slot;
    slot.id = 2;
    slot.name = "Second";
    slot.shelved = pages::shelf::Shelved::stored_page(2, std::move(stored), m.editor.policy(), m.shelf.decode_log);
    m.shelf.slots.push_back(std::move(slot));
}

TEST(ExportPlan, TargetsNameTheirLayersInTheirOrder) {
    Model m = model_of({frame(1, 0, 0), shape(2, NodeKind::Group), shape(6, NodeKind::Rectangle, 2), frame(3, 200, 0),
                        shape(4, NodeKind::Rectangle, 3), shape(5, NodeKind::Ellipse)});
    m.export_settings[4] = {scale(2, "@2x")};
    m.export_settings[1] = {scale(1)};
    m.export_settings[99] = {scale(1)};  // not on this page
    m.editor.replace_selection({5, 2});

    auto selection = m.export_plan(request_of(ExportTarget{ExportTarget::Selection{}}));
    ASSERT_TRUE(selection);
    EXPECT_EQ(nodes_of(*selection), (std::vector<NodeId>{2, 5}));

    auto layers = m.export_plan(request(ExportTarget::Layers{{5, 1, 5}}));
    ASSERT_TRUE(layers);
    EXPECT_EQ(nodes_of(*layers), (std::vector<NodeId>{5, 1, 5}));  // repeats kept

    auto marked = m.export_plan(request_of(ExportTarget{ExportTarget::Marked{}}));
    ASSERT_TRUE(marked);
    EXPECT_EQ(nodes_of(*marked), (std::vector<NodeId>{1, 4}));  // by id, not page order
    EXPECT_EQ((*marked)[1].settings, (std::vector<ExportSetting>{scale(2, "@2x")}));

    auto frames = m.export_plan(request_of(ExportTarget{ExportTarget::Frames{}}));
    ASSERT_TRUE(frames);
    EXPECT_EQ(nodes_of(*frames), (std::vector<NodeId>{1, 3}));  // groups and shapes left out
}

TEST(ExportPlan, EmptyTargetsAndUnknownLayersAreRefused) {
    Model m = model_of({shape(1, NodeKind::Group), shape(2, NodeKind::Rectangle), frame(3, 0, 0, 100, 100, 1)});
    park_second_page(m);
    struct Case {
        const char* name;
        ExportTarget target;
        std::string message;
    };
    const Case cases[] = {
        {"empty selection", {ExportTarget::Selection{}}, std::string(nothing_selected)},
        {"empty list", {ExportTarget::Layers{}}, "No layers to export"},
        {"nothing marked", {ExportTarget::Marked{}}, "No layer on this page has export settings"},
        {"only groups on top", {ExportTarget::Frames{}}, "This page has no top-level frames"},
        {"a layer of no page", {ExportTarget::Layers{{2, 77}}}, "Unknown node 77"},
        {"a layer of another page",
         {ExportTarget::Layers{{2, 51}}},
         "Unknown node 51 on page \"Page 1\"; the layer is on \"Second\": show that page first, or pass --page "
         "\"Second\" to an export of the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = m.export_plan(request_of(c.target));
        ASSERT_FALSE(plan);
        EXPECT_EQ(plan.error(), c.message);
    }
    EXPECT_EQ(m.status, "Ready");
}

TEST(ExportPlan, PageOfNodeLooksAtThePageShowingThenParkedPagesInOrder) {
    Model m = model_of({shape(1, NodeKind::Rectangle)});
    park_second_page(m);
    // Page 3, decoded, answers from its scene (layer 60), not from its summary (layer 61).
    auto stored = std::make_shared<pages::shelf::StoredPage>();
    stored->summary.ids = {61};
    auto scene = Scene::from_nodes(std::vector<Node>{shape(60, NodeKind::Rectangle), shape(50, NodeKind::Ellipse)});
    ASSERT_TRUE(scene);
    auto parts = std::make_shared<pages::shelf::PageParts>();
    parts->scene = std::move(*scene);
    pages::Slot third;
    third.id = 3;
    third.name = "Third";
    third.shelved = pages::shelf::Shelved::stored_page(3, std::move(stored), m.editor.policy(), m.shelf.decode_log);
    ASSERT_FALSE(third.shelved->set_decoded_parts(pages::shelf::DecodeOutcome(std::move(parts))));
    m.shelf.slots.push_back(std::move(third));

    EXPECT_EQ(m.page_of_node(1), 1u);
    EXPECT_EQ(m.page_of_node(50), 2u);  // the first page in page order that holds it
    EXPECT_EQ(m.page_of_node(60), 3u);
    EXPECT_EQ(m.page_of_node(61), std::nullopt);
    EXPECT_EQ(m.page_of_node(7), std::nullopt);
}

TEST(ExportPlan, SettingsComeFromTheRequestThenTheLayerThenTheDefault) {
    Model m = model_of({shape(1, NodeKind::Rectangle), shape(2, NodeKind::Rectangle)});
    m.export_settings[1] = {scale(3, "@3x"), scale(1)};

    auto own = m.export_plan(request(ExportTarget::Layers{{1, 2}}));
    ASSERT_TRUE(own);
    EXPECT_EQ((*own)[0].settings, m.export_settings[1]);
    ASSERT_EQ((*own)[1].settings.size(), 1u);
    const ExportSetting& fallback = (*own)[1].settings[0];
    EXPECT_EQ(fallback.format, ExportFormat::Png);
    EXPECT_EQ(fallback.constraint, ExportConstraint::of_scale(1));
    EXPECT_EQ(fallback.suffix, "");
    EXPECT_FALSE(fallback.text);

    const std::vector<ExportSetting> given = {scale(0.5f, "_small")};
    auto replaced = m.export_plan(request(ExportTarget::Layers{{1, 2}}, given));
    ASSERT_TRUE(replaced);
    EXPECT_EQ((*replaced)[0].settings, given);
    EXPECT_EQ((*replaced)[1].settings, given);

    auto none = m.export_plan(request(ExportTarget::Layers{{1, 2}}, std::vector<ExportSetting>{}));
    ASSERT_TRUE(none);
    EXPECT_TRUE((*none)[0].settings.empty());
    EXPECT_TRUE((*none)[1].settings.empty());
}

TEST(ExportPlan, SettingLimits) {
    Model m = model_of({shape(1, NodeKind::Rectangle)});
    const auto with = [](ExportConstraint c, std::string suffix = {}) {
        ExportSetting s = default_setting();
        s.constraint = c;
        s.suffix = std::move(suffix);
        return s;
    };
    struct Case {
        const char* name;
        ExportSetting setting;
        bool accepted;
    };
    const Case cases[] = {
        {"scale 4", with(ExportConstraint::of_scale(4.0f)), true},
        {"scale 4.0001", with(ExportConstraint::of_scale(4.0001f)), false},
        {"scale 0.01", with(ExportConstraint::of_scale(0.01f)), true},
        {"scale 0.009", with(ExportConstraint::of_scale(0.009f)), false},
        {"scale NaN", with(ExportConstraint::of_scale(std::numeric_limits<float>::quiet_NaN())), false},
        {"scale infinite", with(ExportConstraint::of_scale(std::numeric_limits<float>::infinity())), false},
        {"width 16384", with(ExportConstraint::of_width(16384)), true},
        {"width 16385", with(ExportConstraint::of_width(16385)), false},
        {"height 0", with(ExportConstraint::of_height(0)), false},
        {"height 1", with(ExportConstraint::of_height(1)), true},
        {"suffix with a colon", with(ExportConstraint::of_scale(1), "a:b"), false},
        {"suffix of 65 characters", with(ExportConstraint::of_scale(1), std::string(65, 'a')), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first bad setting of a list fails the whole plan.
        auto plan = m.export_plan(request(ExportTarget::Layers{{1}}, std::vector<ExportSetting>{scale(1), c.setting}));
        EXPECT_EQ(plan.has_value(), c.accepted);
        if (!plan) {
            EXPECT_EQ(plan.error(), "Invalid export setting");
        }
    }
    // Stored settings pass the same test.
    m.export_settings[1] = {with(ExportConstraint::of_width(16385))};
    auto stored = m.export_plan(request(ExportTarget::Layers{{1}}));
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error(), "Invalid export setting");
}

TEST(ReadingOrder, RowsTopToBottomEachLeftToRight) {
    // The first two share a row (10 < 100); the third starts the next.
    Model m = model_of({frame(1, 0, 150), frame(2, 200, 10), frame(3, 0, 0)});
    auto order = m.reading_order_frames();
    ASSERT_TRUE(order);
    EXPECT_EQ(*order, (std::vector<NodeId>{3, 2, 1}));
}

TEST(ReadingOrder, RowBandIsStrictAndShrinks) {
    // Frame 2 at y 100 meets a band bottom of 100: a new row, though it lies left of frame 1.
    Model strict = model_of({frame(1, 300, 0), frame(2, 0, 100)});
    EXPECT_EQ(strict.reading_order_frames().value(), (std::vector<NodeId>{1, 2}));
    // A short frame lowers the band: frame 3 at y 40 no longer joins the row that frame 2 (bottom
    // 30) narrowed, though it starts above frame 1's bottom.
    Model band = model_of({frame(1, 500, 0), frame(2, 300, 0, 100, 30), frame(3, 0, 40)});
    EXPECT_EQ(band.reading_order_frames().value(), (std::vector<NodeId>{2, 1, 3}));
    // Equal tops keep page order within the row sort by x; equal x keep page order.
    Model ties = model_of({frame(1, 0, 0), frame(2, 0, 0), frame(3, 0, 0)});
    EXPECT_EQ(ties.reading_order_frames().value(), (std::vector<NodeId>{1, 2, 3}));
}

TEST(ReadingOrder, NoFramesAndLibraries) {
    Model none = model_of({shape(1, NodeKind::Group), shape(2, NodeKind::Rectangle, 1)});
    auto refused = none.reading_order_frames();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "This page has no top-level frames");

    // Frame 10 holds only main components: a library, left out beside the ordinary frame 1.
    Model mixed = model_of({frame(10, 0, 0), frame(11, 0, 0, 10, 10, 10), frame(12, 20, 0, 10, 10, 10),
                            frame(1, 0, 500)});
    mixed.components.mains_mut()[11] = vorlin_scene::components::MainComponent{};
    mixed.components.mains_mut()[12] = vorlin_scene::components::MainComponent{};
    EXPECT_TRUE(mixed.is_component_library(10));
    EXPECT_FALSE(mixed.is_component_library(1));
    EXPECT_EQ(mixed.reading_order_frames().value(), (std::vector<NodeId>{1}));

    // Only component sets: all of them stay.
    Model sets = model_of({frame(1, 0, 100), frame(2, 0, 0)});
    sets.components.sets_mut()[1] = vorlin_scene::components::ComponentSet{};
    sets.components.sets_mut()[2] = vorlin_scene::components::ComponentSet{};
    EXPECT_EQ(sets.reading_order_frames().value(), (std::vector<NodeId>{2, 1}));
}

TEST(ComponentLibrary, RolesOfTheLayerAndItsChildren) {
    Model m = model_of({frame(1, 0, 0), frame(2, 0, 0, 10, 10, 1), frame(3, 0, 0, 10, 10, 1), frame(4, 0, 0),
                        frame(5, 0, 0, 10, 10, 4), shape(6, NodeKind::Rectangle, 4), frame(7, 0, 0), frame(8, 0, 0)});
    m.components.mains_mut()[2] = vorlin_scene::components::MainComponent{};
    m.components.sets_mut()[3] = vorlin_scene::components::ComponentSet{};
    m.components.mains_mut()[5] = vorlin_scene::components::MainComponent{};
    m.components.mains_mut()[8] = vorlin_scene::components::MainComponent{};
    struct Case {
        NodeId id;
        bool library;
    };
    const Case cases[] = {
        {1, true},   // a main and a set inside
        {2, true},   // a main itself
        {3, true},   // a set itself
        {4, false},  // one child is a plain rectangle
        {7, false},  // no children
        {8, true},   // a main without children
        {99, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(m.is_component_library(c.id), c.library);
    }
}

TEST(LayerPageBounds, FromTheOutlineCorners) {
    const auto turned = vorlin_foundation::affine::Affine::rotate(std::numbers::pi / 2);
    Model m = model_of({frame(1, 10, 20, 30, 40),
                        make_node(2, std::nullopt, NodeKind::Rectangle, rect(0, 0, 30, 10), turned)});
    EXPECT_EQ(m.layer_page_bounds(1), (PageBounds{10, 20, 30, 40}));
    const auto rotated = m.layer_page_bounds(2);
    ASSERT_TRUE(rotated);
    EXPECT_NEAR(rotated->x, -10, 1e-9);
    EXPECT_NEAR(rotated->y, 0, 1e-9);
    EXPECT_NEAR(rotated->width, 10, 1e-9);
    EXPECT_NEAR(rotated->height, 30, 1e-9);
    EXPECT_EQ(m.layer_page_bounds(9), std::nullopt);
}

TEST(FileNames, FromNamesKindsAndTexts) {
    namespace ct = vorlin_scene::components::testing;
    const auto box = rect(0, 0, 10, 10);
    std::vector<Node> nodes = {
        make_node(17, std::nullopt, NodeKind::Path(0), box),
        make_node(18, std::nullopt, NodeKind::Rectangle, box),
        make_node(20, std::nullopt, NodeKind::Text(0), box),
        make_node(21, std::nullopt, NodeKind::Text(1), box),
        make_node(22, std::nullopt, NodeKind::Text(2), box),
    };
    for (NodeId id = 23; id <= 28; ++id) nodes.push_back(make_node(id, std::nullopt, NodeKind::Ellipse, box));
    ct::Tables tables;
    tables.texts = {"\n   \n  Quarterly report: figures of the year 2 and more\nx", " \n\t ", "Hello "};
    tables.paths = {ct::line_path(10, 10)};
    Model m = vorlin_shell::model::testing::model(ct::scene_of(nodes, tables));
    m.names.insert(18, "icons/arrow");
    m.names.insert(23, "a:b");
    m.names.insert(24, "/");
    m.names.insert(25, "..");
    m.names.insert(26, "../../x");
    m.names.insert(27, " .hidden");
    m.names.insert(28, "a\\b//. /c");

    const auto png = [](std::string suffix) { return scale(1, std::move(suffix)); };
    ExportSetting svg = png("");
    svg.format = ExportFormat::Svg;
    ExportSetting pdf = png("_print");
    pdf.format = ExportFormat::Pdf;
    ExportSetting jpg = png("..@2x");
    jpg.format = ExportFormat::Jpg;
    struct Case {
        NodeId id;
        ExportSetting setting;
        std::string path;
    };
    const Case cases[] = {
        {17, png(""), "Vector 17.png"},
        {18, png("_dark"), "icons/arrow_dark.png"},
        {20, png(""), "Quarterly report- figures of the year 2.png"},  // 40 characters, trimmed
        {21, svg, "Text 21.svg"},                                       // only blank lines
        {22, pdf, "Hello_print.pdf"},
        {23, png(""), "a-b.png"},
        {24, png(""), "Layer 24.png"},
        {25, png(""), "Layer 25.png"},
        {26, png(""), "x.png"},  // never climbs out of the folder
        {27, png(""), "hidden.png"},
        {28, jpg, "a-b/c@2x.jpg"},
        {99, png(""), "Layer 99.png"},  // not a layer of this page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(m.export_file_name(c.id, c.setting), c.path);
    }
}

TEST(FileNames, CleaningSegments) {
    struct Case {
        std::string_view input;
        std::string_view output;
    };
    const Case cases[] = {
        {"..", ""},
        {".", ""},
        {". ", ""},
        {" .hidden", "hidden"},
        {"a/b:c\\d", "a-b-c-d"},
        {"tab\there", "tab here"},
        {std::string_view("nul\0x", 5), "nul x"},
        {"\xC2\x85" "next line", "next line"},  // U+0085 is a control character and white space
        {"\xC2\x9F" "end", "end"},
        {"\xC2\xA0 non-breaking \xE3\x80\x80", "non-breaking"},
        {"...a.b.", "a.b."},
        {". . x", ". x"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(sanitize_file_part(c.input), c.output);
    }
}

TEST(UniqueNamesTest, CaseInsensitiveAndCountingFromTwo) {
    UniqueNames names;
    const std::pair<std::string_view, std::string_view> claims[] = {
        {"Card.png", "Card.png"},
        {"Card.png", "Card 2.png"},
        {"card.png", "card 3.png"},
        {"Card 2.png", "Card 2 2.png"},
        {"CARD.PNG", "CARD 4.PNG"},
        {"Card.svg", "Card.svg"},                 // another extension is another name
        {"icons/Card.png", "icons/Card.png"},     // another folder too
        {"ICONS/card.png", "ICONS/card 2.png"},   // the folder keeps its letters
        {"\xC3\x89t\xC3\xA9.png", "\xC3\x89t\xC3\xA9.png"},
        {"\xC3\xA9T\xC3\x89.png", "\xC3\xA9T\xC3\x89 2.png"},  // beyond ASCII
        {"\xC4\xB0.png", "\xC4\xB0.png"},       // İ lowercases to two characters, taken as one name
        {"i\xCC\x87.png", "i\xCC\x87 2.png"},
    };
    for (const auto& [claimed, chosen] : claims) {
        SCOPED_TRACE(claimed);
        EXPECT_EQ(names.claim(claimed), chosen);
    }
}

}  // namespace
