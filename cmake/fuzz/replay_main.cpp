// Replay driver for fuzz targets outside the fuzzing engine: feeds files, folders of files or, given
// none, a fixed set of built-in inputs to LLVMFuzzerTestOneInput, so every target builds and replays
// its corpus in the normal sanitized test run.
//
//   <target> PATH...   each file, and every file under each folder (sorted), once
//   <target>           the empty input, every single byte, then random buffers from a fixed seed
//
// Arguments starting with '-' are ignored, so libFuzzer command lines work unchanged.
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" [[gnu::weak]] int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" [[gnu::weak]] void __sanitizer_set_death_callback(void (*callback)());

// A target may register coverage tables of its own; without the engine there is no one to take them.
extern "C" [[gnu::weak]] void __sanitizer_cov_8bit_counters_init(std::uint8_t*, std::uint8_t*) {}
extern "C" [[gnu::weak]] void __sanitizer_cov_pcs_init(const std::uintptr_t*, const std::uintptr_t*) {}

namespace {

constexpr std::uint64_t builtin_seed = 0x6f7272656cULL;
constexpr int builtin_random_buffers = 64;
constexpr std::size_t builtin_max_bytes = 1024;

// Names the input being run when the process dies, from a signal handler: only write(2) is safe there.
std::string crash_note;
volatile std::sig_atomic_t crash_reported = 0;

void report_crash() {
    if (crash_reported) return;
    crash_reported = 1;
    ssize_t written = ::write(STDERR_FILENO, crash_note.data(), crash_note.size());
    (void)written;
}

// g++ links the address and undefined-behaviour runtimes as two libraries, each with its own death
// callback: the plain symbol reaches the first, the second is looked up by name.
void name_input_on_sanitizer_death() {
    using SetDeathCallback = void (*)(void (*)());
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(report_crash);
    if (void* ubsan = ::dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD)) {
        if (void* set = ::dlsym(ubsan, "__sanitizer_set_death_callback")) {
            reinterpret_cast<SetDeathCallback>(set)(report_crash);
        }
        ::dlclose(ubsan);
    }
}

void on_fatal_signal(int signal) {
    report_crash();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Runs one input from an exactly sized heap copy, so a read one byte past the end is caught.
void run_one(std::span<const std::uint8_t> bytes, const std::string& name) {
    crash_note = "replay: died on input " + name + "\n";
    auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), bytes.size());
}

bool read_file(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Every regular file given, or found under a folder given, in a stable order.
bool collect_files(const std::vector<std::string>& paths, std::vector<std::filesystem::path>& files) {
    namespace fs = std::filesystem;
    for (const std::string& arg : paths) {
        std::error_code ec;
        const fs::path path(arg);
        if (fs::is_directory(path, ec)) {
            std::vector<fs::path> found;
            for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
                if (it->is_regular_file(ec)) found.push_back(it->path());
            }
            if (ec) {
                std::fprintf(stderr, "replay: cannot list %s: %s\n", arg.c_str(), ec.message().c_str());
                return false;
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(path, ec)) {
            files.push_back(path);
        } else {
            std::fprintf(stderr, "replay: no such file or folder: %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

int replay_files(const std::vector<std::string>& paths) {
    std::vector<std::filesystem::path> files;
    if (!collect_files(paths, files)) return 2;
    std::vector<std::uint8_t> bytes;
    for (const auto& file : files) {
        if (!read_file(file, bytes)) {
            std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
            return 2;
        }
        run_one(bytes, file.string());
    }
    std::printf("replay: %zu inputs ran\n", files.size());
    return 0;
}

// Without a corpus: the empty input, each single byte, then random buffers, half of them drawn from
// printable text so that text decoders get past their first byte.
int replay_builtin() {
    std::printf("replay: built-in inputs, seed %#llx\n", static_cast<unsigned long long>(builtin_seed));
    std::size_t count = 0;
    run_one({}, "empty");
    ++count;
    for (int b = 0; b < 256; ++b) {
        const std::uint8_t byte = static_cast<std::uint8_t>(b);
        run_one({&byte, 1}, "single byte " + std::to_string(b));
        ++count;
    }
    static constexpr char text_alphabet[] = " \t\n\"\\/:,.-+0123456789eE{}[]()<>=!&|?#'abcdnrtuflsxyzAB_";
    std::mt19937_64 engine(builtin_seed);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < builtin_random_buffers; ++i) {
        const bool text = i % 2 == 1;
        bytes.resize(1 + engine() % builtin_max_bytes);
        for (std::uint8_t& byte : bytes) {
            const std::uint64_t r = engine();
            byte = text ? static_cast<std::uint8_t>(text_alphabet[r % (sizeof text_alphabet - 1)])
                        : static_cast<std::uint8_t>(r);
        }
        run_one(bytes, "random buffer " + std::to_string(i) + " (seed " + std::to_string(builtin_seed) + ")");
        ++count;
    }
    std::printf("replay: %zu inputs ran\n", count);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    name_input_on_sanitizer_death();
    // The sanitizers report memory faults themselves; traps and aborts would otherwise die unnamed.
    std::signal(SIGILL, on_fatal_signal);
    std::signal(SIGABRT, on_fatal_signal);
    std::signal(SIGFPE, on_fatal_signal);

    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') paths.emplace_back(argv[i]);
    }
    return paths.empty() ? replay_builtin() : replay_files(paths);
}
