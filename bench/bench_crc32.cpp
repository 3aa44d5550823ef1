// CRC-32 of the packet checksum against zlib's crc32 on the same bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <vector>

#include "net/base/zfk_crc32.h"

namespace {

// The generator starts from a fixed seed, so both benchmarks checksum the same bytes in every run.
// Bits 16 to 23 of the state are kept, because the low bits of such a generator repeat after short
// periods.
std::vector<unsigned char> Buffer(size_t n) {
  std::vector<unsigned char> data(n);
  unsigned v = 12345;
  for (auto& b : data) b = static_cast<unsigned char>((v = v * 1103515245u + 12345u) >> 16);
  return data;
}

void BM_Crc32(benchmark::State& state) {
  const auto data = Buffer(static_cast<size_t>(state.range(0)));
  // Built before the loop, so whatever the constructor does stays out of the timing.
  const CZfkCrc32 crc;
  for (auto _ : state) benchmark::DoNotOptimize(crc.Compute(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Crc32Reference(benchmark::State& state) {
  const auto data = Buffer(static_cast<size_t>(state.range(0)));
  // 0 is the starting value zlib expects for a new checksum.
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, data.data(), static_cast<uInt>(data.size())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_Crc32)->Arg(4 << 10)->Arg(1 << 20);
BENCHMARK(BM_Crc32Reference)->Arg(4 << 10)->Arg(1 << 20);
