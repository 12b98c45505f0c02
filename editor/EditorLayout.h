#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's fixed geometry, frame counts and lock order. Bounds are the ones set before an image
    button takes the size of its picture. */
namespace EditorLayout
{
constexpr int width = 800;
constexpr int height = 466;

// The background picture is 470 rows high: its top four never show.
constexpr int backgroundTop = -4;

// A press this close to an edge plays the next click sound (left and top 40 px, right and bottom 39 px).
constexpr int clickBorder = 40;

constexpr int knobFrames = 65;
constexpr int meterFrames = 65;
constexpr int peakLightFrames = 66;

constexpr double meterMaximum = 1.41;
constexpr double displayInterval = 0.01;

constexpr int timerIntervalMs = 40;
constexpr int numLockableControls = 8;

inline const juce::Rectangle<int> presetBox { 310, 55, 173, 25 };
inline const juce::Rectangle<int> logoButton { 35, 36, 225, 54 };
inline const juce::Rectangle<int> prevPresetButton { 291, 55, 22, 39 };
inline const juce::Rectangle<int> nextPresetButton { 486, 55, 22, 39 };
inline const juce::Rectangle<int> savePresetButton { 513, 63, 44, 39 };
inline const juce::Rectangle<int> deletePresetButton { 552, 63, 44, 39 };
inline const juce::Rectangle<int> randomButton { 600, 63, 44, 39 };
inline const juce::Rectangle<int> optionsButton { 649, 63, 38, 39 };
inline const juce::Rectangle<int> bypassButton { 717, 51, 39, 39 };

inline const juce::Rectangle<int> bassKnob { 266, 148, 120, 113 };
inline const juce::Rectangle<int> trebleKnob { 399, 148, 114, 113 };
inline const juce::Rectangle<int> mixKnob { 526, 148, 111, 113 };
inline const juce::Rectangle<int> noiseKnob { 269, 288, 113, 112 };
inline const juce::Rectangle<int> inputVolumeKnob { 91, 288, 111, 112 };
inline const juce::Rectangle<int> outputVolumeKnob { 600, 288, 117, 112 };
inline const juce::Rectangle<int> decaySwitch { 642, 144, 47, 29 };
inline const juce::Rectangle<int> envelopeSwitch { 385, 302, 160, 109 };
inline const juce::Rectangle<int> peakLight { 43, 150, 42, 44 };
inline const juce::Rectangle<int> levelMeter { 92, 144, 154, 98 };
}
