// The built Nimbravox.so beside Debian's LSP Impulse Reverb (lsp-plugins-vst), both driven through
// the raw VST2 ABI in one run: stereo, 48 kHz, one processReplacing call per block, flat out. The
// peer convolves the embedded hall (resources/audio/ImpulseLong.wav, 166797 samples at 44.1 kHz),
// the impulse that Nimbravox's Decay "long" plays, given to it through its state chunk, left to left
// and right to right as Nimbravox convolves it.
//   PeerPlugin/<block>/<Nimbravox|NimbravoxHqOff|Lsp>
//       manual time: CPU of the whole process per second of audio (ms per s; every thread: the
//       audio calls, the convolvers' workers, the plug-ins' own threads), less what the loaded,
//       idle plug-in costs over the same wall time (JUCE's plug-in message thread polls);
//       counters: audioThreadMsPerSecond = the calling thread's CPU alone, per second of audio;
//       rawMsPerSecond = the process's CPU without the idle cost taken off.
// Without the peer installed its cases report an error and the others still run.
#include "bench/PacedRun.h"
#include "bench/PrivateHome.h"
#include "platform/vst2/pluginterfaces/vst2.x/aeffectx.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef NIMBRAVOX_VST2_PLUGIN
#define NIMBRAVOX_VST2_PLUGIN "" // no plug-in target in this build: its cases report an error
#define NIMBRAVOX_SOURCE_DIR "."
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double audioSeconds = 10.0;
const char* const peerLibrary = "/usr/lib/vst/lsp-plugins/impulse-reverb-stereo.so";

// The VST2 ABI's numbers, written out as a host sees them.
constexpr int effOpen = 0, effClose = 1, effSetSampleRate = 10, effSetBlockSize = 11, effMainsChanged = 12;
constexpr int effGetChunk = 23, effSetChunk = 24;
constexpr int audioMasterVersion = 1;

VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

/** One effect of a library, open, switched on at the rate and block size. */
class Effect
{
public:
    Effect (const char* path, int blockSize)
    {
        library = ::dlopen (path, RTLD_NOW | RTLD_LOCAL);

        using EntryPoint = AEffect* (*) (audioMasterCallback);
        auto* entry = library != nullptr ? reinterpret_cast<EntryPoint> (::dlsym (library, "VSTPluginMain")) : nullptr;
        effect = entry != nullptr ? entry (hostCallback) : nullptr;

        if (effect == nullptr)
            return;

        dispatch (effOpen);
        dispatch (effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
        dispatch (effSetBlockSize, 0, blockSize);
        dispatch (effMainsChanged, 0, 1);
    }

    ~Effect()
    {
        if (effect != nullptr)
        {
            dispatch (effMainsChanged, 0, 0);
            dispatch (effClose);
        }

        if (library != nullptr)
            ::dlclose (library);
    }

    bool isValid() const { return effect != nullptr; }

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    std::vector<unsigned char> chunk (int index)
    {
        void* data = nullptr;
        const auto size = dispatch (effGetChunk, index, 0, &data);
        const auto* bytes = static_cast<const unsigned char*> (data);
        return data != nullptr && size > 0 ? std::vector<unsigned char> (bytes, bytes + size) : std::vector<unsigned char> {};
    }

    void setChunk (int index, std::vector<unsigned char>& bytes)
    {
        dispatch (effSetChunk, index, (VstIntPtr) bytes.size(), bytes.data());
    }

    void process (float** inputs, float** outputs, int numSamples)
    {
        effect->processReplacing (effect, inputs, outputs, numSamples);
    }

private:
    void* library = nullptr;
    AEffect* effect = nullptr;
};

std::uint32_t readBigEndian (const std::vector<unsigned char>& bytes, size_t at)
{
    return (std::uint32_t) bytes[at] << 24 | (std::uint32_t) bytes[at + 1] << 16 | (std::uint32_t) bytes[at + 2] << 8 | bytes[at + 3];
}

void addBigEndian (std::vector<unsigned char>& bytes, size_t at, long delta)
{
    const auto value = (std::uint32_t) ((long) readBigEndian (bytes, at) + delta);

    for (int i = 0; i < 4; ++i)
        bytes[at + (size_t) i] = (unsigned char) (value >> (24 - 8 * i));
}

/** Replaces the value of port `port` in the peer's bank: the records after the 16-byte header at
    byte 160 are each a big-endian length, then the port's name (NUL-terminated) and its value; the
    record's length and the three sizes before the records grow with it. False when no such port. */
bool replaceRecord (std::vector<unsigned char>& bank, const char* port, const std::vector<unsigned char>& value)
{
    constexpr size_t headerStart = 160, recordsStart = headerStart + 16;

    if (bank.size() < recordsStart || std::memcmp (bank.data() + headerStart, "LSPU", 4) != 0)
        return false;

    for (size_t at = recordsStart; at + 4 <= bank.size();)
    {
        const size_t length = readBigEndian (bank, at);

        if (at + 4 + length > bank.size())
            return false;

        const char* name = reinterpret_cast<const char*> (bank.data() + at + 4);
        const size_t nameLength = strnlen (name, length);

        if (nameLength < length && std::strcmp (name, port) == 0)
        {
            std::vector<unsigned char> record (name, name + nameLength + 1);
            record.insert (record.end(), value.begin(), value.end());
            const long delta = (long) record.size() - (long) length;

            bank.erase (bank.begin() + (long) (at + 4), bank.begin() + (long) (at + 4 + length));
            bank.insert (bank.begin() + (long) (at + 4), record.begin(), record.end());
            addBigEndian (bank, at, delta);
            addBigEndian (bank, headerStart + 4, delta);
            addBigEndian (bank, 156, delta);
            addBigEndian (bank, 4, delta);
            return true;
        }

        at += 4 + length;
    }

    return false;
}

std::vector<unsigned char> bigEndianFloat (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return { (unsigned char) (bits >> 24), (unsigned char) (bits >> 16), (unsigned char) (bits >> 8), (unsigned char) bits };
}

/** The peer's first impulse file set to path, and its four convolvers set to do what Nimbravox
    does with one impulse: left to left (convolver 0) and right to right (convolver 3), both from
    the file's one track; the two cross convolvers (1 and 2) take no file. */
bool pointPeerAtImpulse (Effect& peer, const std::string& path)
{
    auto bank = peer.chunk (0);
    std::vector<unsigned char> pathValue (path.begin(), path.end());
    pathValue.push_back (0);

    // Source files count from 1 (0: none); tracks count from 0.
    const bool replaced = replaceRecord (bank, "ifn0", pathValue)
                          && replaceRecord (bank, "csf0", bigEndianFloat (1.0f)) && replaceRecord (bank, "cst0", bigEndianFloat (0.0f))
                          && replaceRecord (bank, "csf1", bigEndianFloat (0.0f)) && replaceRecord (bank, "csf2", bigEndianFloat (0.0f))
                          && replaceRecord (bank, "csf3", bigEndianFloat (1.0f)) && replaceRecord (bank, "cst3", bigEndianFloat (0.0f));

    if (replaced)
        peer.setChunk (0, bank);

    return replaced;
}

/** Nimbravox's program chunk with its HQ option switched off (the text keeps its length). */
bool switchHqOff (Effect& plugin)
{
    auto state = plugin.chunk (1);
    const char key[] = "HQ=\"";
    auto found = std::search (state.begin(), state.end(), key, key + 4);

    if (found == state.end() || found + 4 == state.end() || found[4] != '1')
        return false;

    found[4] = '0';
    plugin.setChunk (1, state);
    return true;
}

struct Stereo
{
    explicit Stereo (int numSamples) : left ((size_t) numSamples), right ((size_t) numSamples) {}
    float* pointers[2];
    float** get()
    {
        pointers[0] = left.data();
        pointers[1] = right.data();
        return pointers;
    }
    std::vector<float> left, right;
};

enum class Peer
{
    nimbravox,
    nimbravoxHqOff,
    lsp
};

void peerPlugin (benchmark::State& state, Peer which, int blockSize)
{
    const std::string impulsePath = NIMBRAVOX_SOURCE_DIR "/resources/audio/ImpulseLong.wav";
    Effect effect (which == Peer::lsp ? peerLibrary : NIMBRAVOX_VST2_PLUGIN, blockSize);

    if (! effect.isValid())
    {
        state.SkipWithError ("the plug-in could not be loaded");
        return;
    }

    if (which == Peer::lsp && ! pointPeerAtImpulse (effect, impulsePath))
    {
        state.SkipWithError ("the peer's state has no impulse file record");
        return;
    }

    if (which == Peer::nimbravoxHqOff && ! switchHqOff (effect))
    {
        state.SkipWithError ("no HQ option in the state");
        return;
    }

    Stereo input (blockSize), output (blockSize), silence (blockSize);
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-0.25f, 0.25f);

    for (int i = 0; i < blockSize; ++i)
    {
        input.left[(size_t) i] = noise (random);
        input.right[(size_t) i] = noise (random);
    }

    // The peer loads its file on a thread of its own: wait until a click comes back as a reverb
    // (its tail still sounding 0.2 s later), then run past that tail with noise.
    const int tailBlock = (int) (0.2 * sampleRate) / blockSize;
    bool reverberates = false;

    for (int attempt = 0; attempt < 100 && ! reverberates; ++attempt)
    {
        for (int block = 0; block <= tailBlock && ! reverberates; ++block)
        {
            std::fill (silence.left.begin(), silence.left.end(), 0.0f);
            std::fill (silence.right.begin(), silence.right.end(), 0.0f);
            silence.left[0] = silence.right[0] = block == 0 ? 1.0f : 0.0f;
            effect.process (silence.get(), output.get(), blockSize);

            if (block == tailBlock)
            {
                bool left = false, right = false;

                for (int i = 0; i < blockSize; ++i)
                {
                    left = left || std::abs (output.left[(size_t) i]) > 1.0e-6f;
                    right = right || std::abs (output.right[(size_t) i]) > 1.0e-6f;
                }

                reverberates = left && right;
            }
        }

        if (! reverberates)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    if (! reverberates)
    {
        state.SkipWithError ("no reverberation came back");
        return;
    }

    for (int block = 0; block < (int) (4.0 * sampleRate) / blockSize; ++block)
        effect.process (input.get(), output.get(), blockSize);

    using nimbravox::bench::cpuSeconds;

    for (auto _ : state)
    {
        // What the loaded plug-in costs while nothing is processed.
        const auto idleStart = std::chrono::steady_clock::now();
        const double idleCpuStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
        std::this_thread::sleep_for (std::chrono::milliseconds (500));
        const double idleRate = (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - idleCpuStart)
                                / std::chrono::duration<double> (std::chrono::steady_clock::now() - idleStart).count();

        const int numBlocks = (int) (audioSeconds * sampleRate) / blockSize;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID), threadStart = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);

        for (int block = 0; block < numBlocks; ++block)
        {
            effect.process (input.get(), output.get(), blockSize);
            benchmark::DoNotOptimize (output.left.data());
        }

        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        const double cpu = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        const double threadCpu = cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - threadStart;
        const double audio = numBlocks * blockSize / sampleRate;
        state.SetIterationTime (std::max (0.0, cpu - idleRate * wall) / audio);
        state.counters["audioThreadMsPerSecond"] = 1000.0 * threadCpu / audio;
        state.counters["rawMsPerSecond"] = 1000.0 * cpu / audio;
    }
}

const int registered = []
{
    const std::pair<const char*, Peer> peers[] = {
        { "Nimbravox", Peer::nimbravox },
        { "NimbravoxHqOff", Peer::nimbravoxHqOff },
        { "Lsp", Peer::lsp }
    };

    for (int blockSize : { 64, 256, 1024 })
        for (const auto& [name, which] : peers)
            benchmark::RegisterBenchmark (("PeerPlugin/" + std::to_string (blockSize) + "/" + name).c_str(),
                                          [which = which, blockSize] (benchmark::State& s)
                                          { peerPlugin (s, which, blockSize); })
                ->UseManualTime()
                ->Unit (benchmark::kMillisecond)
                ->Iterations (1)
                ->Repetitions (3)
                ->ReportAggregatesOnly (true);
    return 0;
}();
} // namespace

int main (int argc, char** argv)
{
    return nimbravox::bench::runWithPrivateHome (argc, argv, nimbravox::bench::JuceGlobals::none);
}
