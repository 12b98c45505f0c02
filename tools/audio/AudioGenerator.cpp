// Writes the plug-in's nine embedded audio files. Every sound comes from a fixed seed, so running this
// again gives the same bytes:   nimbravox_audio_generator resources/audio
#include "MechanicalClick.h"
#include "NoiseBed.h"
#include "ReverbImpulse.h"

#include <cstdio>
#include <functional>

using namespace NimbravoxAudioGenerator;

namespace
{
// The braces fill the fields by position, so a new value must go in at the place where the struct
// declares its field. This design is used for ImpulseShort.wav.
const ReverbImpulseDesign roomDesign {
    43797,
    0.087,
    101,
    2.6,
    48.0,
    26,
    0.55,
    7.0,
    28.0,
    { 1.00, 0.98, 0.95, 0.90, 0.85, 0.75, 0.60, 0.45, 0.32 },
    { -3.0, -1.0, 0.0, 0.0, 0.0, -1.0, -2.5, -5.0, -9.0 },
    7.0,
    60.0
};

const ReverbImpulseDesign hallDesign {
    166797,
    0.087,
    202,
    14.0,
    120.0,
    40,
    0.42,
    22.0,
    90.0,
    { 3.80, 3.75, 3.60, 3.40, 3.20, 2.80, 2.20, 1.50, 0.95 },
    { -2.0, -0.5, 0.0, 0.0, 0.0, -1.5, -3.5, -6.5, -11.0 },
    16.0,
    250.0
};

const NoiseBedDesign noiseDesign { 1324812, 0.251, 303, 0.02, 7.0, 0.35 };

// Six different mechanisms: a switch pressed and let go, a sharp latch, a soft plastic key, a heavy
// toggle, a light tick and a ratchet.
const ClickDesign clickDesigns[] {
    { 16370, 0.551, 401, { { 2300, 6, 1.0 }, { 4100, 4, 0.6 }, { 6900, 2.5, 0.4 }, { 480, 14, 0.35 } }, { { 2.0, 1.0 }, { 3.4, 0.35 }, { 205.0, 0.55 } }, 0.25, 0.9 },
    { 16370, 0.718, 402, { { 3100, 3.5, 1.0 }, { 5600, 2.5, 0.7 }, { 8800, 1.5, 0.4 }, { 1250, 9, 0.3 } }, { { 1.5, 1.0 }, { 8.5, 0.45 }, { 13.0, 0.2 } }, 0.15, 1.1 },
    { 16168, 0.459, 403, { { 1400, 7, 1.0 }, { 2650, 5, 0.5 }, { 330, 18, 0.5 } }, { { 2.5, 1.0 }, { 168.0, 0.7 } }, 0.4, 0.5 },
    { 17515, 0.922, 404, { { 180, 30, 0.9 }, { 1700, 12, 0.6 }, { 3900, 9, 0.45 }, { 7300, 5, 0.25 } }, { { 2.0, 1.0 }, { 6.0, 0.5 }, { 11.5, 0.25 }, { 240.0, 0.4 } }, 0.3, 1.0 },
    { 16168, 0.293, 405, { { 5200, 2, 1.0 }, { 9100, 1.2, 0.6 } }, { { 1.0, 1.0 } }, 0.1, 1.2 },
    { 17299, 0.629, 406, { { 2700, 4, 1.0 }, { 4800, 3, 0.6 }, { 900, 10, 0.35 } }, { { 2.0, 0.8 }, { 27.0, 0.9 }, { 53.0, 0.85 }, { 80.0, 1.0 }, { 262.0, 0.5 } }, 0.2, 0.8 },
};

// Pairs a file name with a deferred generator, so building the list computes no audio; the samples
// are made when main calls make.
struct OutputFile
{
    std::string name;
    std::function<Signal()> make;
};
}

int main (int argc, char** argv)
{
    // argc counts the program name too, so 2 means exactly one folder argument. Exit code 2 marks
    // wrong usage, 1 a failed write and 0 a full run.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];

    std::vector<OutputFile> files {
        { "ImpulseShort.wav", []
          { return makeReverbImpulse (roomDesign); } },
        { "ImpulseLong.wav", []
          { return makeReverbImpulse (hallDesign); } },
        { "NoiseBed.wav", []
          { return makeNoiseBed (noiseDesign); } },
    };
    // The bound must match the number of rows in clickDesigns: a larger one would read past the
    // array, a smaller one would leave rows unused. Row 0 becomes Click0.wav and row 5 Click5.wav.
    // The lambda copies i because it runs after the loop variable is gone.
    for (int i = 0; i < 6; ++i)
        files.push_back ({ "Click" + std::to_string (i) + ".wav", [i]
                           { return makeClick (clickDesigns[i]); } });

    for (const auto& file : files)
    {
        // Samples live for one pass, so only one sound's buffer is held here at a time.
        const auto samples = file.make();
        // The first failure ends the run, leaving files from earlier passes in the folder and
        // later ones unwritten.
        if (! writeMonoWav24 (folder + "/" + file.name, samples))
        {
            std::fprintf (stderr, "cannot write %s/%s\n", folder.c_str(), file.name.c_str());
            return 1;
        }
        std::printf ("%-18s %8zu frames  peak %.4f\n", file.name.c_str(), samples.size(), peakOf (samples));
    }
    return 0;
}
