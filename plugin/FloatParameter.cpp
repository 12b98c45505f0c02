#include "plugin/FloatParameter.h"

#include "plugin/NimbravoxAudioProcessor.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace
{
/** One decimal as the texts need it: |x|·10 + 0.5 truncated, and a minus sign for every negative x,
    even when all digits are zero ("-0.0"). */
juce::String withOneDecimal (double x)
{
    const auto tenths = (juce::int64) (std::abs (x) * 10.0 + 0.5);
    return juce::String (x < 0.0 ? "-" : "") + juce::String (tenths / 10) + "." + juce::String (tenths % 10);
}

juce::String toneText (float v)
{
    const float tone = (2.0f * v - 1.0f) * 10.0f;
    const auto text = withOneDecimal (tone);
    return tone > 0.0f ? "+" + text : text;
}

juce::String percentText (float v)
{
    return juce::String ((int) (v * 100.0f)) + "%";
}

constexpr float silenceDecibels = -100.0f;

juce::String decibelText (float v)
{
    const float gain = FloatParameter::volumeGain (v);
    float decibels = gain > 0.0f ? 20.0f * (float) std::log10 ((double) gain) : silenceDecibels;

    if (! (decibels > silenceDecibels))
        decibels = silenceDecibels;

    auto text = withOneDecimal (decibels);

    if ((float) text.getDoubleValue() > 0.0f)
        return "+" + text + "dB";

    if (text.contains ("-100"))
        text = "-inf ";

    // The volume texts never read -6.1 dB: the two steps that round to it lie next to half gain and
    // show -6.0 with it, so the half-gain mark has one text.
    if (text.equalsIgnoreCase ("-6.1"))
        text = "-6.0";

    return text + "dB";
}

juce::String switchText (float v, const char* belowHalf, const char* fromHalf)
{
    return v < 0.5f ? belowHalf : fromHalf;
}

//==============================================================================
/** A plain decimal number: optional sign, digits, optional point and digits. Nothing else. */
std::optional<double> readNumber (const juce::String& text)
{
    auto t = text.trim();
    auto p = t.getCharPointer();

    if (*p == '+' || *p == '-')
        ++p;

    int digits = 0;

    while (juce::CharacterFunctions::isDigit (*p))
    {
        ++p;
        ++digits;
    }

    if (*p == '.')
    {
        ++p;

        while (juce::CharacterFunctions::isDigit (*p))
        {
            ++p;
            ++digits;
        }
    }

    if (digits == 0 || ! p.isEmpty())
        return std::nullopt;

    return t.getDoubleValue();
}

juce::String withoutSuffix (const juce::String& text, const char* suffix)
{
    const auto t = text.trim();
    return t.endsWithIgnoreCase (suffix) ? t.dropLastCharacters ((int) std::strlen (suffix)) : t;
}

/** The smallest value whose (truncated) percentage is the one typed: n / 100 alone can land just
    below it in float, and "53%" would come back as 52%. */
float valueForPercent (double percent)
{
    if (! (percent > 0.0))
        return 0.0f;

    if (percent >= 100.0)
        return 1.0f;

    float v = (float) (percent / 100.0);
    const int wanted = (int) percent;

    while ((int) (v * 100.0f) < wanted)
        v = std::nextafter (v, 1.0f);

    return v;
}

std::optional<float> readChoice (const juce::String& text, const char* zero, const char* one)
{
    const auto t = text.trim();

    if (t.equalsIgnoreCase (zero))
        return 0.0f;

    if (t.equalsIgnoreCase (one))
        return 1.0f;

    return std::nullopt;
}

/** Inverse of volumeGain through the decibels: x² = g up to unity, 1 + 6 (v - 0.5) above. */
std::optional<float> readDecibels (const juce::String& text)
{
    const auto number = withoutSuffix (text, "dB").trim();

    if (number.equalsIgnoreCase ("-inf"))
        return 0.0f;

    const auto decibels = readNumber (number);

    if (! decibels)
        return std::nullopt;

    if (*decibels <= (double) silenceDecibels)
        return 0.0f;

    const double gain = std::pow (10.0, *decibels / 20.0);
    return (float) (gain <= 1.0 ? std::sqrt (gain) * 0.5 : 0.5 + (gain - 1.0) / 6.0);
}
} // namespace

//==============================================================================
FloatParameter::FloatParameter (NimbravoxAudioProcessor& ownerToDrive, int parameterType,
                                const juce::String& parameterName, float defaultNormalisedValue)
    : defaultValue (defaultNormalisedValue),
      value (defaultNormalisedValue),
      type (parameterType),
      name (parameterName),
      owner (ownerToDrive)
{
    setValue (defaultNormalisedValue);
}

float FloatParameter::getValue() const
{
    return value.load();
}

void FloatParameter::setValue (float newValue)
{
    // Hosts, chunks and files can bring anything: a value that is no number changes nothing, and
    // the mappings below only ever see 0..1, so no ramp or filter state can run off to inf or NaN.
    if (! std::isfinite (newValue))
        return;

    newValue = juce::jlimit (0.0f, 1.0f, newValue);
    value.store (newValue);

    switch (type)
    {
        case bass: owner.bassLevel.setTarget (newValue * newValue); break;
        case treble: owner.trebleLevel.setTarget (newValue * newValue); break;
        case reverbMix: owner.mixLevel.setTarget (newValue); break;
        case decay: owner.selectedImpulse.store (newValue < 0.5f ? 0 : 1); break;
        case noise: owner.noiseLevel.setTarget ((float) (0.85 * (double) (newValue * newValue * newValue))); break;
        case noiseEnvelope: break; // the noise stage reads getValue() itself
        case inputVolume: owner.inputGain.setTarget (volumeGain (newValue)); break;
        case outputVolume: owner.outputGain.setTarget (volumeGain (newValue)); break;
        case bypass: owner.bypassed.store (newValue >= 0.5f); break;
        default: break;
    }
}

float FloatParameter::getDefaultValue() const
{
    return defaultValue;
}

juce::String FloatParameter::getName (int) const
{
    return name;
}

juce::String FloatParameter::getLabel() const
{
    return {};
}

int FloatParameter::getNumSteps() const
{
    return 1000;
}

juce::String FloatParameter::getText (float v, int) const
{
    // Hosts may ask for any number; keep the integer conversions below defined.
    v = v >= 0.0f ? juce::jmin (v, 1.0f) : 0.0f;

    switch (type)
    {
        case bass:
        case treble: return toneText (v);
        case reverbMix:
        case noise: return percentText (v);
        case decay: return switchText (v, "short", "long");
        case noiseEnvelope:
        case bypass: return switchText (v, "off", "on");
        case inputVolume:
        case outputVolume: return decibelText (v);
        default: return "NA";
    }
}

float FloatParameter::getValueForText (const juce::String& text) const
{
    std::optional<float> parsed;

    switch (type)
    {
        case bass:
        case treble:
            if (const auto tone = readNumber (text))
                parsed = (float) ((*tone / 10.0 + 1.0) * 0.5);
            break;

        case reverbMix:
        case noise:
            if (const auto percent = readNumber (withoutSuffix (text, "%")))
                parsed = valueForPercent (*percent);
            break;

        case decay: parsed = readChoice (text, "short", "long"); break;
        case noiseEnvelope:
        case bypass: parsed = readChoice (text, "off", "on"); break;
        case inputVolume:
        case outputVolume: parsed = readDecibels (text); break;
        default: break;
    }

    return parsed ? juce::jlimit (0.0f, 1.0f, *parsed) : getValue();
}

float FloatParameter::volumeGain (float v) noexcept
{
    if (v <= 0.5f)
    {
        const float x = 2.0f * v;
        return x * x;
    }

    return 1.0f + (v - 0.5f) * 6.0f;
}
