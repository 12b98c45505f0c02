/*
 * Records each preparation, block and restored state in the probe's public vectors, which the
 * tests read after driving the AAX layer. Both recording callbacks first find out whether the
 * callback lock is held, and processBlock then alters the samples so that routing shows in the
 * output.
 */
#include "AaxProbeProcessor.h"

#include <thread>

AaxProbeProcessor::AaxProbeProcessor()
    : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo()).withOutput ("Output", juce::AudioChannelSet::stereo()))
{
    // The log belongs to the test and may be unset; probes made then leave no trace.
    if (eventLog != nullptr)
        eventLog->push_back ("probe constructed");
}

AaxProbeProcessor::~AaxProbeProcessor()
{
    if (eventLog != nullptr)
        eventLog->push_back ("probe deleted");
}

bool AaxProbeProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto ins = layout.getMainInputChannels(), outs = layout.getMainOutputChannels();
    return (ins == 1 && outs == 1) || (ins == 1 && outs == 2) || (ins == 2 && outs == 2);
}

bool AaxProbeProcessor::isCallbackLockHeldElsewhere()
{
    // The lock is re-entrant, so ask from another thread whether this one holds it.
    bool held = false;
    // Joined before held is read, so the result is complete and the reference stays valid.
    std::thread ([this, &held]
                 {
        held = ! getCallbackLock().tryEnter();
        // A successful tryEnter took the lock, and only this thread can give it back.
        if (! held)
            getCallbackLock().exit(); })
        .join();
    return held;
}

void AaxProbeProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    preparations.push_back ({ sampleRate, samplesPerBlock, isCallbackLockHeldElsewhere() });
}

void AaxProbeProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    blocks.push_back ({ buffer.getNumChannels(), buffer.getNumSamples(), isCallbackLockHeldElsewhere() });

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, 2.0f * buffer.getSample (channel, i) + float (channel));
}

void AaxProbeProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.replaceAll (state.data(), state.size());
}

void AaxProbeProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Copied by length, so zero bytes inside a state survive.
    restoredStates.emplace_back (static_cast<const char*> (data), size_t (sizeInBytes));
}
