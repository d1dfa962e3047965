// Extension keys and the copy before a change.
#include "vorlin_shell/extensions.hpp"

namespace vorlin_shell::model {

namespace {

bool valid_key(std::string_view key) {
    if (key.empty() || key.size() > 64) return false;
    for (const char c : key) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool Extensions::set(std::string_view key, std::optional<std::string> value) {
    if (!valid_key(key)) return false;
    auto copy = std::make_shared<std::map<std::string, std::string, std::less<>>>(*map_);
    if (value) {
        copy->insert_or_assign(std::string(key), std::move(*value));
    } else {
        auto it = copy->find(key);
        if (it == copy->end()) return true;
        copy->erase(it);
    }
    map_ = std::move(copy);
    return true;
}

std::optional<std::string_view> Extensions::get(std::string_view key) const {
    auto it = map_->find(key);
    if (it == map_->end()) return std::nullopt;
    return std::string_view(it->second);
}

}  // namespace vorlin_shell::model
