#pragma once
// The main() of a benchmark program that builds the processor: the processor looks for its default
// preset under the user's Documents, so HOME points at a temporary folder for the run, never at
// the real one.
#include "tests/support/PrivateHome.h"

#include <benchmark/benchmark.h>

namespace nimbravox::bench
{
/** Runs the registered benchmarks with HOME in a fresh temporary folder, removed afterwards;
    around (body) wraps the run (for example in JUCE's initialiser). */
template <typename Around>
int runWithPrivateHome (int argc, char** argv, Around&& around)
{
    const nimbravox::test::PrivateHome home ("bench");

    int result = 0;
    around ([&]
            {
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown(); });

    return result;
}
} // namespace nimbravox::bench
