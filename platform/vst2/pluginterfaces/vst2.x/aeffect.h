#pragma once

/*  The VST2 interface for JUCE's VST2 plug-in adapter and JUCE's VST2 hosting, taken from FST.

    Two corrections over the plain FST header, both needed by a real host and both public facts of
    the VST2 ABI:

    1. Opcodes FST does not know get placeholders of 100000 and up there, so a host's real number
       would never reach the adapter (and the plug-in's calls to the host would be ignored). Each is
       renamed away around the include and declared again with its real value, typed as FST's
       opcode enum because JUCE keeps some of them in variables of that type.

    2. FST ends VstSpeakerArrangement with a flexible speaker array, while JUCE's hosting code sizes
       its buffers as if the struct held 8 speakers already: a host built on FST's struct overflows
       the heap on every stereo bus. Here the struct has the fixed 8 entries. The plug-in side sizes
       its buffers with offsetof and works with either.

    3. FST's VstPinProperties stops after shortLabel, 48 bytes short of the real struct, and gives
       the pin flags the value 0. JUCE's adapter writes one byte past shortLabel (into the real
       struct's reserved tail), which overflowed a host's stack copy of FST's shorter struct; and
       with flags of 0 no host learns that a pin is active or stereo. Both get their real form here.

    JUCE includes this file inside its own namespace Vst2.
*/

#define effSetBypass fstPlaceholder_effSetBypass
#define effGetTailSize fstPlaceholder_effGetTailSize
#define effKeysRequired fstPlaceholder_effKeysRequired
#define effGetNumMidiInputChannels fstPlaceholder_effGetNumMidiInputChannels
#define effGetNumMidiOutputChannels fstPlaceholder_effGetNumMidiOutputChannels
#define audioMasterIOChanged fstPlaceholder_audioMasterIOChanged
#define audioMasterVendorSpecific fstPlaceholder_audioMasterVendorSpecific
#define audioMasterUpdateDisplay fstPlaceholder_audioMasterUpdateDisplay
#define VstSpeakerArrangement fstFlexibleSpeakerArrangement
#define VstPinProperties fstShortPinProperties
#define kVstPinIsActive fstPlaceholder_kVstPinIsActive
#define kVstPinIsStereo fstPlaceholder_kVstPinIsStereo
#define kVstPinUseSpeaker fstPlaceholder_kVstPinUseSpeaker

// FST marks the names it is unsure of as deprecated; JUCE uses many of them, and the warnings say
// nothing about this project's code. (FST's own #warning notes need -Wno-cpp on the command line.)
#define FST_DONT_DEPRECATE_UNKNOWN 1
#include <pluginterfaces/fst/aeffect.h>
#include <pluginterfaces/fst/aeffectx.h>

#undef effSetBypass
#undef effGetTailSize
#undef effKeysRequired
#undef effGetNumMidiInputChannels
#undef effGetNumMidiOutputChannels
#undef audioMasterIOChanged
#undef audioMasterVendorSpecific
#undef audioMasterUpdateDisplay
#undef VstSpeakerArrangement
#undef VstPinProperties
#undef kVstPinIsActive
#undef kVstPinIsStereo
#undef kVstPinUseSpeaker

constexpr t_fstPluginOpcode effSetBypass = static_cast<t_fstPluginOpcode> (44);
constexpr t_fstPluginOpcode effGetTailSize = static_cast<t_fstPluginOpcode> (52);
constexpr t_fstPluginOpcode effKeysRequired = static_cast<t_fstPluginOpcode> (57);
constexpr t_fstPluginOpcode effGetNumMidiInputChannels = static_cast<t_fstPluginOpcode> (78);
constexpr t_fstPluginOpcode effGetNumMidiOutputChannels = static_cast<t_fstPluginOpcode> (79);

constexpr t_fstHostOpcode audioMasterIOChanged = static_cast<t_fstHostOpcode> (13);
constexpr t_fstHostOpcode audioMasterVendorSpecific = static_cast<t_fstHostOpcode> (35);
constexpr t_fstHostOpcode audioMasterUpdateDisplay = static_cast<t_fstHostOpcode> (42);

constexpr int fstFixedSpeakerCount = 8;

typedef struct
{
    int type;
    int numChannels;
    t_fstSpeakerProperties speakers[fstFixedSpeakerCount];
} VstSpeakerArrangement;

constexpr int kVstPinIsActive = 1 << 0;
constexpr int kVstPinIsStereo = 1 << 1;
constexpr int kVstPinUseSpeaker = 1 << 2;

typedef struct
{
    char label[kVstMaxLabelLen];
    int flags;
    int arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
} VstPinProperties;
