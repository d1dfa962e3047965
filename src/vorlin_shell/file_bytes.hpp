// The whole content of one document file in memory: nothing for an empty file, a heap buffer for
// a small one, a private anonymous mapping for a large one (the file is read into it, so a file
// truncated by another process meanwhile cannot fault a reader of the bytes). Owned by one holder
// at a time; it may move to another thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace vorlin_shell::storage {

// Files above this many bytes are refused before anything is read.
inline constexpr std::uint64_t max_document_file_bytes = 11'477'130'864;
// Files of this many bytes or more are read into an anonymous mapping.
inline constexpr std::uint64_t mapped_from_bytes = 1'048'576;
// The most one read or write call is asked for.
inline constexpr std::size_t max_io_call_bytes = 2'147'483'647;

class FileBytes {
public:
    enum class Form : std::uint8_t { Empty, Heap, Mapped };

    FileBytes() = default;
    // Bytes already in memory, held as a heap buffer (empty when there are none).
    explicit FileBytes(std::vector<std::uint8_t> bytes);
    // A zero-filled buffer of `size` bytes in the form that size calls for; a mapping the system
    // refuses falls back to the heap.
    static FileBytes zeroed(std::size_t size);

    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    Form form() const { return form_; }
    std::size_t size() const { return size_; }
    std::uint8_t* data() { return data_; }
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

private:
    void release();

    Form form_ = Form::Empty;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::vector<std::uint8_t> heap_;
};

// Reads the whole file at `path`. Errors are the system's text, "VORLIN_Capacity" for a file
// above 11,477,130,864 bytes, and "failed to fill whole buffer" for a file that shrank while it
// was read.
std::expected<FileBytes, std::string> read_file(const std::string& path);

}  // namespace vorlin_shell::storage
