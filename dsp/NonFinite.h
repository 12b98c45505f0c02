#pragma once

#include <cstdint>
#include <cstring>

namespace BrovantineVornic
{

/** Whether none of the numSamples samples is an inf or a NaN. Integer tests of the exponent, so
    that the compiler can vectorise the scan (a float test would have to keep the sums in order). */
inline bool allFinite (const float* samples, int numSamples) noexcept
{
    std::uint32_t found = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        found |= (std::uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }

    return found == 0;
}

} // namespace BrovantineVornic
