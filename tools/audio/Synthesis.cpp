/*
 * Supplies the random numbers, Butterworth filters, level tools and WAV writer that the sound
 * generators share. Each filtering call starts with filter state of its own, while a Random object
 * carries its state from call to call, so the order of draws matters. Band splitting relies on the
 * zero-phase filter, whose low and high halves add up to their input.
 */
#include "Synthesis.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace NimbravoxAudioGenerator
{
Random::Random (std::uint64_t seed) : state (seed * 0x9e3779b97f4a7c15ull + 0x2545f4914f6cdd1dull)
{
    // Shifts and XORs turn a state of 0 into 0 again, so the source would stay stuck there.
    if (state == 0)
        state = 0x2545f4914f6cdd1dull;
}

double Random::uniform()
{
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const auto bits = (state * 0x2545f4914f6cdd1dull) >> 11; // the top 53 bits
    // 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and 1 is never reached.
    return (double) bits * (1.0 / 9007199254740992.0);
}

double Random::uniform (double low, double high) { return low + (high - low) * uniform(); }

// Takes exactly two uniform draws per call and keeps no spare value, so the state alone decides
// what comes next.
double Random::gaussian()
{
    const auto u1 = 1.0 - uniform(); // (0, 1]: the logarithm stays finite
    const auto u2 = uniform();
    return std::sqrt (-2.0 * std::log (u1)) * std::cos (2.0 * pi * u2);
}

double Random::sign() { return uniform() < 0.5 ? -1.0 : 1.0; }

Signal gaussianNoise (int numSamples, Random& random)
{
    Signal noise ((size_t) numSamples);
    for (auto& x : noise)
        x = random.gaussian();
    return noise;
}

namespace
{
struct Biquad
{
    // The coefficients are already divided by a0, which is why tick has no a0.
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double tick (double x)
    {
        const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

Biquad butterworth (double cutoffHz, Pass pass)
{
    // Bilinear transform with pre-warping, Q = 1/sqrt(2).
    const auto k = std::tan (pi * cutoffHz / sampleRate);
    const auto root2 = std::sqrt (2.0);
    const auto norm = 1.0 / (1.0 + root2 * k + k * k);
    Biquad f {};
    if (pass == Pass::low)
    {
        f.b0 = k * k * norm;
        f.b1 = 2.0 * f.b0;
        f.b2 = f.b0;
    }
    else
    {
        f.b0 = norm;
        f.b1 = -2.0 * norm;
        f.b2 = norm;
    }
    // Both passes share the feedback terms. At a cutoff of 11025 Hz k is 1, so norm is 0.293, a1
    // is 0 and a2 is 0.172; the low-pass gain at 0 Hz is then 4 * 0.293 / 1.172 = 1.
    f.a1 = 2.0 * (k * k - 1.0) * norm;
    f.a2 = (1.0 - root2 * k + k * k) * norm;
    return f;
}
}

void filterZeroPhase (Signal& signal, double cutoffHz, Pass pass)
{
    auto forward = butterworth (cutoffHz, pass);
    for (auto& x : signal)
        x = forward.tick (x);
    // A fresh filter starts the backward pass from rest. Running backwards cancels the phase shift
    // and squares the magnitude, so the cutoff ends at half amplitude instead of 0.707.
    auto backward = butterworth (cutoffHz, pass);
    for (auto it = signal.rbegin(); it != signal.rend(); ++it)
        *it = backward.tick (*it);
}

void filterCircular (Signal& signal, double cutoffHz, Pass pass)
{
    // One pass over the whole loop first leaves the filter in the state it has at the loop's end.
    auto filter = butterworth (cutoffHz, pass);
    for (auto x : signal)
        filter.tick (x);
    for (auto& x : signal)
        x = filter.tick (x);
}

std::vector<Signal> splitIntoBands (const Signal& signal, const std::vector<double>& edgesHz)
{
    std::vector<Signal> bands;
    auto rest = signal;
    // Works from the top edge down. With edges 100 and 1000, the first round takes off what lies
    // above 1000, the second splits the remainder at 100, and what is left is the lowest of three
    // bands.
    for (auto edge = edgesHz.rbegin(); edge != edgesHz.rend(); ++edge)
    {
        auto high = rest;
        filterZeroPhase (high, *edge, Pass::high);
        filterZeroPhase (rest, *edge, Pass::low);
        bands.push_back (std::move (high));
    }
    bands.push_back (std::move (rest));
    std::reverse (bands.begin(), bands.end()); // lowest band first
    return bands;
}

double peakOf (const Signal& signal)
{
    double peak = 0.0;
    for (auto x : signal)
        peak = std::max (peak, std::abs (x));
    return peak;
}

void normaliseTo (Signal& signal, double targetPeak)
{
    // Needs at least one non-zero sample, since the gain divides by the peak.
    const auto gain = targetPeak / peakOf (signal);
    for (auto& x : signal)
        x *= gain;
}

void fadeOutEnd (Signal& signal, int fadeSamples)
{
    const auto size = (int) signal.size();
    fadeSamples = std::min (fadeSamples, size);
    for (int i = 0; i < fadeSamples; ++i)
    {
        // Runs from 1 down to 0: a fade of three samples multiplies by 1, 0.5 and 0. A fade of one
        // sample just sets it to 0.
        const auto remaining = (double) (fadeSamples - 1 - i) / (double) std::max (1, fadeSamples - 1);
        signal[(size_t) (size - fadeSamples + i)] *= 0.5 - 0.5 * std::cos (pi * remaining);
    }
}

namespace
{
void putLittleEndian (std::vector<unsigned char>& bytes, std::uint32_t value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        bytes.push_back ((unsigned char) ((value >> (8 * i)) & 0xff));
}

void putTag (std::vector<unsigned char>& bytes, const char* tag)
{
    bytes.insert (bytes.end(), tag, tag + 4);
}
}

bool writeMonoWav24 (const std::string& path, const Signal& samples)
{
    constexpr std::uint32_t bytesPerFrame = 3;
    const auto dataBytes = (std::uint32_t) samples.size() * bytesPerFrame;

    std::vector<unsigned char> bytes;
    bytes.reserve (44 + dataBytes);
    putTag (bytes, "RIFF");
    // This size leaves out its own field and the tag before it: 44 header bytes less 8.
    putLittleEndian (bytes, 36 + dataBytes, 4);
    putTag (bytes, "WAVE");
    putTag (bytes, "fmt ");
    putLittleEndian (bytes, 16, 4);
    putLittleEndian (bytes, 1, 2); // PCM
    putLittleEndian (bytes, 1, 2); // mono
    putLittleEndian (bytes, 44100, 4);
    putLittleEndian (bytes, 44100 * bytesPerFrame, 4);
    putLittleEndian (bytes, bytesPerFrame, 2);
    putLittleEndian (bytes, 24, 2);
    putTag (bytes, "data");
    putLittleEndian (bytes, dataBytes, 4);

    for (auto x : samples)
    {
        // 1.0 would give 8388608, one more than 24 bits can hold, so it is clamped to 8388607;
        // -1.0 fits exactly.
        const auto level = std::clamp (std::lround (x * 8388608.0), -8388608l, 8388607l);
        putLittleEndian (bytes, (std::uint32_t) level, 3);
    }

    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    return (bool) file;
}
}
