#pragma once
// The AAX description of the effect: what a host learns when it scans the library.

#include "platform/aax/AaxInterfaces.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace AaxEffectDescription
{
/** Makes a processor (the product's factory, createPluginFilter, or a test's). */
using ProcessorFactory = juce::AudioProcessor* (*) ();

/** Describes the effect into the host's collection. A processor is made through processorFactory to learn
        the channel layouts it accepts, and deleted again before this returns. The descriptor gets
        instanceFactory for the host's instances. AAX_ERROR_NULL_OBJECT when there is no collection or it
        offers no descriptor; then nothing is added. Message thread (the host's scanning thread). */
AAX_Result describe (AAX_ICollection* collection, ProcessorFactory processorFactory,
                     AAX_IInstanceFactory& instanceFactory);

/** A processor from the factory that knows it runs under the AAX adapter (its wrapperType says so). */
std::unique_ptr<juce::AudioProcessor> createProcessor (ProcessorFactory processorFactory);

/** Whether the processor accepts this main input and output (other buses off), without changing it. */
bool acceptsLayout (const juce::AudioProcessor& processor, AAX_EStemFormat input, AAX_EStemFormat output);
}

/** The description entry point: the product's effect, its instances made through createPluginFilter. */
AAX_Result GetEffectDescriptions (AAX_ICollection* collection);
