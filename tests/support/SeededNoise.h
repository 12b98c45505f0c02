#pragma once

#include <algorithm>
#include <random>
#include <vector>

/** Uniform noise in [-amplitude, amplitude) from a fixed seed, so every run of a test sees the same signal. */
inline std::vector<float> seededNoise (int numSamples, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> samples ((size_t) std::max (numSamples, 0));

    for (auto& sample : samples)
        sample = distribution (generator);

    return samples;
}
