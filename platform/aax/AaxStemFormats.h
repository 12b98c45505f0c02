#pragma once
// The channel layout behind each stem format, and the formats a description offers, in the order in
// which it pairs them (inputs outer, outputs inner).

#include "platform/aax/AaxTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace AaxStemFormats
{
constexpr std::array<AAX_EStemFormat, 8> describable {
    AAX_EStemFormat::mono, AAX_EStemFormat::stereo, AAX_EStemFormat::lcr, AAX_EStemFormat::quad,
    AAX_EStemFormat::surround50, AAX_EStemFormat::surround51, AAX_EStemFormat::surround70,
    AAX_EStemFormat::surround71
};

/** The most channels any stem format has. */
constexpr int maxChannels = 8;

/** The framework's channel set of a format; disabled for none or an unknown value. */
juce::AudioChannelSet toChannelSet (AAX_EStemFormat format);
}
