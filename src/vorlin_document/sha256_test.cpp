// The content digest against the published test vectors (short, long and Monte Carlo messages) and
// against the system's sha256sum on seeded random inputs whose lengths straddle the padding edges.
#include "vorlin_document/sha256.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "vorlin_foundation/test_seed.hpp"

namespace {

using vorlin_document::sha256::Digest;
using vorlin_document::sha256::sha256;
using vorlin_foundation::bytes::Bytes;
namespace test_seed = vorlin_foundation::test_seed;

// The vectors ship in Debian's python3-cryptography-vectors (listed in debian-packages.txt).
constexpr const char* vector_folder = "/usr/lib/python3/dist-packages/cryptography_vectors/hashes/SHA2/";

std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Bytes from_hex(std::string_view text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

std::string hex_of(std::string_view text) {
    return hex(sha256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
}

// The "Name = value" lines of a response file, in order.
std::vector<std::pair<std::string, std::string>> fields(const std::string& file) {
    std::ifstream in(std::string(vector_folder) + file);
    std::vector<std::pair<std::string, std::string>> out;
    if (!in) return out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find(" = ");
        if (line.empty() || line[0] == '#' || line[0] == '[' || eq == std::string::npos) continue;
        out.emplace_back(line.substr(0, eq), line.substr(eq + 3));
    }
    return out;
}

TEST(Sha256, KnownMessages) {
    EXPECT_EQ(hex_of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256, ShortAndLongMessageVectors) {
    for (const char* file : {"SHA256ShortMsg.rsp", "SHA256LongMsg.rsp"}) {
        SCOPED_TRACE(file);
        const auto lines = fields(file);
        ASSERT_FALSE(lines.empty()) << "missing " << vector_folder << file << " (install python3-cryptography-vectors)";
        std::size_t cases = 0;
        std::size_t bits = 0;
        Bytes message;
        for (const auto& [name, value] : lines) {
            if (name == "Len") {
                bits = std::stoul(value);
            } else if (name == "Msg") {
                message = from_hex(value);
                message.resize(bits / 8);  // "Len = 0" still lists one zero byte
            } else if (name == "MD") {
                EXPECT_EQ(hex(sha256(message)), value) << "Len = " << bits;
                ++cases;
            }
        }
        EXPECT_GT(cases, 60u);
    }
}

TEST(Sha256, MonteCarloVectors) {
    const auto lines = fields("SHA256Monte.rsp");
    ASSERT_FALSE(lines.empty()) << "missing " << vector_folder << "SHA256Monte.rsp";
    Bytes seed;
    std::size_t checkpoints = 0;
    for (const auto& [name, value] : lines) {
        if (name == "Seed") seed = from_hex(value);
        if (name != "MD") continue;
        // Each checkpoint hashes the last three digests together 1,000 times from the seed.
        Digest a, b, c;
        std::copy(seed.begin(), seed.end(), a.begin());
        b = a;
        c = a;
        Bytes joined(96);
        for (int i = 3; i < 1003; ++i) {
            std::copy(a.begin(), a.end(), joined.begin());
            std::copy(b.begin(), b.end(), joined.begin() + 32);
            std::copy(c.begin(), c.end(), joined.begin() + 64);
            a = b;
            b = c;
            c = sha256(joined);
        }
        EXPECT_EQ(hex(c), value) << "checkpoint " << checkpoints;
        seed.assign(c.begin(), c.end());
        ++checkpoints;
    }
    EXPECT_EQ(checkpoints, 100u);
}

// What sha256sum says of these bytes, written to a temporary file.
std::string system_digest(const Bytes& bytes) {
    char path[] = "/tmp/orrel_sha256_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "no temporary file";
    std::size_t written = 0;
    while (written < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    std::string out;
    if (FILE* pipe = ::popen((std::string("sha256sum ") + path).c_str(), "r")) {
        char line[200] = {};
        if (std::fgets(line, sizeof line, pipe)) out.assign(line, 64);
        ::pclose(pipe);
    }
    std::remove(path);
    return out;
}

TEST(Sha256, RandomInputsAgreeWithSha256sum) {
    for (const auto seed : test_seed::seeds({1, 2})) {
        const test_seed::Trace trace(seed);
        std::mt19937_64 rng(seed.value);
        std::vector<std::size_t> lengths = {0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 8 * 1024 * 1024};
        for (int i = 0; i < 2; ++i) lengths.push_back(rng() % (8 * 1024 * 1024 + 1));
        for (const auto length : lengths) {
            SCOPED_TRACE(length);
            Bytes bytes(length + 8);
            for (std::size_t at = 0; at < length; at += 8) {
                const std::uint64_t word = rng();
                std::memcpy(bytes.data() + at, &word, 8);
            }
            bytes.resize(length);
            EXPECT_EQ(hex(sha256(bytes)), system_digest(bytes));
        }
    }
}

}  // namespace
