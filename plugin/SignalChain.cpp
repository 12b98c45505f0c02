#include "plugin/NimbravoxAudioProcessor.h"

// NOT IMPLEMENTED YET: the signal chain (routing of the bus layouts, processChain, saturate) lands
// here in its own change. Until then a block leaves exactly as it came: no effect, no start-up fade.
void NimbravoxAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
}
