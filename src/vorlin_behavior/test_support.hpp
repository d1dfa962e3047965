// Test support for the behaviour package: the folder of its test files, and a stored library of a
// chosen size made of the shapes that a reader looking names up one by one reads in quadratic
// time. Used by tests and benchmarks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fmt/core.h>

#include "vorlin_foundation/error.hpp"

namespace vorlin_behavior::test_support {

// The package's testdata folder: under ORREL_SOURCE_DIR, which the test runner sets, else beside
// this file as the compiler names it (a build that rewrites paths may name it relatively).
inline std::filesystem::path testdata() {
    if (const char* source = std::getenv("ORREL_SOURCE_DIR")) {
        return std::filesystem::path(source) / "src" / "vorlin_behavior" / "testdata";
    }
    return std::filesystem::path(__FILE__).parent_path() / "testdata";
}

// Counts of what wide_library put in, for checks of what was read.
struct WideCounts {
    std::size_t context_members = 0;
    std::size_t sibling_states = 0;  // in the "targets" chart, its hub state included
    std::size_t axes = 0;
    std::size_t events = 0;          // of the deepest state of the "deep" chart
    std::size_t small_features = 0;
    std::size_t instances = 0;       // of the one view of the binding of "host", under a long name
    std::size_t part_names = 0;      // entries of the binding of "host"
    std::size_t parts_found = 0;     // of them, those that name a feature
};

// A stored library of exactly `bytes` bytes (64 KiB at least), padded with trailing white space.
// Its features, in order:
// - "context": a chart whose context object has many members;
// - "targets": many sibling states, each with a transition to a child of the last one;
// - "axes": many one-valued axes, each with a condition on the first, and a context as large;
// - "deep": states nested 30 levels under long names, the deepest with many events;
// - many small features "f0", "f1", ...;
// - "host": bound to the component Host with one view of a long name and many instances, naming
//   parts: a thousand small features and many names of no feature.
inline std::string wide_library(std::size_t bytes, WideCounts* counts = nullptr) {
    WideCounts made;
    const std::size_t share = (bytes - 4096) / 7;
    std::string out = R"({"version":1,"features":[)";
    const auto fill = [&](std::string& section, std::size_t budget, auto&& item) {
        for (std::size_t i = 0;; ++i) {
            const std::string next = item(i);
            if (section.size() + next.size() + 1 > budget) return i;
            if (i > 0) section += ',';
            section += next;
        }
    };

    std::string section = R"({"id":"context","initial":"s","states":{"s":{}},"context":{)";
    made.context_members =
        fill(section, share, [](std::size_t i) { return fmt::format(R"("k{}":{})", i, i); });
    out += section + "}},";

    section = R"({"id":"targets","initial":"hub","states":{)";
    made.sibling_states =
        fill(section, share, [](std::size_t i) {
            return fmt::format(R"("s{}":{{"on":{{"GO":{{"target":"hub.x"}}}}}})", i);
        }) + 1;
    out += section + R"(,"hub":{"initial":"x","states":{"x":{}}}}},)";

    section = R"({"id":"axes","initial":"a","states":{"a":{}},"axes":{"a0":["x","y"],)";
    made.axes = fill(section, share / 2, [](std::size_t i) {
                    return fmt::format(R"("a{}":{{"values":["v"],"when":{{"a0":"x"}}}})", i + 1);
                }) + 1;
    section += R"(},"context":{)";
    fill(section, share, [](std::size_t i) { return fmt::format(R"("c{}":0)", i); });
    out += section + "}},";

    // 30 levels of long names (8 KiB in a library of 16 MiB); the deepest state has the events, each
    // a list of one transition.
    const std::string name(std::min<std::size_t>(8192, share / 64), 'n');
    std::string open = R"({"id":"deep","initial":"n0","states":{)";
    std::string close;
    for (int level = 0; level < 30; ++level) {
        open += level == 0 ? std::string(R"("n0":{)") : fmt::format(R"("{}{}":{{)", name, level);
        if (level < 29) open += R"("states":{)";
        close += level < 29 ? "}}" : "}";
    }
    open += R"("on":{)";
    made.events = fill(open, share, [](std::size_t i) {
        return fmt::format(R"("E{}":[{{"target":"n0","guard":"x > 1"}}])", i);
    });
    out += open + "}" + close + "}},";

    section.clear();
    made.small_features = fill(section, share, [](std::size_t i) {
        return fmt::format(R"({{"id":"f{}","initial":"a","states":{{"a":{{}}}}}})", i);
    });
    out += section + ",";

    section = fmt::format(R"({{"chart":{{"id":"host","initial":"a","states":{{"a":{{}}}}}},"binding":{{"component":"Host",)"
                          R"("views":{{"{}":{{"instances":{{)",
                          name);
    made.instances = fill(section, share, [](std::size_t i) { return fmt::format(R"("i{}":{{"v":"x"}})", i); });
    section += R"(}}},"parts":{)";
    made.parts_found = std::min<std::size_t>(1000, made.small_features);
    made.part_names = fill(section, 2 * share, [&](std::size_t i) {
        return fmt::format(R"("p{}":"{}{}")", i, i < made.parts_found ? "f" : "none", i);
    });
    out += section + "}}}]}";

    vorlin_foundation::check(out.size() <= bytes, "wide_library made more than the bytes asked for");
    out.resize(bytes, ' ');
    if (counts != nullptr) *counts = made;
    return out;
}

}  // namespace vorlin_behavior::test_support
