/*
 * Runs a whole audio file, or a generated signal, through a plug-in offline and writes the result
 * as a WAV file. Options are parsed and the input read before the plug-in is loaded, because the
 * input's rate may decide the rate the plug-in is created with. Input and tail then share one
 * buffer, which is processed in place block by block, measured and written. Each helper reports a
 * problem through an error string and a false return, and the command turns that into a message
 * and exit code 1.
 */
#include "RenderCommand.h"

#include "DemoSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>

namespace
{
// The parsed command line. A default-constructed input file means that no --in was given, and an
// empty output is refused by parseOptions.
struct RenderOptions
{
    juce::String pluginPath;
    juce::File input, output;
    double sampleRate = 0.0; // 0: the input file's rate (44100 for the demo)
    int blockSize = 512;
    double tailSeconds = 4.0;
    juce::StringPairArray settings; // parameter name -> normalised value
};

// Prints the message and yields the exit code, so a caller can leave with a single return
// statement.
int fail (const juce::String& message)
{
    std::cerr << "render: " << message << std::endl;
    return 1;
}

// Fills options from the words after "render". The first word is the plug-in, the rest are pairs
// of flag and value. error must be empty on entry, since the result is read from it at the end.
bool parseOptions (const juce::StringArray& args, RenderOptions& options, juce::String& error)
{
    if (args.isEmpty())
    {
        error = "usage: render PLUGIN.so [--in IN.wav] --out OUT.wav [--rate R] [--block N] "
                "[--set \"Name=value\" ...] [--tail SECONDS]";
        return false;
    }
    options.pluginPath = args[0];

    for (int i = 1; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        // Every option takes a value, so a flag in last place is an error. This check also keeps
        // the ++i below inside the array.
        if (i + 1 >= args.size())
        {
            error = flag + " needs a value";
            return false;
        }
        const auto value = args[++i];
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        if (flag == "--in")
            options.input = cwd.getChildFile (value);
        else if (flag == "--out")
            options.output = cwd.getChildFile (value);
        else if (flag == "--rate")
            options.sampleRate = value.getDoubleValue();
        else if (flag == "--block")
            options.blockSize = value.getIntValue();
        else if (flag == "--tail")
            options.tailSeconds = value.getDoubleValue();
        else if (flag == "--set" && value.containsChar ('='))
            options.settings.set (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                  value.fromFirstOccurrenceOf ("=", false, false).trim());
        else
        {
            error = "unknown option " + flag + " " + value;
            return false;
        }
    }

    // Ranges are checked after the loop, so the order of options on the command line does not
    // matter. A rate of 0 passes, because it stands for "not given".
    if (options.output == juce::File())
        error = "--out OUT.wav is required";
    else if (options.blockSize < 1 || options.blockSize > 65536)
        error = "--block must be between 1 and 65536";
    else if (options.sampleRate < 0.0 || (options.sampleRate > 0.0 && (options.sampleRate < 8000.0 || options.sampleRate > 384000.0)))
        error = "--rate must be between 8000 and 384000";
    else if (! (options.tailSeconds >= 0.0 && options.tailSeconds <= 600.0))
        error = "--tail must be between 0 and 600 seconds";
    return error.isEmpty();
}

/** The input as stereo at the input's own rate, or the demo signal. */
bool readInput (const RenderOptions& options, juce::AudioBuffer<float>& audio, double& rate, juce::String& error)
{
    // Without an input file the demo is generated directly at the wanted rate, so toRate has
    // nothing to do afterwards.
    if (options.input == juce::File())
    {
        rate = options.sampleRate > 0.0 ? options.sampleRate : 44100.0;
        audio = makeDemoSignal (rate);
        return true;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));
    if (reader == nullptr)
    {
        error = "cannot read " + options.input.getFullPathName();
        return false;
    }
    // The limit is 28,800,000 frames, ten minutes at 48 kHz but only five at 96 kHz. It also keeps
    // the length within int for the cast below.
    if (reader->lengthInSamples > (juce::int64) 48000 * 600 || reader->numChannels < 1)
    {
        error = "input too long or without channels: " + options.input.getFullPathName();
        return false;
    }
    rate = reader->sampleRate;
    const auto frames = (int) reader->lengthInSamples;
    audio.setSize (2, frames);
    audio.clear();
    reader->read (&audio, 0, frames, 0, true, true); // a mono file fills both channels
    if (reader->numChannels == 1)
        audio.copyFrom (1, 0, audio, 0, 0, frames);
    return true;
}

/** Resamples both channels when the rate asked for differs from the input's. */
juce::AudioBuffer<float> toRate (const juce::AudioBuffer<float>& audio, double fromRate, double toRate)
{
    // Rates that match exactly skip the interpolator, so the samples stay bit for bit the same.
    if (fromRate == toRate)
        return audio;
    // The ratio is input samples used per output sample: from 48000 to 24000 it is 2, so 1001
    // frames become ceil(500.5) = 501.
    const auto ratio = fromRate / toRate;
    const auto frames = (int) std::ceil (audio.getNumSamples() / ratio);
    juce::AudioBuffer<float> out (2, frames);
    for (int c = 0; c < 2; ++c)
    {
        // The interpolator remembers past samples, so each channel gets a fresh one; a shared one
        // would carry the left channel's end into the right channel's start.
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, audio.getReadPointer (c), out.getWritePointer (c), frames,
                              audio.getNumSamples(), 0);
    }
    return out;
}

// Sets each named parameter and stops at the first bad entry; those before it have already been
// applied by then.
bool applySettings (juce::AudioPluginInstance& plugin, const juce::StringPairArray& settings, juce::String& error)
{
    for (const auto& name : settings.getAllKeys())
    {
        juce::AudioProcessorParameter* found = nullptr;
        // Names must match exactly, including case. The search does not stop at a hit, so among
        // parameters of the same name the last one is set.
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (1024) == name)
                found = parameter;
        const auto value = settings[name].getFloatValue();
        // Written as a negated range test so that NaN, which fails every comparison, is refused
        // too.
        if (found == nullptr || ! (value >= 0.0f && value <= 1.0f))
        {
            error = "no parameter \"" + name + "\" or a value outside 0..1: " + settings[name];
            return false;
        }
        found->setValue (value);
    }
    return true;
}
}

int runRenderCommand (const juce::StringArray& args, const PluginLoader& loadPlugin)
{
    RenderOptions options;
    juce::String error;
    if (! parseOptions (args, options, error))
        return fail (error);

    juce::AudioBuffer<float> input;
    double inputRate = 0.0;
    if (! readInput (options, input, inputRate, error))
        return fail (error);
    // A rate given with --rate wins over the file's own. From here on the input, the plug-in and
    // the output file all use this one rate.
    const auto rate = options.sampleRate > 0.0 ? options.sampleRate : inputRate;
    input = toRate (input, inputRate, rate);

    auto plugin = loadPlugin (options.pluginPath, rate, options.blockSize, error);
    if (plugin == nullptr)
        return fail (error);
    // The layout is settled before prepareToPlay, and the two-channel blocks below rely on it.
    if (! plugin->setBusesLayout ({ { juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() } }))
        return fail ("the plug-in refuses stereo in and out");
    if (! applySettings (*plugin, options.settings, error))
        return fail (error);

    // Rounded up so that a fraction of a frame is not lost: 4 s at 44100 Hz gives 176400 frames.
    const auto tailFrames = (int) std::ceil (options.tailSeconds * rate);
    const auto totalFrames = input.getNumSamples() + tailFrames;
    juce::AudioBuffer<float> output (2, totalFrames);
    // Clearing the whole buffer makes everything after the copied input silent, and that silence
    // is what drives the tail.
    output.clear();
    for (int c = 0; c < 2; ++c)
        output.copyFrom (c, 0, input, c, 0, input.getNumSamples());

    plugin->setRateAndBufferSizeDetails (rate, options.blockSize);
    plugin->prepareToPlay (rate, options.blockSize);
    juce::MidiBuffer midi;
    // The last block may be shorter than the rest: 1000 frames in blocks of 512 run as 512 and
    // 488. No block is longer than the size announced to prepareToPlay.
    for (int start = 0; start < totalFrames; start += options.blockSize)
    {
        // The block refers to memory inside output and owns nothing, so the plug-in overwrites the
        // input with its result in place.
        float* channels[2] = { output.getWritePointer (0, start), output.getWritePointer (1, start) };
        juce::AudioBuffer<float> block (channels, 2, juce::jmin (options.blockSize, totalFrames - start));
        plugin->processBlock (block, midi);
    }
    plugin->releaseResources();

    // A WAV file cannot hold them: count them, and write silence in their place.
    int nonFinite = 0;
    double sumOfSquares = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        auto* samples = output.getWritePointer (c);
        for (int i = 0; i < totalFrames; ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                ++nonFinite;
                samples[i] = 0.0f;
            }
            // Added after the replacement above, since a single NaN or infinity would otherwise
            // spoil the whole sum.
            sumOfSquares += (double) samples[i] * samples[i];
        }
    }
    // The divisor is the sample count of both channels; the minimum of 1 avoids dividing by zero
    // when there are no frames.
    const auto rms = std::sqrt (sumOfSquares / juce::jmax (1, 2 * totalFrames));

    // A JUCE file stream opens an existing file at its end, so an old file is removed first to
    // keep the new audio from being appended to it.
    options.output.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (options.output);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (stream->openedOk() ? wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0)
                                                                        : nullptr);
    // If no writer was made, the stream is still owned by its unique_ptr and is closed on return.
    if (writer == nullptr)
        return fail ("cannot write " + options.output.getFullPathName());
    stream.release(); // the writer owns it now

    if (! writer->writeFromAudioSampleBuffer (output, 0, totalFrames))
        return fail ("cannot write " + options.output.getFullPathName());
    // Destroying the writer completes the file and closes it, so the file is finished before the
    // report appears.
    writer.reset();

    std::cout << "output: " << options.output.getFullPathName() << "\n"
              << "length: " << totalFrames << " frames (" << juce::String (totalFrames / rate, 3) << " s at "
              << rate << " Hz)\n"
              << "peak: " << juce::String (output.getMagnitude (0, totalFrames), 6) << "\n"
              << "rms: " << juce::String (rms, 6) << "\n"
              << "non-finite: " << nonFinite << std::endl;
    // Non-finite samples make the command fail even though the file has been written.
    return nonFinite == 0 ? 0 : 1;
}
