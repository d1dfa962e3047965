// Whole-file reads into a heap buffer or an anonymous mapping.
#include "vorlin_shell/file_bytes.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vorlin_shell::storage {

FileBytes::FileBytes(std::vector<std::uint8_t> bytes) : heap_(std::move(bytes)) {
    if (heap_.empty()) return;
    form_ = Form::Heap;
    data_ = heap_.data();
    size_ = heap_.size();
}

FileBytes FileBytes::zeroed(std::size_t size) {
    FileBytes made;
    if (size == 0) return made;
    if (size >= mapped_from_bytes) {
        void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) {
            made.form_ = Form::Mapped;
            made.data_ = static_cast<std::uint8_t*>(mapped);
            made.size_ = size;
            return made;
        }
    }
    // Running out of memory here stops the process, as any allocation does.
    made.heap_.assign(size, 0);
    made.form_ = Form::Heap;
    made.data_ = made.heap_.data();
    made.size_ = size;
    return made;
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : form_(other.form_), data_(other.data_), size_(other.size_), heap_(std::move(other.heap_)) {
    if (form_ == Form::Heap) data_ = heap_.data();
    other.form_ = Form::Empty;
    other.data_ = nullptr;
    other.size_ = 0;
}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this == &other) return *this;
    release();
    form_ = other.form_;
    data_ = other.data_;
    size_ = other.size_;
    heap_ = std::move(other.heap_);
    if (form_ == Form::Heap) data_ = heap_.data();
    other.form_ = Form::Empty;
    other.data_ = nullptr;
    other.size_ = 0;
    return *this;
}

FileBytes::~FileBytes() { release(); }

void FileBytes::release() {
    if (form_ == Form::Mapped) ::munmap(data_, size_);
    heap_.clear();
    heap_.shrink_to_fit();
    form_ = Form::Empty;
    data_ = nullptr;
    size_ = 0;
}

namespace {

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

std::string system_error(int code) { return std::strerror(code); }

}  // namespace

std::expected<FileBytes, std::string> read_file(const std::string& path) {
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return std::unexpected(system_error(errno));
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return std::unexpected(system_error(errno));
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > max_document_file_bytes) return std::unexpected(std::string("VORLIN_Capacity"));
    if (size == 0) return FileBytes();

    FileBytes bytes = FileBytes::zeroed(static_cast<std::size_t>(size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const std::size_t ask = std::min(bytes.size() - filled, max_io_call_bytes);
        const ssize_t n = ::read(file.fd, bytes.data() + filled, ask);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(system_error(errno));
        }
        if (n == 0) return std::unexpected(std::string("failed to fill whole buffer"));
        filled += static_cast<std::size_t>(n);
    }
    return bytes;
}

}  // namespace vorlin_shell::storage
