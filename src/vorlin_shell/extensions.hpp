// Document extensions: a map from key text to value text, shared by reference and copied before
// it changes, so a saved-state mark keeps the map it saw. Plain value, one thread at a time.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorlin_shell::model {

class Extensions {
public:
    // Sets (a value) or removes (none) one extension. A key is 1 to 64 bytes of ASCII letters,
    // digits, '-', '_' and '.'; false for any other key, nothing changed then.
    bool set(std::string_view key, std::optional<std::string> value);
    std::optional<std::string_view> get(std::string_view key) const;
    const std::map<std::string, std::string, std::less<>>& map() const { return *map_; }
    // Whether both hold the very same map (no change since one was copied from the other).
    bool same_map(const Extensions& other) const { return map_ == other.map_; }
    friend bool operator==(const Extensions& a, const Extensions& b) { return *a.map_ == *b.map_; }

private:
    std::shared_ptr<const std::map<std::string, std::string, std::less<>>> map_ =
        std::make_shared<const std::map<std::string, std::string, std::less<>>>();
};

}  // namespace vorlin_shell::model
