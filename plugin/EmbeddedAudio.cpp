#include "plugin/NimbravoxAudioProcessor.h"

// NOT IMPLEMENTED YET: reading the embedded impulse responses, noise bed and clicks and setting up
// the convolvers lands here in its own change. Until then nothing is loaded: the convolvers stay
// unset, the noise bed and the clicks empty, loadedSampleRate empty.
void NimbravoxAudioProcessor::loadImpulseResponses()
{
}
