// Host state and preset files: the exact documents written, and what each reader takes from a document.
#include "plugin/NimbravoxAudioProcessor.h"
#include "plugin/ProductNames.h"
#include "support/StateEnvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The loops below index getParameters and lockFlags up to these counts, so they must match what
// the processor declares.
constexpr int numParameters = 9;
constexpr int numLocks = 8;

// The order is both the processor's parameter order and the attribute order in a document, and the
// tests use one index for both: 3 is Decay in each.
const std::array<const char*, numParameters> attributeNames {
    "Bass", "Treble", "ReverbMix", "Decay", "Noise", "NoiseEnvelope", "InputVolume", "OutputVolume", "Bypass"
};

// Everything the settings document carries, taken from a processor.
struct Settings
{
    // Indexed like attributeNames.
    std::array<float, numParameters> values {};
    bool limiter = false, mono = false;
    // A number and not a bool, because the processor keeps this switch as 0.0 or 1.0.
    double hq = 0.0;
    std::array<bool, numLocks> locks {};
    juce::String presetName;

    // Floats are compared exactly on purpose: a value that went through the document's text has to
    // come back as the same float.
    bool operator== (const Settings& other) const
    {
        return values == other.values && limiter == other.limiter && mono == other.mono && hq == other.hq
               && locks == other.locks && presetName == other.presetName;
    }
};

void PrintTo (const Settings& s, std::ostream* os)
{
    for (auto v : s.values)
        *os << v << ' ';

    *os << "limiter " << s.limiter << " mono " << s.mono << " hq " << s.hq << " locks ";

    for (auto l : s.locks)
        *os << l;

    *os << " preset \"" << s.presetName << '"';
}

// Reads back what apply sets, so settingsOf after apply gives the same Settings. A new field must
// be added to both, to the comparison and to PrintTo, or a difference in it goes unnoticed.
Settings settingsOf (NimbravoxAudioProcessor& p)
{
    Settings s;

    for (int i = 0; i < numParameters; ++i)
        s.values[(size_t) i] = p.getParameters()[i]->getValue();

    s.limiter = p.limiterEnabled;
    s.mono = p.monoEnabled;
    s.hq = p.hqEnabled;

    for (int k = 0; k < numLocks; ++k)
        s.locks[(size_t) k] = p.lockFlags[k];

    s.presetName = p.currentPresetName;
    return s;
}

void apply (NimbravoxAudioProcessor& p, const Settings& s)
{
    // Goes through the notifying setter, as a change from a host or editor would, and not through
    // a document, so the readers under test have no part in preparing a processor.
    for (int i = 0; i < numParameters; ++i)
        p.getParameters()[i]->setValueNotifyingHost (s.values[(size_t) i]);

    p.limiterEnabled = s.limiter;
    p.monoEnabled = s.mono;
    p.hqEnabled = s.hq;

    for (int k = 0; k < numLocks; ++k)
        p.lockFlags[k] = s.locks[(size_t) k];

    p.currentPresetName = s.presetName;
}

// Far from the defaults everywhere, so that a reader that resets or skips something shows.
Settings unusualSettings()
{
    Settings s;
    // In the order of attributeNames. None of these equals its default, and none is 0 or 1, so a
    // reset and a clamp can both be told from a value that was kept. Values such as 0.3 and 0.7
    // have no exact binary form and so test the precision of the written text.
    s.values = { 0.125f, 0.875f, 0.3f, 0.25f, 0.7f, 0.9f, 0.15f, 0.95f, 0.75f };
    s.limiter = true;
    s.mono = true;
    s.hq = 0.0;
    // The pattern is irregular, so locks stored or read under a shifted index do not compare
    // equal.
    s.locks = { true, false, true, true, false, false, true, true };
    // The name holds the characters that XML has to escape, and one letter that takes two bytes in
    // UTF-8. fromUTF8 is needed because the plain constructor expects ASCII.
    s.presetName = juce::String::fromUTF8 ("Hall & <Room> \"7\" \xc3\xa4");
    return s;
}

juce::MemoryBlock stateOf (NimbravoxAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void setState (NimbravoxAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

using Attributes = std::vector<std::pair<juce::String, juce::String>>;

// Built in a std::string: appending to a juce::String measures the whole text each time.
juce::String elementText (const juce::String& tag, const Attributes& attributes)
{
    // Nothing is escaped, so names and values must already be valid inside double quotes. The
    // result ends in a self-closing bracket of two characters, which many tests cut off to leave
    // the element open or to add more to it.
    std::string text = "<" + tag.toStdString();

    for (const auto& [name, value] : attributes)
        text += " " + name.toStdString() + "=\"" + value.toStdString() + "\"";

    // The byte count is passed along, so the text need not be measured again.
    return juce::String::fromUTF8 (text.c_str(), (int) text.size()) + "/>";
}

// The nine parameter attributes in their positions, every value the same.
Attributes parameterAttributes (const juce::String& value)
{
    Attributes attributes;

    for (auto* name : attributeNames)
        attributes.emplace_back (name, value);

    return attributes;
}

std::array<float, numParameters> parameterAttributesValues (float value)
{
    std::array<float, numParameters> values;
    values.fill (value);
    return values;
}

// One notification as the host would see it, with the state of the processor at that moment. A
// loaded parameter is expected to give begin, change and end, in this order.
struct GestureEvent
{
    enum Kind
    {
        begin,
        change,
        end
    } kind;
    int index;
    float value;
    bool callbackLockHeld; // by the notifying thread: another thread cannot take it
    bool suspended;

    bool operator== (const GestureEvent& o) const
    {
        // Begin and end carry no value, so theirs is ignored. The lock and suspension flags are
        // left out as well, because the test checks them event by event and expects different
        // suspension for presets and host states.
        return kind == o.kind && index == o.index && (kind != change || value == o.value);
    }
};

void PrintTo (const GestureEvent& e, std::ostream* os)
{
    *os << "{" << (e.kind == GestureEvent::begin ? "begin" : e.kind == GestureEvent::change ? "change"
                                                                                            : "end")
        << " " << e.index << " " << e.value << "}";
}

// Listens from construction to destruction, so the processor must outlive the recorder, and a
// recorder's scope decides which load it sees.
struct GestureRecorder : juce::AudioProcessorListener
{
    explicit GestureRecorder (NimbravoxAudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { record (GestureEvent::begin, index, 0.0f); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { record (GestureEvent::change, index, value); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { record (GestureEvent::end, index, 0.0f); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // Runs inside the processor's notification, on the thread that loads, and so sees the lock and
    // the suspension as they are during the load.
    void record (GestureEvent::Kind kind, int index, float value)
    {
        bool otherThreadGotLock = false;
        // The callback lock is re-entrant: the thread that holds it could enter again and would
        // wrongly find it free. Only a second thread can tell. It is joined at once, so the flag
        // is complete before it is read.
        std::thread ([&]
                     {
                // tryEnter returns at once when the lock is taken; a blocking enter would deadlock
                // with the join, as the notifying thread waits here while it holds the lock.
                if (processor.getCallbackLock().tryEnter())
                {
                    otherThreadGotLock = true;
                    processor.getCallbackLock().exit();
                } })
            .join();

        events.push_back ({ kind, index, value, ! otherThreadGotLock, processor.isSuspended() });
    }

    NimbravoxAudioProcessor& processor;
    std::vector<GestureEvent> events;
};

// Gives each test a new processor and an empty scratch folder. A processor reads the default
// preset when it is constructed, and the member is constructed before SetUp runs, so the removal
// in TearDown is what keeps one test's preset out of the next test's processor.
class ProcessorStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removes recursively because tests also put a folder at this path.
        defaultPresetFile().deleteRecursively();
        // Under the test program's own HOME: test programs run in parallel.
        scratch = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("state-scratch");
        ASSERT_TRUE (scratch.createDirectory().wasOk());
    }

    void TearDown() override
    {
        scratch.deleteRecursively();
        // Needed even though SetUp does the same: the next fixture's processor is already
        // constructed by the time its SetUp runs.
        defaultPresetFile().deleteRecursively();
    }

    static juce::File defaultPresetFile()
    {
        // The path where a new processor looks for its start settings; tests put a preset, a
        // folder, a FIFO or a link there.
        return juce::File (ProductNames().getPresetFolder().getFullPathName() + "/01 - Default" + getPresetExtension());
    }

    juce::File writePreset (const juce::String& text, const juce::String& name = "preset.qzv")
    {
        auto file = scratch.getChildFile (name);
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    juce::File scratch;
    // Starts with the built-in defaults, as no default preset is there when it is constructed.
    NimbravoxAudioProcessor processor;
};

// What a processor holds without a default preset. HQ is on, Decay is full, Noise is slightly
// open, and the empty braces leave all eight locks off.
const Settings defaults { { 0.5f, 0.5f, 0.5f, 1.0f, 0.1f, 0.0f, 0.5f, 0.5f, 0.0f }, false, false, 1.0, {}, "01 - Default" };
}

// Hosts keep the chunk in their sessions and hand it back to later versions: a new processor's
// chunk must stay byte for byte the one sessions already hold, and bring the defaults back.
TEST_F (ProcessorStateTest, NewProcessorSavesTheChunkThatSessionsHoldForTheDefaults)
{
    EXPECT_EQ (settingsOf (processor), defaults);

    // The block's old contents are replaced, not appended to.
    juce::MemoryBlock block (4096, true);
    processor.getStateInformation (block);
    // The envelope adds nine bytes: four of magic, four of length and a zero after the text.
    // Anything larger has at least one byte of text, which the reads below depend on.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());

    EXPECT_EQ (juce::String ((const char*) bytes, 4), "VC2!");
    // The length is little-endian and counts the text without the closing zero: 100 bytes of text
    // make a block of 109 with 100 in this field.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // Noise is the float nearest to 0.1, widened to double and written with twenty decimals, hence
    // the long number. Preset, the options and the locks come after the nine parameters and so do
    // not shift their positions.
    const juce::String expected = "<Nimbravox_SETTINGS Bass=\"0.5\" Treble=\"0.5\" ReverbMix=\"0.5\" Decay=\"1\""
                                  " Noise=\"0.10000000149011611938\" NoiseEnvelope=\"0\" InputVolume=\"0.5\""
                                  " OutputVolume=\"0.5\" Bypass=\"0\" Preset=\"01 - Default\" Limiter=\"0\" Mono=\"0\""
                                  " HQ=\"1\" lock0=\"0\" lock1=\"0\" lock2=\"0\" lock3=\"0\" lock4=\"0\" lock5=\"0\""
                                  " lock6=\"0\" lock7=\"0\"/>";
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes + 8, (int) block.getSize() - 9), expected);

    // A session saved with the defaults restores them over other settings, and saves the same chunk again.
    NimbravoxAudioProcessor changed;
    // Starts far from the defaults, so a setting the reader skipped would stay wrong and show.
    apply (changed, unusualSettings());
    setState (changed, envelopeAround (expected));
    EXPECT_EQ (settingsOf (changed), defaults);
    // Compares the whole block, header and closing zero included.
    EXPECT_EQ (stateOf (changed), block);
}

TEST_F (ProcessorStateTest, HostStateRoundTripRestoresEverySetting)
{
    // The second set takes the ends of the range, all locks on, and an empty name, which has to
    // come back empty and not as the default name. Limiter is off while Mono stays on, so
    // exchanging the two would show.
    auto allOn = unusualSettings();
    allOn.values = { 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f };
    allOn.locks.fill (true);
    allOn.hq = 1.0;
    allOn.limiter = false;
    allOn.presetName = "";

    for (const auto& wanted : { unusualSettings(), allOn })
    {
        NimbravoxAudioProcessor source;
        apply (source, wanted);
        const auto block = stateOf (source);

        NimbravoxAudioProcessor restored;
        setState (restored, block);
        EXPECT_EQ (settingsOf (restored), wanted);
        // Saving again must give the same bytes, so repeated saving and loading of a session does
        // not let the values drift.
        EXPECT_EQ (stateOf (restored), block);
    }
}

struct TagCase
{
    const char* tag;
    bool applied;
};
class HostStateTag : public ProcessorStateTest, public ::testing::WithParamInterface<TagCase>
{
};

// An accepted tag changes both the name and the first parameter, a refused one neither, so a state
// applied in part fails as well.
TEST_P (HostStateTag, IsComparedIgnoringLetterCase)
{
    auto attributes = parameterAttributes ("0.25");
    attributes.emplace_back ("Preset", "tagged");
    setState (processor, envelopeAround (elementText (GetParam().tag, attributes)));

    EXPECT_EQ (processor.currentPresetName, GetParam().applied ? "tagged" : "01 - Default");
    EXPECT_EQ (processor.getParameters()[0]->getValue(), GetParam().applied ? 0.25f : 0.5f);
}

// The accepted tags differ only in case. Of the refused ones, one lacks the last letter and one
// the underscore, so comparing just the beginning or just the letters would not be enough.
INSTANTIATE_TEST_SUITE_P (Tags, HostStateTag, ::testing::Values (TagCase { "Nimbravox_SETTINGS", true }, TagCase { "nimbravox_settings", true }, TagCase { "NIMBRAVOX_SETTINGS", true }, TagCase { "Nimbravox_SETTING", false }, TagCase { "Other_SETTINGS", false }, TagCase { "NimbravoxSETTINGS", false }));

TEST_F (ProcessorStateTest, HostStateWithoutOptionalAttributesTakesTheirDefaults)
{
    // The optional settings start opposite to the values expected below, so this shows that a
    // missing attribute resets its setting and does not leave it alone.
    apply (processor, unusualSettings());
    auto attributes = parameterAttributes ("0.5");
    // The one lock given is read, and the other seven fall back to off.
    attributes.emplace_back ("lock0", "1");
    setState (processor, envelopeAround (elementText ("Nimbravox_SETTINGS", attributes)));

    const auto s = settingsOf (processor);
    EXPECT_EQ (s.presetName, "");
    EXPECT_EQ (s.hq, 1.0);
    EXPECT_FALSE (s.limiter);
    EXPECT_FALSE (s.mono);
    EXPECT_EQ (s.locks, (std::array<bool, numLocks> { true, false, false, false, false, false, false, false }));
}

struct PositionCase
{
    const char* what;
    std::vector<int> order; // which parameter's attribute stands at each position
    std::vector<bool> loaded; // per parameter
};

class ParameterPosition : public ProcessorStateTest, public ::testing::WithParamInterface<PositionCase>
{
};

// The reader checks at each of the first nine positions whether the expected name stands there.
// One missing attribute therefore moves all later ones out of place, and those parameters keep
// their old values.
TEST_P (ParameterPosition, ParametersLoadOnlyFromTheirOwnPosition)
{
    const auto& c = GetParam();
    Attributes attributes;

    // Gives each parameter its own value, from 0.01 for Bass to 0.09 for Bypass, so a value that
    // lands in the wrong parameter is noticed. None of them equals a default.
    const auto valueText = [] (size_t index)
    { return "0.0" + juce::String ((int) index + 1); };

    for (auto index : c.order)
        attributes.emplace_back (attributeNames[(size_t) index], valueText ((size_t) index));

    // The three options are set opposite to their defaults, so each has to be read to pass the
    // checks at the end.
    attributes.emplace_back ("Limiter", "1");
    attributes.emplace_back ("Mono", "1");
    attributes.emplace_back ("HQ", "0");

    const auto before = settingsOf (processor);
    processor.loadPresetFile (writePreset (elementText ("Nimbravox_SETTINGS", attributes)).getFullPathName());
    const auto after = settingsOf (processor);

    // The expected float is parsed from the same text and then narrowed, which avoids a mismatch
    // by rounding.
    for (size_t i = 0; i < numParameters; ++i)
        EXPECT_EQ (after.values[i], c.loaded[i] ? (float) valueText (i).getDoubleValue() : before.values[i]) << c.what << ", parameter " << i;

    // The options are looked up by name, wherever they stand.
    EXPECT_TRUE (after.limiter);
    EXPECT_TRUE (after.mono);
    EXPECT_EQ (after.hq, 0.0);
}

// Without Decay, Noise stands at position 3 and only the first three parameters load. Reversed,
// only index 4, the middle one, is still in its place. Without Bypass, the last attribute, nothing
// else moves.
INSTANTIATE_TEST_SUITE_P (Documents, ParameterPosition, ::testing::Values (PositionCase { "complete", { 0, 1, 2, 3, 4, 5, 6, 7, 8 }, { 1, 1, 1, 1, 1, 1, 1, 1, 1 } }, PositionCase { "Decay missing", { 0, 1, 2, 4, 5, 6, 7, 8 }, { 1, 1, 1, 0, 0, 0, 0, 0, 0 } }, PositionCase { "Bass and Treble swapped", { 1, 0, 2, 3, 4, 5, 6, 7, 8 }, { 0, 0, 1, 1, 1, 1, 1, 1, 1 } }, PositionCase { "reversed", { 8, 7, 6, 5, 4, 3, 2, 1, 0 }, { 0, 0, 0, 0, 1, 0, 0, 0, 0 } }, PositionCase { "Bypass missing", { 0, 1, 2, 3, 4, 5, 6, 7 }, { 1, 1, 1, 1, 1, 1, 1, 1, 0 } }));

TEST_F (ProcessorStateTest, ParameterNamesAreComparedCaseSensitively)
{
    // Two names are wrong in case only, yet they still take up their positions, so Treble and
    // Decay after them load while Bass and ReverbMix keep 0.5. The root tag of a host state is
    // compared more loosely, ignoring case.
    auto attributes = parameterAttributes ("0.2");
    attributes[0].first = "bass";
    attributes[2].first = "Reverbmix";
    setState (processor, envelopeAround (elementText ("Nimbravox_SETTINGS", attributes)));

    const auto s = settingsOf (processor);
    EXPECT_EQ (s.values[0], 0.5f);
    EXPECT_EQ (s.values[1], 0.2f);
    EXPECT_EQ (s.values[2], 0.5f);
    EXPECT_EQ (s.values[3], 0.2f);
}

struct BoolCase
{
    // No text means that the attribute is absent, which is not the same as an empty one: absent
    // gives HQ on, empty gives it off.
    std::optional<const char*> text;
    bool expected;
};
class HqAttribute : public ProcessorStateTest, public ::testing::WithParamInterface<BoolCase>
{
};

// Both readers get the same attributes, so a preset file and a host state cannot differ in what
// they take for true.
TEST_P (HqAttribute, ReadsLikeTheFrameworksBooleanAttribute)
{
    auto attributes = parameterAttributes ("0.5");

    if (GetParam().text)
        attributes.emplace_back ("HQ", *GetParam().text);

    const auto expected = GetParam().expected ? 1.0 : 0.0;

    // Starts at the opposite value, so the check passes only if the load really wrote the setting.
    processor.hqEnabled = 1.0 - expected;
    processor.loadPresetFile (writePreset (elementText ("Nimbravox_SETTINGS", attributes)).getFullPathName());
    EXPECT_EQ (processor.hqEnabled.load(), expected) << "preset file";

    processor.hqEnabled = 1.0 - expected;
    setState (processor, envelopeAround (elementText ("Nimbravox_SETTINGS", attributes)));
    EXPECT_EQ (processor.hqEnabled.load(), expected) << "host state";
}

// The first character after any leading blanks decides: 1, t or y in either case means true,
// anything else false. That is why T counts as true, while on and 2 do not.
INSTANTIATE_TEST_SUITE_P (Texts, HqAttribute, ::testing::Values (BoolCase { std::nullopt, true }, BoolCase { "yes", true }, BoolCase { "no", false }, BoolCase { "", false }, BoolCase { "1", true }, BoolCase { "0", false }, BoolCase { "  true", true }, BoolCase { "T", true }, BoolCase { "Y", true }, BoolCase { "false", false }, BoolCase { "on", false }, BoolCase { "2", false }));

// expected: the value every parameter takes; none: each keeps its own.
struct ValueCase
{
    const char* text;
    std::optional<float> expected;
};
class ParameterValueText : public ProcessorStateTest, public ::testing::WithParamInterface<ValueCase>
{
};

// Numbers outside 0 to 1 are clamped, text that starts with no number counts as 0, and NaN and
// infinity leave the parameter as it was.
TEST_P (ParameterValueText, IsTakenIntoTheParametersRange)
{
    // No value here is 0 or 1, so a parameter that kept its value cannot be mistaken for a clamped
    // one.
    apply (processor, unusualSettings());
    const auto before = settingsOf (processor);
    setState (processor, envelopeAround (elementText ("Nimbravox_SETTINGS", parameterAttributes (GetParam().text))));

    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (processor.getParameters()[i]->getValue(), GetParam().expected.value_or (before.values[(size_t) i]))
            << GetParam().text;
}

// Trailing letters are dropped, so 0.3abc is 0.3, and 25e-1 is 2.5 and clamps to 1. The 19-digit
// exponents do not fit 32 bits: a wrapped exponent could turn a huge number into a tiny one, or
// the reverse. With a zero mantissa the result stays 0 whatever the exponent, and leading zeros in
// an exponent change nothing, so the last case is 0.5.
INSTANTIATE_TEST_SUITE_P (Texts, ParameterValueText, ::testing::Values (ValueCase { "0.75", 0.75f }, ValueCase { " 0.75", 0.75f }, ValueCase { "1.5", 1.0f }, ValueCase { "-0.25", 0.0f }, ValueCase { "3e-2", 0.03f }, ValueCase { "0.3abc", 0.3f }, ValueCase { "abc", 0.0f }, ValueCase { "", 0.0f }, ValueCase { "nan", std::nullopt }, ValueCase { "-inf", std::nullopt }, ValueCase { "inf", std::nullopt }, ValueCase { "1e300", 1.0f }, ValueCase { "-1e300", 0.0f }, ValueCase { "25e-1", 1.0f }, ValueCase { "6e37", 1.0f }, ValueCase { "1e20", 1.0f }, ValueCase { "-1e38", 0.0f }, ValueCase { "1e3000000149011611938", 1.0f }, ValueCase { "-1e3000000149011611938", 0.0f }, ValueCase { "0e3000000149011611938", 0.0f }, ValueCase { "1e-3000000149011611938", 0.0f }, ValueCase { "5e-000000001", 0.5f }));

// Each builds a block that must change nothing.
struct BadBlockCase
{
    const char* what;
    // A function and not a finished block, so each block is built when its test runs, not while
    // the cases are registered.
    std::function<juce::MemoryBlock()> make;
};
void PrintTo (const BadBlockCase& c, std::ostream* os) { *os << c.what; }
class BadHostBlock : public ProcessorStateTest, public ::testing::WithParamInterface<BadBlockCase>
{
};

namespace
{
// A block that would load: all parameters at 0.2 and another preset name. The cases that start
// from it damage one thing each, so that damage is the reason for the refusal.
juce::MemoryBlock goodBlock()
{
    auto attributes = parameterAttributes ("0.2");
    attributes.emplace_back ("Preset", "bad");
    return envelopeAround (elementText ("Nimbravox_SETTINGS", attributes));
}

// Takes the block by value and so changes a copy. Only the length in bytes 4 to 7 is rewritten,
// lowest byte first; the text and the block size stay, which lets the field disagree with the
// content.
juce::MemoryBlock withLength (juce::MemoryBlock block, juce::uint32 length)
{
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = (juce::uint8) (length >> (8 * i));
    return block;
}
}

// Compares complete saved states, so a single parameter, option, lock or name taken from a refused
// block would show.
TEST_P (BadHostBlock, ChangesNothing)
{
    apply (processor, unusualSettings());
    const auto before = stateOf (processor);

    const auto block = GetParam().make();
    setState (processor, block);
    EXPECT_EQ (stateOf (processor), before) << GetParam().what;
}

// The cases damage the envelope, the encoding and the markup in turn. Several are cut only after
// all nine parameters have been given, so a reader that applies values while it parses would
// already have changed the processor before it finds the end missing.
INSTANTIATE_TEST_SUITE_P (Blocks, BadHostBlock, ::testing::Values (BadBlockCase { "empty", []
                                                                                  { return juce::MemoryBlock(); } },
                                                                   BadBlockCase { "header only", []
                                                                                  { auto b = goodBlock(); b.setSize (8); return b; } },
                                                                   BadBlockCase { "other magic", []
                                                                                  { auto b = goodBlock(); static_cast<char*> (b.getData())[3] = '?'; return b; } },
                                                                   BadBlockCase { "length 0", []
                                                                                  { return withLength (goodBlock(), 0); } },
                                                                   BadBlockCase { "negative length", []
                                                                                  { return withLength (goodBlock(), 0x80000000u); } },
                                                                   BadBlockCase { "cut inside a value, length larger than the block", []
                                                                                  { auto b = goodBlock(); b.setSize (40); return b; } },
                                                                   BadBlockCase { "not XML", []
                                                                                  { return envelopeAround ("Nimbravox_SETTINGS Bass=0.2"); } },
                                                                   BadBlockCase { "unclosed quote", []
                                                                                  { return envelopeAround ("<Nimbravox_SETTINGS Bass=\"0.2/>"); } },
                                                                   BadBlockCase { "cut inside a character reference", []
                                                                                  { return envelopeAround ("<Nimbravox_SETTINGS Bass=\"0.2\" Preset=\"a&#x4"); } },
                                                                   BadBlockCase { "invalid UTF-8", []
                                                                                  {
        auto b = envelopeAround ("<Nimbravox_SETTINGS Bass=\"0.2\" Preset=\"##\"/>");
        auto* bytes = static_cast<char*> (b.getData());
        // The byte 0xff occurs nowhere in valid UTF-8. It is put in after the envelope is built,
        // so the text passes through juce::String as plain ASCII. The replacement also runs over
        // the header, but the text is 44 bytes long and the code of the marker is 35, so the
        // length is not touched.
        std::replace (bytes, bytes + b.getSize(), '#', '\xff');
        return b; } },
                                                                   BadBlockCase { "another root", []
                                                                                  { return envelopeAround (elementText ("Settings", parameterAttributes ("0.2"))); } },
                                                                   BadBlockCase { "cut after an attribute", []
                                                                                  { return envelopeAround (elementText ("Nimbravox_SETTINGS", parameterAttributes ("0.2")).dropLastCharacters (2)); } },
                                                                   BadBlockCase { "cut after the start tag", []
                                                                                  { return envelopeAround (elementText ("Nimbravox_SETTINGS", parameterAttributes ("0.2")).dropLastCharacters (2) + ">"); } },
                                                                   BadBlockCase { "cut inside the end tag", []
                                                                                  { return envelopeAround (elementText ("Nimbravox_SETTINGS", parameterAttributes ("0.2")).dropLastCharacters (2)
                                                                                                           + "></Nimbravox_SETT"); } },
                                                                   BadBlockCase { "cut inside a comment after the element", []
                                                                                  { return envelopeAround (elementText ("Nimbravox_SETTINGS", parameterAttributes ("0.2")) + "<!-- x"); } },
                                                                   BadBlockCase { "a zero byte inside", []
                                                                                  {
        auto b = goodBlock();
        // Byte 40 is the 33rd of the text and lies inside the name Treble. A reader that takes the
        // text as a C string would stop there, although the length field says more follows.
        static_cast<char*> (b.getData())[40] = 0;
        return b; } },
                                                                   BadBlockCase { "a length field shorter than its text", []
                                                                                  {
        // The field ends right after the ninth parameter, before Preset and the closing bracket.
        // The bytes that follow in the block would complete the element, but the reader must go by
        // the length and refuse what it covers.
        const auto cut = elementText ("Nimbravox_SETTINGS", parameterAttributes ("0.2")).dropLastCharacters (2);
        return withLength (goodBlock(), (juce::uint32) cut.getNumBytesAsUTF8()); } },
                                                                   BadBlockCase { "over 1 MiB", []
                                                                                  {
        auto attributes = parameterAttributes ("0.2");
        // The name alone has 1048576 characters, so the document is over the limit though it is
        // well formed; its size is the only reason to refuse it.
        attributes.emplace_back ("Preset", juce::String::repeatedString ("x", 1 << 20));
        return envelopeAround (elementText ("Nimbravox_SETTINGS", attributes)); } },
                                                                   BadBlockCase { "cut inside a value, on a UTF-8 lead byte as the block's last byte", []
                                                                                  {
        // An exactly sized block: a decoder that looks for the rest of the sequence reads past it.
        auto b = envelopeAround ("<Nimbravox_SETTINGS Bass=\"0.2");
        // Overwrites the closing zero with the first byte of a four-byte sequence, and the length
        // then grows by one to take it in. The 29 bytes of text make a block of 38, and the field
        // says 30, which reaches exactly to the end of the block.
        static_cast<juce::uint8*> (b.getData())[b.getSize() - 1] = 0xf0;
        return withLength (b, (juce::uint32) b.getSize() - 8); } }));

TEST_F (ProcessorStateTest, WholeElementsLoadWithAnyMarkupAroundThem)
{
    const auto element = elementText ("Nimbravox_SETTINGS", parameterAttributes ("0.2"));
    // The element without its self-closing bracket, so that the variants below can add an end tag,
    // content or another attribute.
    const auto open = element.dropLastCharacters (2);
    // Beside the plain element there are a declaration, comments, a processing instruction,
    // children, a blank before the end bracket and single quotes. The last one has a closing
    // bracket and a slash inside a value, so a search for the end of the tag has to respect
    // quotes.
    const juce::String texts[] = {
        element,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n" + element + "\n",
        "<!-- a \"quoted\" note -->" + element + " <!-- after --> <?pi x?>\r\n",
        open + "></Nimbravox_SETTINGS>",
        open + ">\n  <Inner a=\"1\"/>\n</Nimbravox_SETTINGS >",
        open.replace ("Bass=\"0.2\"", "Bass='0.2'") + " Preset=\"a > b / c\"/>",
    };

    for (const auto& text : texts)
    {
        // Resets all parameters each round; otherwise the values from the previous text would let
        // a refused one pass.
        for (auto* parameter : processor.getParameters())
            parameter->setValue (0.9f);

        setState (processor, envelopeAround (text));
        // The first and the last parameter together show that the attributes were read to the end
        // of the nine.
        EXPECT_EQ (processor.getParameters()[0]->getValue(), 0.2f) << text;
        EXPECT_EQ (processor.getParameters()[8]->getValue(), 0.2f) << text;
    }

    // The framework's own envelope, whose length field may also count the zero byte after the text.
    juce::MemoryBlock framework;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (element), framework);
    processor.getParameters()[0]->setValue (0.9f);
    setState (processor, framework);
    EXPECT_EQ (processor.getParameters()[0]->getValue(), 0.2f);
}

TEST_F (ProcessorStateTest, NullHostBlockChangesNothing)
{
    const auto before = stateOf (processor);
    // The size claims 100 bytes, so a check of the size alone does not stop a null pointer from
    // being read.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (stateOf (processor), before);
}

TEST_F (ProcessorStateTest, DeeplyNestedAndLargeDocumentsAreReadWithoutCrashing)
{
    // The 200000 tags are opened and not closed, 600000 bytes in all and so below the size limit.
    // A parser that calls itself for each child would run out of stack. The document still has to
    // load, because the settings stand on the root element.
    std::string openings;
    for (int i = 0; i < 200000; ++i)
        openings += "<a>";

    const auto nested = elementText ("Nimbravox_SETTINGS", parameterAttributes ("0.25")).dropLastCharacters (2)
                        + ">" + juce::String (openings) + "</Nimbravox_SETTINGS>";

    setState (processor, envelopeAround (nested));
    EXPECT_EQ (processor.getParameters()[0]->getValue(), 0.25f);

    // The file gets another value than the host state, so the second check cannot pass on what the
    // first load left behind.
    processor.loadPresetFile (writePreset (nested.replace ("0.25", "0.375")).getFullPathName());
    EXPECT_EQ (processor.getParameters()[0]->getValue(), 0.375f);

    // Just under the 1 MiB that a document may have.
    auto many = parameterAttributes ("0.625");
    // A name of 900000 characters and 5000 further attributes come to roughly 969000 bytes, close
    // to the limit of 1048576.
    many.emplace_back ("Preset", juce::String::repeatedString ("long name ", 90000));
    for (int i = 0; i < 5000; ++i)
        many.emplace_back ("extra" + juce::String (i), "1");

    const auto large = elementText ("Nimbravox_SETTINGS", many);
    // If the sizes above are changed, this stops the test before it checks a document that should
    // be refused.
    ASSERT_LT (large.getNumBytesAsUTF8(), (size_t) 1 << 20);
    setState (processor, envelopeAround (large));
    EXPECT_EQ (processor.getParameters()[8]->getValue(), 0.625f);
    // The full length shows that a long name is taken whole and not cut.
    EXPECT_EQ (processor.currentPresetName.length(), 900000);
}

TEST_F (ProcessorStateTest, DocumentsOverOneMebibyteAreRefusedUnread)
{
    apply (processor, unusualSettings());
    const auto before = settingsOf (processor);

    // Millions of attribute names would keep the parser busy for minutes.
    std::string text = elementText ("Nimbravox_SETTINGS", parameterAttributes ("0.2")).dropLastCharacters (2).toStdString();
    // The text grows with each round, so its size gives each attribute a name of its own. The loop
    // stops just past the limit, and the bracket added below closes the element, which leaves only
    // the size as a reason to refuse it.
    while (text.size() <= ((size_t) 1 << 20))
        text += " a" + std::to_string (text.size()) + "=\"\"";
    text += "/>";

    setState (processor, envelopeAround (juce::String (text)));
    EXPECT_EQ (settingsOf (processor), before);

    processor.loadPresetFile (writePreset (juce::String (text)).getFullPathName());
    EXPECT_EQ (settingsOf (processor), before);
    // A refused preset must still leave the processor running, since a preset load suspends it.
    EXPECT_FALSE (processor.isSuspended());
}

// The document holds the nine parameters and three options but no preset name and no locks; those
// belong to the host state only.
TEST_F (ProcessorStateTest, PresetFileIsTheDeclaredTwelveAttributeDocument)
{
    apply (processor, unusualSettings());
    const auto file = scratch.getChildFile ("Saved" + getPresetExtension());
    // The old content is 12000 bytes, longer than the new document, so writing over it without
    // replacing the file would leave a rest behind.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("old content ", 1000)));

    ASSERT_TRUE (processor.savePresetFile (file).wasOk());

    const auto text = file.loadFileAsString();
    // The line ends and the empty line after the declaration are part of the format, so they are
    // checked as text; the parser below would accept others.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Nimbravox_SETTINGS Bass=\"0.125\"")) << text;
    EXPECT_TRUE (text.endsWith ("/>\r\n")) << text;
    EXPECT_FALSE (text.contains ("old content"));

    const auto element = juce::parseXML (text);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "Nimbravox_SETTINGS");
    ASSERT_EQ (element->getNumAttributes(), 12);

    // Order matters here, not just presence, because the reader takes parameters by position.
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (element->getAttributeName (i), attributeNames[(size_t) i]);

    EXPECT_EQ (element->getAttributeName (9), "Limiter");
    EXPECT_EQ (element->getAttributeName (10), "Mono");
    EXPECT_EQ (element->getAttributeName (11), "HQ");
    EXPECT_EQ (element->getStringAttribute ("Limiter"), "1");
    EXPECT_EQ (element->getStringAttribute ("HQ"), "0");

    // The temporary file it was written through is gone.
    EXPECT_EQ (scratch.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (ProcessorStateTest, PresetFileRoundTripKeepsPresetNameAndLocks)
{
    NimbravoxAudioProcessor source;
    apply (source, unusualSettings());
    // Neither folder exists yet, so saving has to create the whole path.
    const auto file = scratch.getChildFile ("sub/folder/Round trip" + getPresetExtension());
    ASSERT_TRUE (source.savePresetFile (file).wasOk());

    // Parameters and options come from the file; the name and the locks are the loading
    // processor's own. These locks are the exact opposite of the saved processor's, so taking over
    // any of them would show.
    auto expected = settingsOf (source);
    expected.presetName = "Mine";
    expected.locks = { false, true, false, false, true, true, false, false };
    apply (processor, defaults);
    // Set after apply, which writes a name and all locks itself.
    processor.currentPresetName = expected.presetName;
    for (int k = 0; k < numLocks; ++k)
        processor.lockFlags[k] = expected.locks[(size_t) k];

    processor.loadPresetFile (file.getFullPathName());
    EXPECT_EQ (settingsOf (processor), expected);
    EXPECT_FALSE (processor.isSuspended());
}

// Unlike a host state, a preset file is not judged by its root tag. A name or a lock in it is
// ignored, while Mono is read.
TEST_F (ProcessorStateTest, PresetFileWithAnyRootTagLoads)
{
    for (const auto* tag : { "Anything", "Nimbravox_SETTINGS" })
    {
        auto attributes = parameterAttributes ("0.125");
        attributes.emplace_back ("Preset", "ignored");
        attributes.emplace_back ("lock2", "1");
        attributes.emplace_back ("Mono", "1");

        processor.loadPresetFile (writePreset (elementText (tag, attributes)).getFullPathName());
        const auto s = settingsOf (processor);
        EXPECT_EQ (s.values[4], 0.125f) << tag;
        EXPECT_TRUE (s.mono) << tag;
        EXPECT_EQ (s.presetName, "01 - Default") << tag;
        EXPECT_FALSE (s.locks[2]) << tag;
    }

    // A host state's text saved as a file: its positions match, so it loads.
    NimbravoxAudioProcessor source;
    apply (source, unusualSettings());
    const auto block = stateOf (source);
    // Skips the eight header bytes and leaves out the closing zero. The saved state starts with
    // the nine parameters, so the preset reader finds them where it expects them.
    processor.loadPresetFile (writePreset (juce::String::fromUTF8 ((const char*) block.getData() + 8, (int) block.getSize() - 9)).getFullPathName());
    EXPECT_EQ (settingsOf (processor).values, unusualSettings().values);
}

TEST_F (ProcessorStateTest, PresetFilesAreReadInUtf8OrWithAUtf16ByteOrderMark)
{
    const auto text = elementText ("Nimbravox_SETTINGS", parameterAttributes ("0.25"));
    const auto file = scratch.getChildFile ("encoded.qzv");

    juce::MemoryOutputStream utf8WithMark;
    // The three bytes of the UTF-8 byte order mark; the length is given, so no closing zero is
    // written.
    utf8WithMark.write ("\xef\xbb\xbf", 3);
    utf8WithMark << text;

    juce::MemoryOutputStream utf16;
    // writeShort puts the low byte first, so the file starts with ff fe, the mark of little-endian
    // UTF-16. The text is plain ASCII, so each character fits one 16-bit unit.
    utf16.writeShort ((short) 0xfeff);
    for (auto c : text)
        utf16.writeShort ((short) c);

    for (const auto* contents : { &utf8WithMark, &utf16 })
    {
        // Back to the defaults each round, so the second encoding cannot pass on the values of the
        // first.
        apply (processor, defaults);
        ASSERT_TRUE (file.replaceWithData (contents->getData(), contents->getDataSize()));
        processor.loadPresetFile (file.getFullPathName());
        EXPECT_EQ (settingsOf (processor).values, parameterAttributesValues (0.25f));
    }
}

TEST_F (ProcessorStateTest, MissingOrMalformedPresetFileChangesNothingAndResumesProcessing)
{
    apply (processor, unusualSettings());
    const auto before = settingsOf (processor);
    scratch.getChildFile ("folder.qzv").createDirectory();

    // A missing file, a folder, no markup at all, and documents cut at various points. In the last
    // one Bass refers to an entity declared in the document; the whole file is refused, and the
    // value is not read as 0.
    std::vector<juce::String> paths {
        scratch.getChildFile ("missing.qzv").getFullPathName(),
        scratch.getChildFile ("folder.qzv").getFullPathName(),
        writePreset ("", "empty.qzv").getFullPathName(),
        writePreset ("just text", "text.qzv").getFullPathName(),
        writePreset ("<Nimbravox_SETTINGS Bass=\"0.1", "cut.qzv").getFullPathName(),
        writePreset ("<Nimbravox_SETTINGS Bass=\"0.1\" Mono=\"1\"", "cut-after-attribute.qzv").getFullPathName(),
        writePreset ("<Nimbravox_SETTINGS Bass=\"0.1\" Mono=\"1\">", "cut-after-start-tag.qzv").getFullPathName(),
        writePreset ("<?xml version=\"1.0\"", "header.qzv").getFullPathName(),
        writePreset ("<!DOCTYPE x [<!ENTITY a \"0.5\">]><Nimbravox_SETTINGS Bass=\"&a;\"/>", "doctype.qzv").getFullPathName(),
    };

    // The size is given by hand and must follow the text: 42 bytes, with the invalid one inside
    // the value of Mono.
    juce::MemoryBlock invalidUtf8 ("<Nimbravox_SETTINGS Bass=\"0.2\" Mono=\"0\xff\"/>", 42);
    const auto invalidFile = scratch.getChildFile ("invalid.qzv");
    ASSERT_TRUE (invalidFile.replaceWithData (invalidUtf8.getData(), invalidUtf8.getSize()));
    paths.push_back (invalidFile.getFullPathName());

    // Here the explicit size is essential: measured as a C string, the text would end at the zero
    // after Bass, at 30 of its 42 bytes.
    juce::MemoryBlock zeroInside ("<Nimbravox_SETTINGS Bass=\"0.2\"\0 Mono=\"1\"/>", 42);
    const auto zeroFile = scratch.getChildFile ("zero.qzv");
    ASSERT_TRUE (zeroFile.replaceWithData (zeroInside.getData(), zeroInside.getSize()));
    paths.push_back (zeroFile.getFullPathName());

    for (const auto& path : paths)
    {
        processor.loadPresetFile (path);
        EXPECT_EQ (settingsOf (processor), before) << path;
        // Loading suspends the processor, so each way out after a failure has to resume it;
        // otherwise one bad file would silence the plugin.
        EXPECT_FALSE (processor.isSuspended()) << path;
    }
}

namespace
{
/** Runs work on its own thread and waits for it a generous while: a hang guard, not a speed check.
        A FIFO that blocks the work is opened for writing then, so that the thread can end. */
bool finishesWithoutHanging (std::function<void()> work, const juce::File& fifo = {})
{
    // The async policy forces a real thread. With the default policy the work may be deferred, and
    // wait_for would then report that at once without running it.
    auto done = std::async (std::launch::async, std::move (work));

    if (done.wait_for (std::chrono::seconds (60)) == std::future_status::ready)
        return true;

    // A reader blocked on a FIFO goes on once a writer opens and closes it. This must happen
    // before the return, because the future waits for its thread when destroyed. O_NONBLOCK makes
    // the open fail at once, and not wait, if nobody is reading.
    if (fifo != juce::File())
        ::close (::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));

    return false;
}
}

TEST_F (ProcessorStateTest, PresetsThatAreNoRegularFilesAreRefusedAtOnce)
{
    apply (processor, unusualSettings());
    const auto before = settingsOf (processor);

    const auto fifo = scratch.getChildFile ("fifo.qzv");
    // Opening a FIFO for reading waits until a writer comes, and here none does, so the loader has
    // to find out the kind of file without such an open.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto deviceLink = scratch.getChildFile ("zero.qzv");
    // Reading a device like this one gives zeros without end, and the link has an ordinary preset
    // name, so neither the name nor waiting for the end of the file helps.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (deviceLink, true));
    const auto folder = scratch.getChildFile ("x.qzv");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // A complete element followed by 1 MiB of blanks: it would parse, so it is refused for its
    // size.
    const auto oversized = writePreset (elementText ("Nimbravox_SETTINGS", parameterAttributes ("0.2")) + juce::String::repeatedString (" ", 1 << 20),
                                        "oversized.qzv");
    const auto linkToGood = scratch.getChildFile ("link.qzv");
    // The link to a good preset shows that links are not refused as such; what they lead to
    // decides.
    ASSERT_TRUE (writePreset (elementText ("Nimbravox_SETTINGS", parameterAttributes ("0.2")), "good.qzv").createSymbolicLink (linkToGood, true));

    for (const auto& file : { fifo, deviceLink, folder, oversized })
    {
        // The FIFO is passed in each round, but it matters only when the load does not finish in
        // time.
        EXPECT_TRUE (finishesWithoutHanging ([&]
                                             { processor.loadPresetFile (file.getFullPathName()); },
                                             fifo))
            << file.getFileName();
        EXPECT_EQ (settingsOf (processor), before) << file.getFileName();
        EXPECT_FALSE (processor.isSuspended());
    }

    processor.loadPresetFile (linkToGood.getFullPathName());
    EXPECT_EQ (processor.getParameters()[0]->getValue(), 0.2f) << "a link to a regular file is followed";
}

TEST_F (ProcessorStateTest, DefaultPresetThatIsAFifoOrADeviceDoesNotHoldUpConstruction)
{
    // Neither mkfifo nor the link below creates missing folders, and the preset folder may not
    // exist yet.
    ASSERT_TRUE (defaultPresetFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_EQ (::mkfifo (defaultPresetFile().getFullPathName().toRawUTF8(), 0600), 0);
    // Constructs the processor inside the guarded work, as its constructor is what reads the
    // default preset. An unusable file there must leave the built-in defaults.
    EXPECT_TRUE (finishesWithoutHanging ([]
                                         { EXPECT_EQ (settingsOf (*std::make_unique<NimbravoxAudioProcessor>()), defaults); },
                                         defaultPresetFile()));

    // The FIFO has to go first, so the link can take the same path for the second half.
    ASSERT_TRUE (defaultPresetFile().deleteFile());
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (defaultPresetFile(), true));
    EXPECT_TRUE (finishesWithoutHanging ([]
                                         { EXPECT_EQ (settingsOf (*std::make_unique<NimbravoxAudioProcessor>()), defaults); }));
}

TEST_F (ProcessorStateTest, SavingWhereNoFileCanBeCreatedFails)
{
    // A plain file stands where the path needs a folder. Unlike missing permissions, this fails
    // for a privileged user too.
    const auto blocker = scratch.getChildFile ("plain file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    const auto result = processor.savePresetFile (blocker.getChildFile ("sub/Preset" + getPresetExtension()));
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
}

TEST_F (ProcessorStateTest, EveryLoadedParameterNotifiesTheHostUnderTheCallbackLock)
{
    auto attributes = parameterAttributes ("0.5");
    // Each parameter gets its index in tenths, from 0.0 to 0.8, so an event with the wrong value
    // or index is noticed.
    for (size_t i = 0; i < attributes.size(); ++i)
        attributes[i].second = "0." + juce::String ((int) i);

    // Three events for each of the nine parameters, 27 in order: the gesture of one parameter ends
    // before the next begins. The last two fields are not compared.
    std::vector<GestureEvent> expected;
    for (int i = 0; i < numParameters; ++i)
        for (auto kind : { GestureEvent::begin, GestureEvent::change, GestureEvent::end })
            expected.push_back ({ kind, i, (float) attributes[(size_t) i].second.getDoubleValue(), true, false });

    {
        // The braces end the recorder before the second one starts, so each list holds the events
        // of one load only.
        GestureRecorder recorder (processor);
        processor.loadPresetFile (writePreset (elementText ("Preset", attributes)).getFullPathName());
        EXPECT_EQ (recorder.events, expected);

        for (const auto& e : recorder.events)
        {
            EXPECT_TRUE (e.callbackLockHeld);
            EXPECT_TRUE (e.suspended); // a preset load suspends processing throughout
        }
    }

    {
        GestureRecorder recorder (processor);
        // The preset has already set these same values, yet all 27 events are expected again: a
        // load notifies for unchanged parameters too.
        setState (processor, envelopeAround (elementText ("Nimbravox_SETTINGS", attributes)));
        EXPECT_EQ (recorder.events, expected);

        for (const auto& e : recorder.events)
        {
            EXPECT_TRUE (e.callbackLockHeld);
            // Loading a host state takes the callback lock but does not suspend processing, unlike
            // a preset.
            EXPECT_FALSE (e.suspended);
        }
    }

    EXPECT_FALSE (processor.isSuspended());
}

TEST_F (ProcessorStateTest, DefaultPresetInThePresetFolderLoadsAtConstruction)
{
    NimbravoxAudioProcessor source;
    apply (source, unusualSettings());
    ASSERT_TRUE (source.savePresetFile (defaultPresetFile()).wasOk());

    // Must be constructed after the file is saved, because the preset is read in the constructor;
    // the fixture's own processor was there before it.
    NimbravoxAudioProcessor fresh;
    auto expected = unusualSettings();
    // A preset file carries neither name nor locks, so these two stay at their defaults while all
    // the rest comes from the file.
    expected.presetName = "01 - Default";
    expected.locks = {};
    EXPECT_EQ (settingsOf (fresh), expected);
}

TEST_F (ProcessorStateTest, FolderInPlaceOfTheDefaultPresetIsIgnored)
{
    // The path exists but is no regular file, so a check for existence alone would not be enough
    // to decide whether to load it.
    ASSERT_TRUE (defaultPresetFile().createDirectory().wasOk());
    NimbravoxAudioProcessor fresh;
    EXPECT_EQ (settingsOf (fresh), defaults);
}
