// Small deterministic building blocks of the audio generator: a seeded random source whose output
// is the same on every platform, zero-phase Butterworth band splitting and the 24-bit mono WAV writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace NimbravoxAudioGenerator
{
constexpr double sampleRate = 44100.0;
constexpr double pi = 3.14159265358979323846;

using Signal = std::vector<double>;

/** xorshift64*: unlike the standard library's distributions, gives the same numbers everywhere. */
class Random
{
public:
    explicit Random (std::uint64_t seed);

    double uniform(); // [0, 1)
    double uniform (double low, double high);
    double gaussian(); // mean 0, deviation 1 (Box-Muller)
    double sign(); // -1 or +1

private:
    std::uint64_t state;
};

Signal gaussianNoise (int numSamples, Random& random);

/** Second-order Butterworth low-pass or high-pass run forwards and backwards: zero phase, and the
    low and high parts of one split add up to the input again (the squared responses sum to 1). */
enum class Pass
{
    low,
    high
};
void filterZeroPhase (Signal& signal, double cutoffHz, Pass pass);

/** The same filter run once forwards, circularly: the output wraps round without a seam. */
void filterCircular (Signal& signal, double cutoffHz, Pass pass);

/** Splits a signal into bands at the given ascending edges; the bands sum to the input. */
std::vector<Signal> splitIntoBands (const Signal& signal, const std::vector<double>& edgesHz);

double peakOf (const Signal& signal);

/** Scales the signal so that its largest magnitude is exactly targetPeak. */
void normaliseTo (Signal& signal, double targetPeak);

/** Raised-cosine fade to zero over the last fadeSamples samples. */
void fadeOutEnd (Signal& signal, int fadeSamples);

/** Writes a RIFF/WAVE file of exactly two chunks: a 16-byte "fmt " (PCM, mono, 44100 Hz, 24 bit)
    and "data". Samples are rounded to 24 bits. Returns false when the file cannot be written. */
bool writeMonoWav24 (const std::string& path, const Signal& samples);
}
