// Reference signals and the direct convolution sum for the convolver tests.
#pragma once

#include "support/SeededNoise.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace ConvolutionReference
{
/** Noise under an exponential decay, ending in a sample well above the trim threshold. */
inline std::vector<float> decayingImpulse (int length, unsigned seed)
{
    auto impulse = seededNoise (length, seed);

    for (int i = 0; i < length; ++i)
        impulse[(size_t) i] *= std::exp (-4.0f * (float) i / (float) length);

    if (length > 0)
        impulse.back() = 0.25f;

    return impulse;
}

/** Output samples [0, outputLength) of input * impulse, summed in double. */
inline std::vector<double> directConvolution (const std::vector<float>& input, const std::vector<float>& impulse,
                                              int outputLength)
{
    std::vector<double> output ((size_t) outputLength, 0.0);

    for (size_t j = 0; j < input.size(); ++j)
    {
        if (input[j] == 0.0f)
            continue;

        const double x = input[j];
        const size_t count = std::min (impulse.size(), (size_t) outputLength > j ? (size_t) outputLength - j : 0);

        for (size_t k = 0; k < count; ++k)
            output[j + k] += x * impulse[k];
    }

    return output;
}

/** Sum of |impulse|: bounds the output for inputs within [-1, 1]. */
inline double absoluteSum (const std::vector<float>& impulse)
{
    double sum = 0.0;

    for (float sample : impulse)
        sum += std::abs (sample);

    return sum;
}

/** Feeds the stream through process in calls whose lengths cycle through callLengths. */
inline std::vector<float> renderInCalls (const std::function<void (const float*, float*, int)>& process,
                                         const std::vector<float>& input, const std::vector<int>& callLengths)
{
    std::vector<float> output (input.size(), 0.0f);
    size_t position = 0;

    for (size_t call = 0; position < input.size(); ++call)
    {
        const auto length = std::min ((size_t) callLengths[call % callLengths.size()], input.size() - position);
        process (input.data() + position, output.data() + position, (int) length);
        position += length;
    }

    return output;
}
} // namespace ConvolutionReference
