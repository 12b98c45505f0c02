/*
 * Translates the host's stem formats into the JUCE channel sets used to configure a processor's
 * buses.
 */
#include "platform/aax/AaxStemFormats.h"

namespace AaxStemFormats
{
juce::AudioChannelSet toChannelSet (AAX_EStemFormat format)
{
    switch (format)
    {
        case AAX_EStemFormat::mono: return juce::AudioChannelSet::mono();
        case AAX_EStemFormat::stereo: return juce::AudioChannelSet::stereo();
        case AAX_EStemFormat::lcr: return juce::AudioChannelSet::createLCR();
        case AAX_EStemFormat::quad: return juce::AudioChannelSet::quadraphonic();
        case AAX_EStemFormat::surround50: return juce::AudioChannelSet::create5point0();
        case AAX_EStemFormat::surround51: return juce::AudioChannelSet::create5point1();
        case AAX_EStemFormat::surround70: return juce::AudioChannelSet::create7point0();
        // Eight channels, the widest format here; maxChannels has to grow with any wider one.
        case AAX_EStemFormat::surround71: return juce::AudioChannelSet::create7point1();
        // Leaves the switch so that none and numbers outside the enumeration both end as disabled.
        case AAX_EStemFormat::none: break;
    }

    return juce::AudioChannelSet::disabled();
}
}
