// The operation log: recording, observing the document model, and the history's text helpers.
#include <fmt/format.h>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_history/history.hpp"

namespace vorlin_history {

namespace utf8 = vorlin_foundation::utf8;

std::string Author::to_string() const {
    return fmt::format("{}:{}", kind == AuthorKind::Person ? "person" : "agent", name);
}

std::string_view kind_text(OperationKind kind) {
    switch (kind) {
        case OperationKind::Edit: return "edit";
        case OperationKind::Undo: return "undo";
        case OperationKind::Redo: return "redo";
        case OperationKind::Save: return "save";
        case OperationKind::Restore: return "restore";
        case OperationKind::Version: return "version";
    }
    return "edit";
}

std::string clip(std::string_view text) {
    std::string valid = utf8::make_valid(text, utf8::Replacement::maximal_subpart);
    std::size_t at = 0;
    for (std::size_t chars = 0; at < valid.size() && chars < max_text_chars; ++chars) {
        at += utf8::decode(valid, at).length;
    }
    valid.resize(at);
    return valid;
}

std::string trim_clip(std::string_view text) {
    return clip(utf8::trim(utf8::make_valid(text, utf8::Replacement::maximal_subpart)));
}

std::string to_hex(const Key& key) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(64, '0');
    for (std::size_t i = 0; i < key.size(); ++i) {
        out[2 * i] = digits[key[i] >> 4];
        out[2 * i + 1] = digits[key[i] & 0xF];
    }
    return out;
}

void History::keep_operation_cap() {
    if (operations.size() > max_operations) {
        operations.erase(operations.begin(),
                         operations.begin() + static_cast<std::ptrdiff_t>(operations.size() - max_operations));
    }
}

std::uint64_t History::record(OperationKind kind, const Author& author, std::uint64_t time, std::string_view text,
                              std::uint64_t page, std::optional<Key> state) {
    continuing = false;
    const std::uint64_t seq = next_seq++;
    operations.push_back(Operation{author, trim_clip(text), seq, time, page, false, state, kind});
    keep_operation_cap();
    return seq;
}

Observed History::observe(const Observation& o) {
    if (o.kind == ObservedKind::Reset || !observed || observed->first != o.page || o.generation < observed->second) {
        observed = std::pair{o.page, o.generation};
        continuing = false;
        return {};
    }
    const std::uint64_t previous = observed->second;
    observed = std::pair{o.page, o.generation};
    if (o.generation == previous) {
        if (!o.continues) continuing = false;
        return {};
    }
    switch (o.kind) {
        case ObservedKind::Undo:
        case ObservedKind::Redo: {
            continuing = false;
            const bool undo = o.kind == ObservedKind::Undo;
            Operation* target = nullptr;
            if (undo) {
                for (auto it = operations.rbegin(); it != operations.rend(); ++it) {
                    if (it->kind == OperationKind::Edit && !it->undone) {
                        target = &*it;
                        break;
                    }
                }
            } else {
                std::size_t from = 0;
                for (std::size_t i = operations.size(); i > 0; --i) {
                    if (operations[i - 1].kind == OperationKind::Edit && !operations[i - 1].undone) {
                        from = i;
                        break;
                    }
                }
                for (std::size_t i = from; i < operations.size(); ++i) {
                    if (operations[i].kind == OperationKind::Edit && operations[i].undone) {
                        target = &operations[i];
                        break;
                    }
                }
            }
            const char* verb = undo ? "undid" : "redid";
            std::string text;
            if (target) {
                target->undone = undo;
                text = target->author == o.author
                           ? fmt::format("{} \u201c{}\u201d", verb, target->text)
                           : fmt::format("{} {}'s \u201c{}\u201d", verb, target->author.name, target->text);
            } else {
                text = fmt::format("{} an edit", verb);
            }
            if (o.text) text = *o.text;
            const std::uint64_t seq =
                record(undo ? OperationKind::Undo : OperationKind::Redo, o.author, o.time, text, o.page, std::nullopt);
            return {true, seq};
        }
        case ObservedKind::Edit: {
            if (continuing && !operations.empty() && operations.back().kind == OperationKind::Edit &&
                operations.back().author == o.author) {
                Operation& entry = operations.back();
                if (o.text) entry.text = trim_clip(*o.text);
                entry.time = o.time;
                continuing = o.continues;
                return {true, entry.seq};
            }
            continuing = false;
            const std::uint64_t seq = next_seq++;
            operations.push_back(Operation{o.author, trim_clip(o.text ? std::string_view(*o.text) : "edited layers"),
                                           seq, o.time, o.page, false, std::nullopt, OperationKind::Edit});
            keep_operation_cap();
            continuing = o.continues;
            return {true, seq};
        }
        case ObservedKind::Cancel:
            if (continuing && !operations.empty() && operations.back().kind == OperationKind::Edit) {
                operations.pop_back();
                --next_seq;
            }
            continuing = false;
            return {};
        case ObservedKind::Reset: break;
    }
    return {};
}

}  // namespace vorlin_history
