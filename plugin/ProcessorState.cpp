#include "plugin/NimbravoxAudioProcessor.h"

// NOT IMPLEMENTED YET: the settings document (host state and preset files) lands here in its own
// change. Until then the host gets an empty state, a state it hands back changes nothing, preset
// files are not read, and saving one fails.

void NimbravoxAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
}

void NimbravoxAudioProcessor::setStateInformation (const void*, int)
{
}

void NimbravoxAudioProcessor::loadPresetFile (const juce::String&)
{
}

juce::Result NimbravoxAudioProcessor::savePresetFile (juce::File)
{
    return juce::Result::fail ("Saving presets is not available in this build");
}
