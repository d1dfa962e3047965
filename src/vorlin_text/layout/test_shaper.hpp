// A deterministic shaper for layout tests: one cluster per character (combining marks join the
// character before them), one glyph per cluster, fixed advances and metrics. Header only; tests
// include it, the library does not.
#pragma once

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text/shaping.hpp"

namespace vorlin_text::layout::testing {

class TestShaper final : public shaping::TextShaper {
public:
    // Advance of a character as a fraction of the size; others take `default_unit`.
    std::map<char32_t, double> units;
    double default_unit = 0.5;
    // Metrics as fractions of the size.
    double ascent = 0.8;
    double descent = 0.2;
    double leading = 0.0;
    double cap_height = 0.7;
    // A request whose family is this fails with a Shaping error; one whose family is
    // `broken_family` returns a result with a negative descent.
    std::string failing_family = "Failing";
    std::string broken_family = "Broken";
    // A request for exactly this text fails with a Shaping error too.
    std::string failing_text = "\x01";
    // Reported for every request whose family is not empty; an empty one reports "Fallback".
    std::string substitute_for_empty = "Fallback";

    shaping::TextResult<shaping::ShapedText> shape(const shaping::ShapeRequest& request) const override {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(Record{std::string(request.text), std::string(request.family), request.size,
                                       request.weight, request.italic, request.features.size()});
        }
        if (request.family == failing_family || request.text == failing_text) return error::fail(error::TextError::shaping("test failure"));
        shaping::ShapedText out;
        out.family = request.family.empty() ? substitute_for_empty : std::string(request.family);
        const double s = request.size;
        out.metrics = shaping::FontMetrics{ascent * s,  descent * s, leading * s, 0.1 * s,
                                           0.05 * s,    0.3 * s,     0.05 * s,    cap_height * s};
        if (request.family == broken_family) out.metrics.descent = -1.0;
        std::size_t at = 0;
        while (at < request.text.size()) {
            const std::size_t start = at;
            const char32_t c = vorlin_foundation::utf8::next_or_replacement(request.text, at, vorlin_foundation::utf8::Replacement::each_byte);
            const bool mark = c >= 0x300 && c <= 0x36F;
            const auto unit = units.find(c);
            const double advance = mark ? 0.0 : (unit != units.end() ? unit->second : default_unit) * s;
            if (mark && !out.clusters.empty()) {
                out.clusters.back().text_end = at;
                continue;
            }
            out.clusters.push_back({start, at, out.glyphs.size(), out.glyphs.size() + 1, advance});
            out.glyphs.push_back({0.0, 0.0, 7, static_cast<std::uint16_t>(c & 0xFFFF)});
        }
        return out;
    }

    struct Record {
        std::string text;
        std::string family;
        double size;
        runs::FontWeight weight;
        bool italic;
        std::size_t feature_count;
    };

    std::vector<Record> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::vector<Record> requests_;
};

}  // namespace vorlin_text::layout::testing
