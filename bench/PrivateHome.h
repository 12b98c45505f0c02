#pragma once
// The main() of a benchmark program that builds the processor: the processor looks for its default
// preset under the user's Documents, so HOME points at a temporary folder for the run, never at
// the real one.
#include "tests/support/PrivateHome.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <optional>

namespace nimbravox::bench
{
/** Whether the run needs JUCE's message manager and globals (anything that builds a processor does). */
enum class JuceGlobals
{
    none,
    initialised
};

/** Runs the registered benchmarks with HOME in a fresh temporary folder, removed afterwards. */
inline int runWithPrivateHome (int argc, char** argv, JuceGlobals juceGlobals)
{
    const nimbravox::test::PrivateHome home ("bench");
    std::optional<juce::ScopedJuceInitialiser_GUI> framework;

    if (juceGlobals == JuceGlobals::initialised)
        framework.emplace();

    benchmark::Initialize (&argc, argv);
    const bool argumentsUnderstood = ! benchmark::ReportUnrecognizedArguments (argc, argv);

    if (argumentsUnderstood)
        benchmark::RunSpecifiedBenchmarks();

    benchmark::Shutdown();
    return argumentsUnderstood ? 0 : 1;
}
} // namespace nimbravox::bench
