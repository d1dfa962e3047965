// The in-house content digest against libcrypto's SHA-256 on 64 MiB: the aim is at least half its
// throughput.
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <random>

#include "vorlin_document/sha256.hpp"

namespace {

const vorlin_foundation::bytes::Bytes& input() {
    static const vorlin_foundation::bytes::Bytes bytes = [] {
        vorlin_foundation::bytes::Bytes out(64u << 20);
        std::mt19937_64 rng(7);
        for (auto& b : out) b = static_cast<std::uint8_t>(rng());
        return out;
    }();
    return bytes;
}

void BM_Sha256InHouse(benchmark::State& state) {
    const auto& bytes = input();
    for (auto _ : state) benchmark::DoNotOptimize(vorlin_document::sha256::sha256(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha256InHouse)->Unit(benchmark::kMillisecond);

void BM_Sha256Libcrypto(benchmark::State& state) {
    const auto& bytes = input();
    unsigned char digest[SHA256_DIGEST_LENGTH];
    for (auto _ : state) {
        ::SHA256(bytes.data(), bytes.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha256Libcrypto)->Unit(benchmark::kMillisecond);

}  // namespace
