#pragma once
// The main() of a benchmark program that builds the processor: the processor looks for its default
// preset under the user's Documents, so HOME points at a temporary folder for the run, never at
// the real one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace nimbravox::bench
{
/** Runs the registered benchmarks with HOME in a fresh temporary folder, removed afterwards;
    around (body) wraps the run (for example in JUCE's initialiser). */
template <typename Around>
int runWithPrivateHome (int argc, char** argv, Around&& around)
{
    char home[] = "/tmp/nimbravox-bench-home-XXXXXX";
    if (::mkdtemp (home) != nullptr)
        ::setenv ("HOME", home, 1);
    ::unsetenv ("XDG_DOCUMENTS_DIR");

    int result = 0;
    around ([&]
    {
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    });

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
} // namespace nimbravox::bench
