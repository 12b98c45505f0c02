/*
 * Checks the processor's nine float parameters in three directions: the text shown for a value,
 * the number a value drives in the processor, and the value read back from typed text. Each
 * fixture owns a fresh processor and finds a parameter by its type number, which must equal its
 * index in the processor's list. The mapping tests call setValue on the parameter and then read
 * the processor's ramp targets or atomics, so no audio has to be processed first. Most
 * expectations sit in tables of cases, and the last tests sweep or probe the formulas behind them.
 */
#include "plugin/NimbravoxAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{
using Type = FloatParameter::Type;

class ParameterTest : public ::testing::Test
{
protected:
    // The type must lie in 0 to 8: the cast result is dereferenced unchecked, and anything else
    // would yield a null pointer.
    FloatParameter& parameter (int type) { return *dynamic_cast<FloatParameter*> (processor.getParameters()[type]); }

    NimbravoxAudioProcessor processor;
};

//==============================================================================
TEST_F (ParameterTest, TheNineParametersInTypeOrderWithTheirDefaultsAndTexts)
{
    struct Expected
    {
        const char* name;
        float defaultValue;
        const char* text;
    };
    const Expected expected[] = { { "Bass", 0.5f, "0.0" }, { "Treble", 0.5f, "0.0" }, { "Reverb Mix", 0.5f, "50%" }, { "Decay", 1.0f, "long" }, { "Noise", 0.1f, "10%" }, { "Noise Envelope", 0.0f, "off" }, { "Input Volume", 0.5f, "0.0dB" }, { "Output Volume", 0.5f, "0.0dB" }, { "Bypass", 0.0f, "off" } };

    // Listed in type order, so the address comparison below proves that each named member is the
    // very object the host sees at that index.
    FloatParameter* const members[] = { processor.bassParam, processor.trebleParam, processor.reverbMixParam,
                                        processor.decayParam, processor.noiseParam, processor.noiseEnvelopeParam,
                                        processor.inputVolumeParam, processor.outputVolumeParam, processor.bypassParam };

    // Checked before the loop, which indexes the list up to 8.
    ASSERT_EQ (processor.getParameters().size(), 9);

    for (int type = 0; type < 9; ++type)
    {
        SCOPED_TRACE (expected[type].name);
        auto& p = parameter (type);
        EXPECT_EQ (&p, members[type]);
        EXPECT_EQ (p.getType(), type);
        EXPECT_EQ (p.getParameterIndex(), type);
        EXPECT_EQ (p.getName (4), expected[type].name) << "the whole name, whatever the length asked for";
        EXPECT_EQ (p.getDefaultValue(), expected[type].defaultValue);
        // A new parameter must already stand at its default, without any setValue.
        EXPECT_EQ (p.getValue(), expected[type].defaultValue);
        EXPECT_EQ (p.getCurrentValueAsText(), expected[type].text);
        EXPECT_EQ (p.getNumSteps(), 1000);
        EXPECT_EQ (p.getLabel(), "");
        EXPECT_TRUE (p.isAutomatable());
        EXPECT_FALSE (p.isMetaParameter());
        EXPECT_FALSE (p.isOrientationInverted());
    }
}

//==============================================================================
struct TextCase
{
    // The type number doubles as the index for parameter().
    int type;
    float value;
    const char* text;
};

// Joining the fixture with WithParamInterface gives TEST_P both parameter() and GetParam().
class ParameterText : public ParameterTest, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P (ParameterText, ShowsTheValueItIsAskedFor)
{
    const auto [type, value, text] = GetParam();
    // The text must come from the argument, as the parameter itself still holds its default. The
    // length of 3 is shorter than many expected texts and must not cut them.
    EXPECT_EQ (parameter (type).getText (value, 3), text) << "type " << type << " value " << value;
}

// The texts follow 20 * value - 10, so 0.25 gives -5.0. The sign comes from the value before
// rounding: 0.5001 is +0.002 and shows as +0.0, while exactly 0.5 has no sign.
INSTANTIATE_TEST_SUITE_P (Tone, ParameterText, ::testing::Values (TextCase { Type::bass, 0.0f, "-10.0" }, TextCase { Type::bass, 0.25f, "-5.0" }, TextCase { Type::bass, 0.5f, "0.0" }, TextCase { Type::treble, 0.75f, "+5.0" }, TextCase { Type::treble, 1.0f, "+10.0" }, TextCase { Type::bass, 0.5001f, "+0.0" }, TextCase { Type::treble, 0.4999f, "-0.0" }));

// Percentages are cut off, not rounded: 0.999 shows 99%, and 100% needs the full 1.0.
INSTANTIATE_TEST_SUITE_P (Percent, ParameterText, ::testing::Values (TextCase { Type::reverbMix, 0.999f, "99%" }, TextCase { Type::reverbMix, 1.0f, "100%" }, TextCase { Type::noise, 0.005f, "0%" }, TextCase { Type::noise, 0.1f, "10%" }, TextCase { Type::noise, 0.0f, "0%" }));

INSTANTIATE_TEST_SUITE_P (Decibels, ParameterText, ::testing::Values (TextCase { Type::inputVolume, 1.0f, "+12.0dB" }, TextCase { Type::outputVolume, 0.75f, "+8.0dB" }, TextCase { Type::inputVolume, 0.501f, "+0.1dB" }, TextCase { Type::inputVolume, 0.5f, "0.0dB" }, TextCase { Type::outputVolume, 0.499f, "-0.0dB" }, TextCase { Type::inputVolume, 0.25f, "-12.0dB" }, TextCase { Type::inputVolume, 0.35f, "-6.2dB" }, TextCase { Type::inputVolume, 0.351f, "-6.0dB" }, TextCase { Type::inputVolume, 0.352f, "-6.0dB" }, TextCase { Type::outputVolume, 0.353f, "-6.0dB" }, TextCase { Type::inputVolume, 0.005f, "-80.0dB" }, TextCase { Type::inputVolume, 0.001f, "-inf dB" }, TextCase { Type::outputVolume, 0.0f, "-inf dB" }));

// The switch flips at exactly 0.5; 0.4999 still belongs to the lower state.
INSTANTIATE_TEST_SUITE_P (Switches, ParameterText, ::testing::Values (TextCase { Type::decay, 0.0f, "short" }, TextCase { Type::decay, 0.4999f, "short" }, TextCase { Type::decay, 0.5f, "long" }, TextCase { Type::noiseEnvelope, 0.49f, "off" }, TextCase { Type::noiseEnvelope, 0.5f, "on" }, TextCase { Type::bypass, 0.0f, "off" }, TextCase { Type::bypass, 1.0f, "on" }));

TEST (ParameterTextOutsideTheRange, IsTheTextOfTheNearestEnd)
{
    NimbravoxAudioProcessor processor;
    EXPECT_EQ (processor.reverbMixParam->getText (7.0f, 10), "100%");
    EXPECT_EQ (processor.reverbMixParam->getText (-3.0f, 10), "0%");
    // Not-a-number has no nearest end, and the text expected for it is that of the lowest value.
    EXPECT_EQ (processor.inputVolumeParam->getText (std::nanf (""), 10), "-inf dB");
}

TEST (ParameterOfUnknownType, DoesNothingAndShowsNA)
{
    NimbravoxAudioProcessor processor;
    const auto before = processor.inputGain.getTarget();
    // Type 9 is one past the last known type. The parameter is declared after the processor it was
    // given, so it is destroyed first.
    FloatParameter stray (processor, 9, "Stray", 0.3f);
    stray.setValue (1.0f);
    EXPECT_EQ (stray.getText (0.5f, 10), "NA");
    // The value is stored but must not leak into a target; the input gain stands in for them here.
    EXPECT_EQ (processor.inputGain.getTarget(), before);
    EXPECT_EQ (stray.getValue(), 1.0f);
}

//==============================================================================
struct MappingCase
{
    int type;
    float value;
    float target;
};

/** What a parameter of this type drives in the processor, as a number. */
float mappedTargetOf (NimbravoxAudioProcessor& processor, int type)
{
    // The noise envelope has no case and ends in the default's NaN, because it drives no target.
    // NaN compares unequal to everything, so this type can't be used in a MappingCase.
    switch (type)
    {
        case Type::bass: return processor.bassLevel.getTarget();
        case Type::treble: return processor.trebleLevel.getTarget();
        case Type::reverbMix: return processor.mixLevel.getTarget();
        case Type::decay: return (float) processor.selectedImpulse.load();
        case Type::noise: return processor.noiseLevel.getTarget();
        case Type::inputVolume: return processor.inputGain.getTarget();
        case Type::outputVolume: return processor.outputGain.getTarget();
        case Type::bypass: return processor.bypassed.load() ? 1.0f : 0.0f;
        default: return std::nanf ("");
    }
}

class ParameterMapping : public ParameterTest, public ::testing::WithParamInterface<MappingCase>
{
protected:
    float mappedTarget (int type) { return mappedTargetOf (processor, type); }
};

TEST_P (ParameterMapping, SetsTheProcessorsTarget)
{
    const auto [type, value, target] = GetParam();
    parameter (type).setValue (value);
    // The stored value stays the host's 0..1 number; only the target goes through the mapping.
    EXPECT_EQ (parameter (type).getValue(), value);
    EXPECT_FLOAT_EQ (mappedTarget (type), target) << "type " << type << " value " << value;
}

// Tone values are squared, so 0.3 gives 0.09; the mix passes unchanged; noise is cubed and scaled,
// so 0.1 gives 0.85 * 0.001 = 0.00085.
INSTANTIATE_TEST_SUITE_P (Levels, ParameterMapping, ::testing::Values (MappingCase { Type::bass, 0.5f, 0.25f }, MappingCase { Type::bass, 1.0f, 1.0f }, MappingCase { Type::treble, 0.3f, 0.09f }, MappingCase { Type::reverbMix, 0.7f, 0.7f }, MappingCase { Type::noise, 0.1f, (float) (0.85 * (double) (0.1f * 0.1f * 0.1f)) }, MappingCase { Type::noise, 1.0f, 0.85f }));

// Below the middle the gain is (2 * value) squared, so 0.25 gives 0.25. Above it the gain is 1 + 6
// * (value - 0.5), so 0.75 gives 2.5.
INSTANTIATE_TEST_SUITE_P (Volumes, ParameterMapping, ::testing::Values (MappingCase { Type::inputVolume, 0.0f, 0.0f }, MappingCase { Type::inputVolume, 0.25f, 0.25f }, MappingCase { Type::inputVolume, 0.5f, 1.0f }, MappingCase { Type::outputVolume, 0.75f, 2.5f }, MappingCase { Type::outputVolume, 1.0f, 4.0f }));

INSTANTIATE_TEST_SUITE_P (Switches, ParameterMapping, ::testing::Values (MappingCase { Type::decay, 0.0f, 0.0f }, MappingCase { Type::decay, 0.4999f, 0.0f }, MappingCase { Type::decay, 0.5f, 1.0f }, MappingCase { Type::bypass, 0.4999f, 0.0f }, MappingCase { Type::bypass, 0.5f, 1.0f }, MappingCase { Type::bypass, 1.0f, 1.0f }));

// Whatever a host or a file sends: no number keeps the value, any other lands in 0..1 first.
struct HostileValueCase
{
    float value;
    // Empty when the value must be ignored and the earlier one kept.
    std::optional<float> stored;
};

class HostileParameterValue : public ParameterTest, public ::testing::WithParamInterface<HostileValueCase>
{
};

TEST_P (HostileParameterValue, IsIgnoredOrClampedBeforeTheMapping)
{
    const auto [value, stored] = GetParam();

    // The noise envelope is left out because mappedTargetOf gives NaN for it, which would fail the
    // isfinite check.
    for (int type : { (int) Type::bass, (int) Type::treble, (int) Type::reverbMix, (int) Type::noise,
                      (int) Type::inputVolume, (int) Type::outputVolume, (int) Type::decay, (int) Type::bypass })
    {
        // A starting value away from both ends tells an ignored value (0.3) from a clamped one (0
        // or 1).
        parameter (type).setValue (0.3f);
        parameter (type).setValue (value);
        const float expected = stored.value_or (0.3f);
        EXPECT_EQ (parameter (type).getValue(), expected) << "type " << type << " value " << value;

        // The mapping is that of the value stored: setting that value again changes no target.
        const auto target = mappedTargetOf (processor, type);
        EXPECT_TRUE (std::isfinite (target)) << "type " << type << " value " << value;
        // Had the target been computed from the raw value, for example 1.5 instead of the stored
        // 1.0, this second call would move it.
        parameter (type).setValue (expected);
        EXPECT_EQ (mappedTargetOf (processor, type), target) << "type " << type << " value " << value;
    }
}

// NaN and both infinities are ignored, whereas finite numbers are clamped however large they are:
// 1e38 becomes 1.
INSTANTIATE_TEST_SUITE_P (Values, HostileParameterValue, ::testing::Values (HostileValueCase { std::nanf (""), std::nullopt }, HostileValueCase { std::numeric_limits<float>::infinity(), std::nullopt }, HostileValueCase { -std::numeric_limits<float>::infinity(), std::nullopt }, HostileValueCase { 1e38f, 1.0f }, HostileValueCase { -1e38f, 0.0f }, HostileValueCase { 1.5f, 1.0f }, HostileValueCase { -0.25f, 0.0f }, HostileValueCase { 0.7f, 0.7f }, HostileValueCase { 1.0f, 1.0f }, HostileValueCase { 0.0f, 0.0f }));

TEST_F (ParameterTest, DefaultsAreMappedFromTheStart)
{
    // No setValue has run here, so construction alone must have mapped the defaults: 0.5 squared
    // is 0.25 for the tone, and the decay's 1.0 selects impulse 1.
    EXPECT_FLOAT_EQ (processor.bassLevel.getTarget(), 0.25f);
    EXPECT_FLOAT_EQ (processor.trebleLevel.getTarget(), 0.25f);
    EXPECT_FLOAT_EQ (processor.mixLevel.getTarget(), 0.5f);
    EXPECT_EQ (processor.selectedImpulse.load(), 1);
    EXPECT_FLOAT_EQ (processor.noiseLevel.getTarget(), 0.00085f);
    EXPECT_FLOAT_EQ (processor.inputGain.getTarget(), 1.0f);
    EXPECT_FLOAT_EQ (processor.outputGain.getTarget(), 1.0f);
    EXPECT_FALSE (processor.bypassed.load());
}

TEST_F (ParameterTest, NoiseEnvelopeOnlyStoresItsValue)
{
    const float targets[] = { processor.noiseLevel.getTarget(), processor.mixLevel.getTarget() };
    processor.noiseEnvelopeParam->setValue (0.8f);
    EXPECT_EQ (processor.noiseEnvelopeParam->getValue(), 0.8f);
    EXPECT_EQ (processor.noiseLevel.getTarget(), targets[0]);
    EXPECT_EQ (processor.mixLevel.getTarget(), targets[1]);
}

TEST_F (ParameterTest, SettingTheSameValueTwiceLeavesARunningRampAlone)
{
    processor.prepareToPlay (44100.0, 512);
    processor.reverbMixParam->setValue (1.0f);
    // The first next() after the change gets the ramp going, so its countdown can be read.
    processor.mixLevel.next();
    const auto countdown = processor.mixLevel.getRamp().countdown;
    // Without a ramp in progress the comparison below would prove nothing.
    ASSERT_GT (countdown, 0);

    processor.reverbMixParam->setValue (1.0f);
    processor.mixLevel.next();
    // One more step must lower the countdown by exactly one. A restarted ramp would count from the
    // top again.
    EXPECT_EQ (processor.mixLevel.getRamp().countdown, countdown - 1);
}

//==============================================================================
// Hosts that let the user type a value hand the text to getValueForText.
struct ParseCase
{
    int type;
    const char* text;
    float value;
};

class ParameterFromText : public ParameterTest, public ::testing::WithParamInterface<ParseCase>
{
};

TEST_P (ParameterFromText, ReadsItsOwnTexts)
{
    const auto [type, text, value] = GetParam();
    // The tolerance covers the float arithmetic of inverting the mapping.
    EXPECT_NEAR (parameter (type).getValueForText (text), value, 1.0e-5f) << "type " << type << " \"" << text << "\"";
}

// Inverts the display formula: 2.5 gives (2.5 + 10) / 20 = 0.625. Numbers beyond the scale land on
// its ends, so +25 gives 1.
INSTANTIATE_TEST_SUITE_P (Tone, ParameterFromText, ::testing::Values (ParseCase { Type::bass, "+5.0", 0.75f }, ParseCase { Type::bass, "-10.0", 0.0f }, ParseCase { Type::treble, "0.0", 0.5f }, ParseCase { Type::treble, " 2.5 ", 0.625f }, ParseCase { Type::bass, "-0.0", 0.5f }, ParseCase { Type::bass, "+25", 1.0f }, ParseCase { Type::bass, "-11", 0.0f }));

// The percent sign is optional and may follow a space.
INSTANTIATE_TEST_SUITE_P (Percent, ParameterFromText, ::testing::Values (ParseCase { Type::reverbMix, "50%", 0.5f }, ParseCase { Type::reverbMix, "7 %", 0.07f }, ParseCase { Type::noise, "100", 1.0f }, ParseCase { Type::noise, "250%", 1.0f }, ParseCase { Type::noise, "0%", 0.0f }));

// Inverts the two gain curves. -12 dB is a gain of 0.2512, and half its square root is 0.250594; 6
// dB is 1.9953, and 0.5 + 0.9953 / 6 is 0.665877. The unit may be missing or in another case.
INSTANTIATE_TEST_SUITE_P (Decibels, ParameterFromText, ::testing::Values (ParseCase { Type::inputVolume, "0.0dB", 0.5f }, ParseCase { Type::inputVolume, "-inf dB", 0.0f }, ParseCase { Type::outputVolume, "-inf", 0.0f }, ParseCase { Type::outputVolume, "-120 dB", 0.0f }, ParseCase { Type::inputVolume, "+12.0dB", 0.996845f }, ParseCase { Type::inputVolume, "+30dB", 1.0f }, ParseCase { Type::outputVolume, "-12.0db", 0.250594f }, ParseCase { Type::outputVolume, "6", 0.665877f }));

// Case and surrounding spaces don't matter.
INSTANTIATE_TEST_SUITE_P (Switches, ParameterFromText, ::testing::Values (ParseCase { Type::decay, "short", 0.0f }, ParseCase { Type::decay, "Long", 1.0f }, ParseCase { Type::noiseEnvelope, "on", 1.0f }, ParseCase { Type::bypass, "OFF", 0.0f }, ParseCase { Type::bypass, " on ", 1.0f }));

TEST_F (ParameterTest, TextItCannotReadKeepsTheCurrentValue)
{
    struct Case
    {
        int type;
        const char* text;
    };
    // Covers words, the empty string, a space inside a number, a positive infinity, an exponent, a
    // digit for a switch, a doubled sign and a point without digits.
    const Case cases[] = { { Type::bass, "loud" }, { Type::bass, "" }, { Type::reverbMix, "half" }, { Type::reverbMix, "5 0%" }, { Type::decay, "medium" }, { Type::inputVolume, "dB" }, { Type::inputVolume, "+inf dB" }, { Type::outputVolume, "1e3" }, { Type::bypass, "1" }, { Type::noise, "--5%" }, { Type::treble, "." } };

    for (const auto& [type, text] : cases)
    {
        // 0.3 is no parameter's default, so a fall back to the default would show up as a failure.
        parameter (type).setValue (0.3f);
        EXPECT_EQ (parameter (type).getValueForText (text), 0.3f) << "type " << type << " \"" << text << "\"";
    }
}

TEST_F (ParameterTest, EveryDisplayedTextReadsBackToTheSameText)
{
    for (int type = 0; type < 9; ++type)
    {
        auto& p = parameter (type);

        // The 1001 positions match the 1000 steps the parameters report.
        for (int step = 0; step <= 1000; ++step)
        {
            const auto text = p.getText ((float) step / 1000.0f, 100);
            // A typed "-0.0" or "+0.0" means zero.
            const auto expected = text.startsWith ("-0.0") || text == "+0.0" ? text.substring (1) : text;
            // Only the text must survive the round trip. The value may shift, because the text is
            // rounded: 0.501 on the bass shows +0.0, which reads back as 0.5 and then shows 0.0.
            EXPECT_EQ (p.getText (p.getValueForText (text), 100), expected) << p.getName (100) << " step " << step;
        }
    }
}

TEST_F (ParameterTest, VolumeGainIsContinuousAndUnityAtTheMiddle)
{
    EXPECT_EQ (FloatParameter::volumeGain (0.0f), 0.0f);
    EXPECT_EQ (FloatParameter::volumeGain (0.5f), 1.0f);
    EXPECT_EQ (FloatParameter::volumeGain (1.0f), 4.0f);
    // Just below the middle the gain is about 1 - 4e-6 and just above it 1 + 6e-6, so the two
    // curves meet well within the tolerance.
    EXPECT_NEAR (FloatParameter::volumeGain (0.5f - 1.0e-6f), FloatParameter::volumeGain (0.5f + 1.0e-6f), 1.0e-4f);
}
} // namespace
