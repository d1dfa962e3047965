// Scenario ids from any bytes: the parser answers an id whose text form parses back to it, or one
// of its three messages about that text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vorlin_behavior/text.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scenarios/id.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vorlin_scenarios::id::ScenarioId;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = ScenarioId::parse(text);
    if (parsed) {
        const auto again = ScenarioId::parse(parsed->to_string());
        vorlin_foundation::check(again && *again == *parsed, "a scenario id's text form parses to another id");
        return 0;
    }
    const std::string q = vorlin_behavior::text::quoted(text);
    const std::string& m = parsed.error();
    vorlin_foundation::check(m == q + " is not feature/play[?axis=value&\u2026]" || m == q + " names no feature or no play" ||
                                 m.ends_with(" in " + q + " is not axis=value"),
                             "the scenario id parser answered a message of its own");
    return 0;
}
