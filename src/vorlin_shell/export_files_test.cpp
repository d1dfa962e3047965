// Exporting files through a fake export service: results in plan order, progress and cancelling,
// failures of the service and of writes, folders, and many workers at once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/core.h>
#include <unistd.h>

#include "vorlin_document/paged.hpp"
#include "vorlin_shell/export_jobs.hpp"
#include "vorlin_shell/exports.hpp"
#include "vorlin_shell/exports_testing.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vorlin_shell::model;
using namespace vorlin_shell::model::exports;
using vorlin_shell::model::testing::make_node;
using vorlin_shell::model::testing::rect;

// Renders a layer as the text "node:label" and reports its id as width, the label's length as
// height. Layers in `refused` fail at once; layers in `failing` fail in their staged job.
struct FakeService final : vorlin_shell::model::testing::StagingExportService {
    std::set<NodeId> refused;
    std::set<NodeId> failing;
    std::atomic<int> staged{0};

    std::expected<StagedExport, std::string> render_staged(const Model&, NodeId node,
                                                           const ExportSetting& setting) override {
        if (refused.contains(node)) return std::unexpected(fmt::format("Layer {} cannot be rendered", node));
        ++staged;
        const bool fails = failing.contains(node);
        std::string label = setting.constraint.label() + setting.suffix;
        return StagedExport([node, fails, label]() -> std::expected<RenderedExport, std::string> {
            if (fails) return std::unexpected(fmt::format("Encoding layer {} failed", node));
            const std::string text = fmt::format("{}:{}", node, label);
            return RenderedExport{{text.begin(), text.end()}, static_cast<double>(node), static_cast<double>(label.size())};
        });
    }
};

// A fresh folder under the system's temporary folder, removed with the fixture.
class ExportFiles : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> next{0};
        root_ = fs::temp_directory_path() / fmt::format("orrel-export-files-{}-{}", ::getpid(), next++);
        fs::remove_all(root_);
        fs::create_directories(root_);
        dir_ = (root_ / "out").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    // Rectangles 1 to `count` named from `names` (unnamed past its end), with the fake service.
    Model model(NodeId count, std::vector<std::string> names = {}) {
        std::vector<Node> nodes;
        for (NodeId id = 1; id <= count; ++id) {
            const double x = static_cast<double>(id) * 20;
            nodes.push_back(make_node(id, std::nullopt, NodeKind::Rectangle, rect(x, 0, x + 10, 10)));
        }
        auto scene = Scene::from_nodes(nodes);
        if (!scene) vorlin_foundation::fatal("test scene refused");
        Model m = vorlin_shell::model::testing::model(std::move(*scene));
        for (std::size_t i = 0; i < names.size(); ++i) m.names.insert(i + 1, names[i]);
        m.export_service = service_;
        return m;
    }

    ExportRequest layers(std::vector<NodeId> ids, std::optional<std::vector<ExportSetting>> settings = std::nullopt) {
        return ExportRequest{dir_, std::move(settings), ExportTarget{ExportTarget::Layers{std::move(ids)}}};
    }

    std::string in_dir(std::string_view relative) const { return (fs::path(dir_) / relative).string(); }

    static std::optional<std::string> read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root_;
    std::string dir_;
    std::shared_ptr<FakeService> service_ = std::make_shared<FakeService>();
};

ExportSetting scale(float factor, std::string suffix = {}) {
    ExportSetting s = default_setting();
    s.constraint = ExportConstraint::of_scale(factor);
    s.suffix = std::move(suffix);
    return s;
}

const ProgressCallback go_on = [](ExportProgress) { return true; };

TEST_F(ExportFiles, WithoutAServiceNothingIsExported) {
    Model m = model(2);
    m.export_service.reset();
    auto files = m.export_(layers({1, 2}));
    ASSERT_FALSE(files);
    EXPECT_EQ(files.error(), "Exporting is not available in this host");
    EXPECT_EQ(m.status, "Export failed: Exporting is not available in this host");
    EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(ExportFiles, FilesComeBackInPlanOrderWithWhatTheServiceReported) {
    Model m = model(3, {"Card", "Card", "card"});
    auto files = m.export_(layers({1, 2, 3}));
    ASSERT_TRUE(files) << files.error();
    ASSERT_EQ(files->size(), 3u);
    const std::pair<NodeId, std::string_view> expected[] = {{1, "Card.png"}, {2, "Card 2.png"}, {3, "card 3.png"}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ExportedFile& f = (*files)[i];
        EXPECT_EQ(f.node, expected[i].first);
        EXPECT_EQ(f.path, in_dir(expected[i].second));
        EXPECT_EQ(f.setting, default_setting());
        const std::string content = fmt::format("{}:1x", f.node);
        EXPECT_EQ(read(f.path), content);
        EXPECT_EQ(f.bytes, content.size());
        EXPECT_EQ(f.width, static_cast<double>(f.node));
        EXPECT_EQ(f.height, 2.0);
        EXPECT_EQ(f.pages, 1u);
    }
    EXPECT_EQ(m.status, fmt::format("Exported 3 files to {}", dir_));

    auto one = m.export_(layers({1}, std::vector<ExportSetting>{scale(2, "@2x")}));
    ASSERT_TRUE(one);
    EXPECT_EQ(m.status, fmt::format("Exported {}", in_dir("Card@2x.png")));
    EXPECT_EQ(read(in_dir("Card@2x.png")), "1:2x@2x");
}

TEST_F(ExportFiles, EmptySettingListsWriteNothing) {
    Model m = model(2);
    auto files = m.export_(layers({1, 2}, std::vector<ExportSetting>{}));
    ASSERT_TRUE(files);
    EXPECT_TRUE(files->empty());
    EXPECT_EQ(m.status, fmt::format("Exported 0 files to {}", dir_));
    EXPECT_EQ(service_->staged, 0);
}

TEST_F(ExportFiles, SettingsOfOneLayerGiveFilesInSettingOrderEachMadeUnique) {
    Model m = model(2, {"Card", "Card"});
    ExportSetting svg = scale(1);
    svg.format = ExportFormat::Svg;
    auto files = m.export_files_with(layers({1, 2}, std::vector<ExportSetting>{scale(1), svg}), go_on);
    ASSERT_TRUE(files) << files.error();
    std::vector<std::string> paths;
    for (const auto& f : *files) paths.push_back(f.path);
    EXPECT_EQ(paths, (std::vector<std::string>{in_dir("Card.png"), in_dir("Card.svg"), in_dir("Card 2.png"),
                                               in_dir("Card 2.svg")}));
}

TEST_F(ExportFiles, NamesMakeFoldersButNeverLeaveTheChosenOne) {
    Model m = model(3, {"icons/arrow", "../../x", "/"});
    auto files = m.export_files_with(layers({1, 2, 3}, std::vector<ExportSetting>{scale(1, "_dark")}), go_on);
    ASSERT_TRUE(files) << files.error();
    EXPECT_EQ((*files)[0].path, in_dir("icons/arrow_dark.png"));
    EXPECT_EQ((*files)[1].path, in_dir("x_dark.png"));
    EXPECT_EQ((*files)[2].path, in_dir("Layer 3_dark.png"));
    for (const auto& f : *files) EXPECT_TRUE(fs::is_regular_file(f.path)) << f.path;
    // Nothing above the chosen folder.
    EXPECT_FALSE(fs::exists(root_ / "x_dark.png"));
    EXPECT_FALSE(fs::exists(root_.parent_path() / "x_dark.png"));
}

TEST_F(ExportFiles, StoppingAtTheThirdFileKeepsTheTwoQueued) {
    Model m = model(5, {"a", "b", "c", "d", "e"});
    std::vector<ExportProgress> seen;
    const ProgressCallback stop_third = [&seen](ExportProgress p) {
        seen.push_back(p);
        return p.done < 2;
    };
    auto files = m.export_files_with(layers({1, 2, 3, 4, 5}), stop_third);
    ASSERT_FALSE(files);
    EXPECT_EQ(files.error(), "Export cancelled after 2 of 5 files");
    ASSERT_EQ(seen.size(), 3u);
    for (std::uint64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].done, i);
        EXPECT_EQ(seen[i].total, 5u);
    }
    EXPECT_EQ(seen[2].file, "c.png");
    EXPECT_EQ(read(in_dir("a.png")), "1:1x");
    EXPECT_EQ(read(in_dir("b.png")), "2:1x");
    EXPECT_FALSE(fs::exists(in_dir("c.png")));
    EXPECT_EQ(service_->staged, 2);
}

TEST_F(ExportFiles, AFailedWriteAmongTenIsReportedAfterTheOtherNine) {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) names.push_back(fmt::format("L{}", i));
    Model m = model(10, names);
    fs::create_directories(in_dir("L4.png"));  // a folder where a file should go
    std::vector<NodeId> ids;
    for (NodeId id = 1; id <= 10; ++id) ids.push_back(id);
    auto files = m.export_(layers(ids));
    ASSERT_FALSE(files);
    EXPECT_EQ(files.error(), fmt::format("{}: Is a directory", in_dir("L4.png")));
    EXPECT_EQ(m.status, "Export failed: " + files.error());
    for (int i = 0; i < 10; ++i) {
        if (i == 4) continue;
        EXPECT_EQ(read(in_dir(fmt::format("L{}.png", i))), fmt::format("{}:1x", i + 1)) << i;
    }
}

TEST_F(ExportFiles, FailuresOfTheService) {
    Model m = model(6);
    // A staged job that fails: the lowest-indexed failure wins, every other file is written.
    service_->failing = {5, 3};
    auto encoded = m.export_files_with(layers({1, 2, 3, 4, 5, 6}), go_on);
    ASSERT_FALSE(encoded);
    EXPECT_EQ(encoded.error(), "Encoding layer 3 failed");
    EXPECT_TRUE(fs::exists(in_dir("Rectangle 6.png")));
    EXPECT_FALSE(fs::exists(in_dir("Rectangle 3.png")));

    // A layer the service cannot render stops the export there; what was queued is written.
    fs::remove_all(dir_);
    service_->failing.clear();
    service_->refused = {4};
    auto refused = m.export_files_with(layers({1, 2, 3, 4, 5, 6}), go_on);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Layer 4 cannot be rendered");
    EXPECT_TRUE(fs::exists(in_dir("Rectangle 3.png")));
    EXPECT_FALSE(fs::exists(in_dir("Rectangle 5.png")));

    // Planning fails before anything is staged.
    const int staged = service_->staged;
    auto unplanned = m.export_files_with(layers({1, 40}), go_on);
    ASSERT_FALSE(unplanned);
    EXPECT_EQ(unplanned.error(), "Unknown node 40");
    EXPECT_EQ(service_->staged, staged);
}

TEST_F(ExportFiles, ManyFilesOnEightWorkersAndOnOne) {
    Model m = model(64);
    std::vector<NodeId> ids;
    for (NodeId id = 64; id >= 1; --id) ids.push_back(id);
    const std::vector<ExportSetting> settings = {scale(1), scale(2, "@2x")};
    for (const std::size_t workers : {std::size_t{8}, std::size_t{1}}) {
        SCOPED_TRACE(workers);
        fs::remove_all(dir_);
        auto files = export_files_on(m, layers(ids, settings), go_on, workers);
        ASSERT_TRUE(files) << files.error();
        ASSERT_EQ(files->size(), 128u);
        for (std::size_t i = 0; i < files->size(); ++i) {
            const ExportedFile& f = (*files)[i];
            EXPECT_EQ(f.node, ids[i / 2]);
            EXPECT_EQ(f.setting, settings[i % 2]);
            EXPECT_EQ(read(f.path), fmt::format("{}:{}", f.node, i % 2 == 0 ? "1x" : "2x@2x"));
        }
    }
}

TEST_F(ExportFiles, WritingAFile) {
    using vorlin_shell::export_jobs::write_export_file;
    const std::vector<std::uint8_t> bytes = {'a', 'b', 'c'};
    const std::string nested = (root_ / "a" / "b" / "c.png").string();
    ASSERT_TRUE(write_export_file(nested, bytes));
    EXPECT_EQ(read(nested), "abc");
    // Truncated when written again.
    ASSERT_TRUE(write_export_file(nested, std::vector<std::uint8_t>{'z'}));
    EXPECT_EQ(read(nested), "z");
    // A file where a folder should be.
    const std::string blocked = (root_ / "a" / "b" / "c.png" / "d.png").string();
    auto refused = write_export_file(blocked, bytes);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with(nested + ": ")) << refused.error();
    // A folder that cannot be written to.
    if (::geteuid() != 0) {
        fs::create_directories(root_ / "closed");
        fs::permissions(root_ / "closed", fs::perms::owner_read | fs::perms::owner_exec);
        const std::string closed = (root_ / "closed" / "x.png").string();
        auto denied = write_export_file(closed, bytes);
        ASSERT_FALSE(denied);
        EXPECT_EQ(denied.error(), closed + ": Permission denied");
        fs::permissions(root_ / "closed", fs::perms::owner_all);
    }
}

TEST(ExportSnapshot, EncodesEveryPageWithTheStoresAndNoHistory) {
    Model m = vorlin_shell::model::testing::model();
    const std::uint64_t first = m.page_id;
    auto second = m.add_page(std::string_view("Second"));
    ASSERT_TRUE(second) << second.error();
    ASSERT_TRUE(m.variables.create_collection("Tokens"));
    auto bytes = ExportSnapshot(m).bytes();
    ASSERT_TRUE(bytes) << bytes.error();
    auto decoded = vorlin_document::paged::decode_paged(*bytes);
    ASSERT_TRUE(decoded) << decoded.error().to_string();
    ASSERT_EQ(decoded->pages.size(), 2u);
    EXPECT_EQ(decoded->pages[0].id, first);
    EXPECT_EQ(decoded->pages[1].name, "Second");
    EXPECT_EQ(decoded->current_page, m.page_id);
    EXPECT_TRUE(decoded->variables == m.variables);
    EXPECT_TRUE(decoded->history.operations.empty());
    EXPECT_TRUE(decoded->history.saved.empty());
}

}  // namespace
