#pragma once

// The VST2 interface as JUCE's hosting sees it: the project's FST shim, in JUCE's namespace Vst2, so
// that the opcode numbers and struct layouts are the very ones JUCE was built with.
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>
}
