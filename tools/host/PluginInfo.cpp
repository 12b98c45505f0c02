/*
 * Builds a plain-text report about a loaded plug-in by putting one question after another to its
 * VST2 interface. Answers come from three places: the fields of the effect structure, opcodes sent
 * through the dispatcher, and the parameter objects of the hosted instance. The small helpers turn
 * raw answers such as codes, bit masks and character buffers into text, and describePlugin joins
 * them as lines in a fixed order. The effect structure must be found first, because without it the
 * report is a single error line. Most questions only read, but the layout questions change the
 * plug-in's channel arrangement.
 */
#include "PluginInfo.h"

#include "Vst2Interface.h"

namespace
{
constexpr int vstStringLength = 256; // larger than any length the interface allows

// Sends one opcode to the plug-in. The defaults let a caller name only the arguments its opcode
// uses; the meaning of index, value and ptr differs from opcode to opcode.
juce::pointer_sized_int dispatch (juce::AudioPluginInstance& instance, int opcode, int index = 0,
                                  juce::pointer_sized_int value = 0, void* ptr = nullptr, float opt = 0.0f)
{
    return juce::VSTPluginFormat::dispatcher (&instance, opcode, index, value, ptr, opt);
}

// Fetches a text that the plug-in writes into a buffer supplied here. index matters only for
// opcodes that ask about one parameter.
juce::String stringFor (juce::AudioPluginInstance& instance, int opcode, int index = 0)
{
    // Zeroed first, so a plug-in that writes nothing yields an empty string instead of stack
    // garbage.
    char text[vstStringLength] = {};
    dispatch (instance, opcode, index, 0, text);
    // The length is capped at 255, one less than the buffer, so a text without a terminating zero
    // cannot make the read run past the end.
    return juce::String::fromUTF8 (text, (int) strnlen (text, sizeof (text) - 1));
}

// Spells an integer as four characters, highest byte first: 0x41424344 becomes "ABCD".
juce::String fourCharacters (int code)
{
    juce::String text;

    // The mask keeps one byte per step, so sign bits shifted in from a negative code do not reach
    // the text.
    for (int shift = 24; shift >= 0; shift -= 8)
        text += (juce::juce_wchar) ((code >> shift) & 0xff);

    return text;
}

juce::String categoryName (juce::pointer_sized_int category)
{
    // The position in this table is the category number the plug-in returns, so entries must keep
    // their order: 2 gives "synth".
    static const char* const names[] = { "unknown", "effect", "synth", "analysis", "mastering", "spatialiser",
                                         "room effect", "surround effect", "restoration", "offline process",
                                         "shell", "generator" };

    // The range check comes before the lookup, so -1 or 12 gives "invalid" and does not index
    // outside the twelve names.
    return juce::isPositiveAndBelow (category, (juce::pointer_sized_int) std::size (names)) ? names[category] : "invalid";
}

// Names the set bits in table order, separated by commas: editor and chunks together give "editor,
// chunks". Bits without a table entry are left out, and no known bit gives an empty text.
juce::String flagNames (int flags)
{
    struct Flag
    {
        int bit;
        const char* name;
    };
    static const Flag known[] = { { Vst2::effFlagsHasEditor, "editor" },
                                  { Vst2::effFlagsCanReplacing, "replacing" },
                                  { Vst2::effFlagsProgramChunks, "chunks" },
                                  { Vst2::effFlagsIsSynth, "synth" },
                                  { Vst2::effFlagsNoSoundInStop, "no sound in stop" },
                                  { Vst2::effFlagsCanDoubleReplacing, "double replacing" } };
    juce::StringArray names;

    for (const auto& flag : known)
        if ((flags & flag.bit) != 0)
            names.add (flag.name);

    return names.joinIntoString (", ");
}

// Describes one side of a layout for 1 or 2 channels. Any count other than 1 is labelled stereo
// with two speakers filled in, so a wider layout needs its own branch here.
Vst2::VstSpeakerArrangement arrangementFor (int numChannels)
{
    Vst2::VstSpeakerArrangement arrangement {};
    arrangement.type = numChannels == 1 ? Vst2::kSpeakerArrMono : Vst2::kSpeakerArrStereo;
    arrangement.numChannels = numChannels;

    if (numChannels == 1)
        arrangement.speakers[0].type = Vst2::kSpeakerM;
    else
    {
        arrangement.speakers[0].type = Vst2::kSpeakerL;
        arrangement.speakers[1].type = Vst2::kSpeakerR;
    }

    return arrangement;
}

// Proposes a layout and reports whether the plug-in took it. This is a request and not a mere
// question, so the order of calls decides which layout stays in force.
bool acceptsLayout (juce::AudioPluginInstance& instance, int numInputs, int numOutputs)
{
    auto inputs = arrangementFor (numInputs);
    auto outputs = arrangementFor (numOutputs);
    // The input arrangement travels as an integer in value and the output arrangement in ptr. Both
    // point to locals, which live until the call returns.
    return dispatch (instance, Vst2::effSetSpeakerArrangement, 0, (juce::pointer_sized_int) &inputs, &outputs) != 0;
}

// JUCE reports its default step count for a parameter without distinct steps, so that number is
// shown as "continuous".
juce::String stepsText (const juce::AudioProcessorParameter& parameter)
{
    const int steps = parameter.getNumSteps();
    return steps == juce::AudioProcessor::getDefaultNumParameterSteps() ? juce::String ("continuous")
                                                                        : juce::String (steps);
}

// Gets the raw effect structure through JUCE's extension visitor. The pointer belongs to the
// instance and must not be used after the instance is gone.
const Vst2::AEffect* effectOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVSTClient (const VSTClient& client) override
        {
            effect = reinterpret_cast<const Vst2::AEffect*> (client.getAEffectPtr());
        }

        // Stays null when the instance does not present itself as a VST client, which is how
        // describePlugin recognises other formats.
        const Vst2::AEffect* effect = nullptr;
    };

    Visitor visitor;
    instance.getExtensions (visitor);
    return visitor.effect;
}

// The queries of the VST2 interface that a host may send, and a name no plug-in knows.
const char* const capabilityQueries[] = { "receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents",
                                          "sendVstEvents", "sendVstMidiEvent", "sendVstMidiEvents",
                                          "openCloseAnyThread", "receiveVstTimeInfo", "conformsToWindowRules",
                                          "bypass", "MPE", "offline", "midiProgramNames", "nimbravoxUnknownQuery" };
} // namespace

juce::String describePlugin (juce::AudioPluginInstance& instance)
{
    // The fields read from this structure below are the plug-in's own values, not copies kept by
    // JUCE.
    const auto* effect = effectOf (instance);

    if (effect == nullptr)
        return "error: not a VST2 plug-in\n";

    juce::String report;
    const auto line = [&report] (const juce::String& key, const juce::String& value)
    {
        report << key << ": " << value << "\n";
    };

    line ("name", stringFor (instance, Vst2::effGetEffectName));
    line ("product", stringFor (instance, Vst2::effGetProductString));
    line ("vendor", stringFor (instance, Vst2::effGetVendorString));
    line ("unique ID", fourCharacters (effect->uniqueID));
    line ("version", juce::String (effect->version));
    line ("vendor version", juce::String ((int) dispatch (instance, Vst2::effGetVendorVersion)));
    line ("VST version", juce::String ((int) dispatch (instance, Vst2::effGetVstVersion)));
    line ("category", categoryName (dispatch (instance, Vst2::effGetPlugCategory)));
    line ("flags", flagNames (effect->flags));
    line ("inputs", juce::String (effect->numInputs));
    line ("outputs", juce::String (effect->numOutputs));
    line ("programs", juce::String (effect->numPrograms));
    line ("latency", juce::String (effect->initialDelay));
    line ("tail", juce::String ((int) dispatch (instance, Vst2::effGetTailSize)));
    line ("MIDI inputs", juce::String ((int) dispatch (instance, Vst2::effGetNumMidiInputChannels)));
    line ("MIDI outputs", juce::String ((int) dispatch (instance, Vst2::effGetNumMidiOutputChannels)));

    // The widest layout goes last, so the plug-in is left in it.
    for (const auto& [numInputs, numOutputs] : { std::pair { 1, 1 }, { 2, 1 }, { 1, 2 }, { 2, 2 } })
        line ("layout " + juce::String (numInputs) + " in " + juce::String (numOutputs) + " out",
              acceptsLayout (instance, numInputs, numOutputs) ? "accepted" : "refused");

    const auto& parameters = instance.getParameters();
    line ("parameters", juce::String (parameters.size()));

    for (auto* parameter : parameters)
    {
        // The same index selects the parameter in the dispatcher calls, so name, display text and
        // label belong to the object whose value and steps are printed beside them.
        const int index = parameter->getParameterIndex();
        line ("parameter " + juce::String (index),
              "name \"" + stringFor (instance, Vst2::effGetParamName, index) + "\""
                  + " value " + juce::String (parameter->getValue())
                  + " steps " + stepsText (*parameter)
                  + " text \"" + stringFor (instance, Vst2::effGetParamDisplay, index) + "\""
                  + " label \"" + stringFor (instance, Vst2::effGetParamLabel, index) + "\"");
    }

    // The number is printed as it comes back; by VST2 convention 1 means yes, -1 no and 0 don't
    // know. The cast is needed only because the dispatcher takes a non-const pointer.
    for (auto* query : capabilityQueries)
        line ("can do " + juce::String (query),
              juce::String ((int) dispatch (instance, Vst2::effCanDo, 0, 0, const_cast<char*> (query))));

    return report;
}
