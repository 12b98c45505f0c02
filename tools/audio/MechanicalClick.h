// Short mechanical clicks: each contact (press, bounce, release) is a sharp noise burst that rings a
// few damped modes of the part and its housing.
#pragma once

#include "Synthesis.h"

namespace NimbravoxAudioGenerator
{
struct ClickMode
{
    double frequencyHz, decayMs, level;
};

struct ClickContact
{
    double timeMs, level;
};

struct ClickDesign
{
    int numFrames;
    double peak;
    std::uint64_t seed;
    std::vector<ClickMode> modes;
    std::vector<ClickContact> contacts;
    double burstMs; // length of the noise burst of a contact
    double burstLevel;
};

Signal makeClick (const ClickDesign& design);
}
