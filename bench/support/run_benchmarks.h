#pragma once

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <utility>

namespace bench {

using BenchFn = void (*)(benchmark::State&);

// Registers each benchmark, timed in milliseconds, and runs those the
// command line selects.
inline void runAll(std::initializer_list<std::pair<const char*, BenchFn>> benchmarks) {
    for (const auto& [name, fn] : benchmarks)
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

}  // namespace bench
