#pragma once
// A small processor that records how the AAX layer drives it: preparations, blocks (and whether the
// callback lock was held), state calls. It accepts the product's three channel configurations.

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

class AaxProbeProcessor : public juce::AudioProcessor
{
public:
    struct Preparation
    {
        double sampleRate;
        int blockSize;
        bool callbackLockHeld;
    };
    struct Block
    {
        int numChannels;
        int numSamples;
        bool callbackLockHeld;
    };

    /** Where constructions and deletions are noted ("probe constructed", "probe deleted"), when set. */
    static inline std::vector<std::string>* eventLog = nullptr;
    static juce::AudioProcessor* create() { return new AaxProbeProcessor(); }

    AaxProbeProcessor();
    ~AaxProbeProcessor() override;

    std::vector<Preparation> preparations;
    std::vector<Block> blocks;
    std::vector<std::string> restoredStates;
    std::string state = "probe state";

    const juce::String getName() const override { return "Probe"; }
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    /** Marks the block: every channel c becomes 2 × input + c, so copies and silent channels show. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    bool isCallbackLockHeldElsewhere();
};
