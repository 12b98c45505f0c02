/*
 * Sums decaying sine waves and a short noise burst for each contact into one mono signal, then
 * shapes its end and level. One seeded random source is drawn from contact by contact and mode by
 * mode, so reordering contacts, modes or draws changes the result.
 */
#include "MechanicalClick.h"

#include <cmath>

namespace NimbravoxAudioGenerator
{
Signal makeClick (const ClickDesign& design)
{
    Random random (design.seed);
    const auto n = design.numFrames;
    Signal click ((size_t) n, 0.0);

    for (const auto& contact : design.contacts)
    {
        const auto start = (int) std::lround (contact.timeMs * 0.001 * sampleRate);
        for (const auto& mode : design.modes)
        {
            // Each contact strikes the mode a little differently.
            const auto frequency = mode.frequencyHz * random.uniform (0.985, 1.015);
            const auto phase = random.uniform (0.0, 2.0 * pi);
            const auto level = mode.level * contact.level * random.uniform (0.7, 1.0);
            const auto decayPerSample = 1.0 / (mode.decayMs * 0.001 * sampleRate);
            for (int i = start; i < n; ++i)
            {
                const auto k = i - start;
                // The second factor starts the sine from zero and lifts it over a few samples: at
                // k = 6 it is 1 - exp(-1) = 0.63.
                const auto envelope = std::exp (-k * decayPerSample) * (1.0 - std::exp (-k / 6.0));
                // The envelope is exactly 0 at k = 0, so without k > 100 the loop would end before
                // the mode sounds.
                if (envelope < 1.0e-7 && k > 100)
                    break;
                click[(size_t) i] += level * envelope * std::sin (2.0 * pi * frequency * k / sampleRate + phase);
            }
        }

        const auto burstLength = (int) std::lround (design.burstMs * 0.001 * sampleRate);
        double previous = 0.0;
        for (int k = 0; k < 6 * burstLength && start + k < n; ++k)
        {
            const auto noise = random.gaussian();
            const auto bright = noise - previous; // first difference: the burst is a sharp tick
            previous = noise;
            click[(size_t) (start + k)] += design.burstLevel * contact.level * bright * std::exp (-(double) k / burstLength);
        }
    }

    // Fading comes first, so that the peak is measured on the final shape.
    fadeOutEnd (click, (int) (0.02 * sampleRate));
    normaliseTo (click, design.peak);
    return click;
}
}
