// The version history and the behaviour features of a document travel through the model: taken
// when a loaded document opens, written back with the document, and read again from a real paged
// file; a write that does not land takes its "Saved" checkpoint back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "vorlin_document/paged.hpp"
#include "vorlin_document/sha256.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;
using vorlin_history::Author;
using vorlin_history::History;
using vorlin_history::Key;
using vorlin_history::OperationKind;

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Stores `text` as a state blob under its SHA-256, as the document layer keys them.
Key store_state(History& history, std::string_view text) {
    const Bytes plain = bytes_of(text);
    const Key key = vorlin_document::sha256::sha256(plain);
    history.store(key, vorlin_history::states::Blob{{}, vorlin_history::states::BlobBytes(plain)});
    return key;
}

// A history of every kind of entry: two edits (one undone), a saved state and a named version.
History made_history() {
    History h;
    const Key first = store_state(h, "first state");
    const Key cover = store_state(h, "cover state");
    h.record(OperationKind::Edit, Author::person("you"), 1'000, "moved the selection", 1, std::nullopt);
    h.record(OperationKind::Edit, Author::agent("helper"), 2'000, "renamed a layer", 1, std::nullopt);
    h.operations.back().undone = true;
    EXPECT_TRUE(h.checkpoint(first, Author::person("you"), 3'000, "Saved", 1));
    EXPECT_TRUE(h.name_version("Cover", "the look we sent", cover, Author::agent("helper"), 4'000, 1));
    return h;
}

vorlin_shell::model::LoadedPage decoded_page(std::uint64_t id) {
    vorlin_shell::model::LoadedPage p;
    p.id = id;
    p.name = "Page " + std::to_string(id);
    p.scene = page();
    p.camera = view();
    return p;
}

// A host that writes and reads real paged document files: the model's page, stores, history and
// features through the paged writer, and back through the paged reader.
struct PagedHost {
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("orrel_saved_history_" + std::to_string(::getpid()) + ".orrel");
    std::uint64_t clock = 10'000;
    std::string refuse;  // a writer failure to report, when set
    bool superseded = false;

    ~PagedHost() { std::filesystem::remove(file); }

    Services services() {
        Services s = inert_services();
        s.checkpoint = [this](Model& m, std::string_view label) -> std::expected<void, std::string> {
            const Key key = store_state(m.history, "state at " + std::to_string(++clock));
            auto recorded = m.history.checkpoint(key, Author::person("you"), clock, label, m.page_id);
            if (!recorded) return std::unexpected(recorded.error().to_string());
            return {};
        };
        s.save_document = [this](Model& m, const Services::SaveRequest& request) -> std::expected<bool, std::string> {
            if (!refuse.empty()) return std::unexpected(refuse);
            vorlin_document::paged::PageView view;
            view.policy = m.navigation.policy;
            view.name = m.page_name_of(m.page_id).value_or(std::string_view());
            view.scene = &m.scene;
            view.names = &m.names.names;
            view.components = &m.components;
            view.exports = &m.export_settings;
            view.id = m.page_id;
            view.camera = m.camera;
            const vorlin_behavior::library::Library library{m.features};
            const auto bytes = vorlin_document::paged::encode_paged_stores(
                std::span(&view, 1), request.active_page,
                {&m.images, &m.variables, &m.history, &library, &m.extensions});
            if (!bytes) return std::unexpected(error_text(bytes.error()));
            std::ofstream(request.path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
            return superseded;
        };
        s.open_document = [](std::string_view path, bool) -> std::expected<LoadedDocument, std::string> {
            std::ifstream in{std::string(path), std::ios::binary};
            const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
            auto read = vorlin_document::paged::decode_paged(bytes);
            if (!read) return std::unexpected(error_text(read.error()));
            LoadedDocument d;
            d.path = std::string(path);
            d.active_page = read->current_page;
            for (auto& stored : read->pages) {
                vorlin_shell::model::LoadedPage p;
                p.id = stored.id;
                p.name = stored.name;
                auto& parts = *stored.decoded;
                if (stored.id == read->current_page) {
                    d.names = parts.names;
                    d.components = parts.components;
                    d.export_settings = parts.exports;
                }
                p.camera = parts.camera;
                p.scene = std::move(parts.scene);
                d.pages.push_back(std::move(p));
            }
            d.variables = std::move(read->variables);
            d.images = std::move(read->images);
            d.extensions = std::move(read->extensions);
            d.history = std::move(read->history);
            d.features = std::move(read->library.features);
            return d;
        };
        return s;
    }

    ModelSettings settings() {
        ModelSettings s;
        s.services = services();
        s.path = file.string();
        return s;
    }

    Model opened(History history) {
        LoadedDocument d;
        d.path = file.string();
        d.pages.push_back(decoded_page(1));
        d.active_page = 1;
        d.history = std::move(history);
        d.features = features({"blink", "hover"});
        auto m = Model::from_loaded(std::move(d), settings());
        if (!m) vorlin_foundation::fatal("test document refused");
        return std::move(*m);
    }
};

TEST(SavedHistory, TheLoadedHistoryAndFeaturesBecomeTheModels) {
    PagedHost host;
    const History h = made_history();
    Model m = host.opened(h);
    EXPECT_EQ(m.history.operations, h.operations);
    EXPECT_EQ(m.history.saved, h.saved);
    EXPECT_EQ(m.history.versions, h.versions);
    EXPECT_EQ(m.features, features({"blink", "hover"}));
    EXPECT_EQ(m.features_opened, m.features);
    EXPECT_FALSE(m.content_unsaved());

    // A model made from one page starts with an empty history.
    EXPECT_TRUE(model().history.holds_no_entries());
}

TEST(SavedHistory, ADocumentSavedWithVersionsAndItsLogReopensWithThem) {
    PagedHost host;
    Model m = host.opened(made_history());
    ASSERT_TRUE(m.rename_layer(2, "Renamed"));
    ASSERT_EQ(m.write_document(false), 0) << m.status;
    EXPECT_EQ(m.status, "Saved " + host.file.string());
    // The save's own checkpoint joined the history before it was written.
    ASSERT_EQ(m.history.saved.size(), 2u);
    EXPECT_EQ(m.history.saved.back().text, "Saved");

    auto again = Model::open(host.file.string(), host.settings());
    ASSERT_TRUE(again) << again.error();
    const History& read = again->history;
    EXPECT_EQ(read.operations, m.history.operations);
    EXPECT_EQ(read.saved, m.history.saved);
    EXPECT_EQ(read.versions, m.history.versions);
    ASSERT_EQ(read.versions.size(), 1u);
    EXPECT_EQ(read.versions[0].name, "Cover");
    EXPECT_EQ(read.versions[0].note, "the look we sent");
    EXPECT_EQ(read.versions[0].author, Author::agent("helper"));
    ASSERT_GE(read.operations.size(), 2u);
    EXPECT_TRUE(read.operations[1].undone);

    // The named version still reaches its state's bytes.
    const auto key = read.resolve("Cover");
    ASSERT_TRUE(key);
    ASSERT_TRUE(read.blobs.contains(*key));
    EXPECT_EQ(*read.blobs.at(*key).bytes.bytes(), bytes_of("cover state"));

    EXPECT_EQ(again->features, features({"blink", "hover"}));
    EXPECT_EQ(again->layer_name(2), "Renamed");
    EXPECT_FALSE(again->content_unsaved());
}

TEST(SavedHistory, ReopeningTakesTheHistoryAndFeaturesTheFileHasNow) {
    PagedHost host;
    Model m = host.opened(made_history());
    ASSERT_EQ(m.write_document(false), 0) << m.status;

    // Someone else opens the same file, names a version, changes the features and saves.
    auto other = Model::open(host.file.string(), host.settings());
    ASSERT_TRUE(other) << other.error();
    const Key back = store_state(other->history, "back cover state");
    ASSERT_TRUE(other->history.name_version("Back", "the other side", back, Author::agent("helper"), 50'000, 1));
    other->features = features({"tap"});
    ASSERT_EQ(other->write_document(false), 0) << other->status;
    ASSERT_NE(other->history.versions, m.history.versions);

    m.reopen();
    EXPECT_EQ(m.status, "Reopened from disk");
    EXPECT_EQ(m.history.operations, other->history.operations);
    EXPECT_EQ(m.history.saved, other->history.saved);
    EXPECT_EQ(m.history.versions, other->history.versions);
    const auto key = m.history.resolve("Back");
    ASSERT_TRUE(key);
    ASSERT_TRUE(m.history.blobs.contains(*key));
    EXPECT_EQ(*m.history.blobs.at(*key).bytes.bytes(), bytes_of("back cover state"));
    EXPECT_EQ(m.features, features({"tap"}));
    EXPECT_EQ(m.features_opened, m.features);
    EXPECT_FALSE(m.history_changed);
    EXPECT_FALSE(m.content_unsaved());
}

TEST(SavedHistory, ObservedOperationsCountDistinctEditsAndLogThem) {
    PagedHost host;
    Model m = host.opened(History{});
    const Author helper = Author::agent("helper");
    struct Step {
        const char* name;
        std::function<void(Model&)> change;
        std::uint8_t kind;
        std::optional<std::string> message;
        std::uint64_t edits;        // the count of observed operations after the step
        std::size_t entries;        // the history's log entries after the step
    };
    const std::vector<Step> steps = {
        {"first observation only sets the baseline", [](Model& m) { m.add_ellipse(); }, 0, "ignored", 0, 0},
        {"a scene edit", [](Model& m) { m.add_ellipse(); }, 0, "added an ellipse", 1, 1},
        {"nothing changed", [](Model&) {}, 0, "looked around", 1, 1},
        {"a page rename", [](Model& m) { ASSERT_TRUE(m.rename_page(1, "Renamed")); }, 0, "renamed the page", 2, 2},
        {"a reset starts a new run", [](Model& m) { m.add_ellipse(); }, 4, "ignored", 2, 2},
        {"an edit after the reset", [](Model& m) { m.add_ellipse(); }, 0, "added another", 3, 3},
    };
    std::uint64_t time = 100;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(m);
        m.observe_operation(helper, step.kind, step.message, ++time);
        EXPECT_EQ(m.observed_operations, step.edits);
        ASSERT_EQ(m.history.operations.size(), step.entries);
        EXPECT_EQ(m.author, std::optional(helper));
        EXPECT_EQ(m.history_time, time);
    }
    EXPECT_EQ(m.history.operations[0].text, "added an ellipse");
    EXPECT_EQ(m.history.operations[0].author, helper);
    EXPECT_EQ(m.history.operations[1].text, "renamed the page");
    EXPECT_EQ(m.history.operations[2].text, "added another");
}

TEST(SavedHistory, AWriteThatDoesNotLandTakesItsCheckpointBack) {
    struct Case {
        const char* name;
        std::string refuse;
        bool superseded;
        int result;
    };
    const Case cases[] = {
        {"failed write", "disk full", false, 2},
        {"superseded write", "", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PagedHost host;
        host.refuse = c.refuse;
        host.superseded = c.superseded;
        Model m = host.opened(made_history());
        const History before = m.history;
        EXPECT_EQ(m.write_document(false), c.result);
        EXPECT_EQ(m.history.operations, before.operations);
        EXPECT_EQ(m.history.saved, before.saved);
        EXPECT_EQ(m.history.blobs.size(), before.blobs.size());
    }
}

TEST(SavedHistory, AdoptingTheFileAgainKeepsTheModelsHistory) {
    PagedHost host;
    Model m = host.opened(made_history());
    const History before = m.history;
    LoadedDocument again;
    again.pages.push_back(decoded_page(1));
    again.active_page = 1;
    ASSERT_TRUE(m.readopt(std::move(again)));
    EXPECT_EQ(m.history.operations, before.operations);
    EXPECT_EQ(m.history.versions, before.versions);
}

}  // namespace
