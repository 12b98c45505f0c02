// Host state and preset files: one settings element, the host's copy wrapped in the binary envelope.
#include "plugin/NimbravoxAudioProcessor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
    constexpr juce::uint32 binaryStateMagic = 0x21324356;   // "VC2!", the framework's XML envelope
    constexpr int binaryStateHeaderSize = 8;                // magic, then the text length
    constexpr int binaryStateOverhead = binaryStateHeaderSize + 1;  // and a zero byte after the text

    enum class SettingsDocument
    {
        hostState,  // also carries the preset name and the randomizer locks
        presetFile
    };

    juce::String settingsTag (const juce::AudioProcessor& processor)
    {
        return processor.getName().removeCharacters (" ") + "_SETTINGS";
    }

    juce::String attributeNameOf (const juce::AudioProcessorParameter& parameter)
    {
        return parameter.getName (std::numeric_limits<int>::max()).removeCharacters (" ");
    }

    juce::String lockAttributeName (int index)
    {
        return "lock" + juce::String (index);
    }

    // Stored files keep one number format whatever the framework version: general notation with up to
    // 20 significant digits and no trailing zeros ("0.5", "1", "0", and every digit of a float's value).
    juce::String numberText (double value)
    {
        // Negative zero too is "0": the framework reads "-0" back as plain zero, so a state would not
        // read back to the same text.
        if (value == 0.0)
            return "0";

        char text[48];
        const auto written = std::to_chars (text, text + sizeof (text), value, std::chars_format::general, 20);
        return juce::String (text, (size_t) (written.ptr - text));
    }

    juce::String flagText (bool flag)
    {
        return juce::String (flag ? 1 : 0);
    }

    // Text that is not valid UTF-8 does not parse. The framework's decoder would look past the end of the
    // block for the rest of a cut-off sequence and build strings on which its parser runs past their end.
    // The parser stops at a zero byte, so what follows one is never read, and not checked either.
    juce::String utf8Text (const char* bytes, size_t numBytes)
    {
        const auto length = (int) (std::find (bytes, bytes + numBytes, 0) - bytes);

        if (! juce::CharPointer_UTF8::isValidString (bytes, length))
            return {};

        return juce::String::fromUTF8 (bytes, length);
    }

    // As the framework reads an XML file: UTF-16 with its byte-order mark, otherwise UTF-8.
    juce::String fileText (const juce::MemoryBlock& contents)
    {
        const auto* bytes = static_cast<const char*> (contents.getData());
        const auto size = contents.getSize();

        if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                           || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
            return juce::String::createStringFromData (bytes, (int) size);

        if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
            return utf8Text (bytes + 3, size - 3);

        return utf8Text (bytes, size);
    }

    // Only the outer element is parsed: the settings are all attributes, and the parser spends one
    // stack frame per nesting level on content, which a hostile document could nest until the stack ends.
    // A document that declares a document type is not read: settings documents have none, and the
    // framework's expansion of the entities declared in one can loop forever on a malformed declaration.
    std::unique_ptr<juce::XmlElement> parseSettingsElement (const juce::String& text)
    {
        if (text.contains ("<!DOCTYPE"))
            return {};

        // The parser steps over the character that ends a hexadecimal character reference, and so over
        // the end of the text when a cut-off reference ("...&#x4") ends it: a trailing blank is what it
        // steps onto instead. Whitespace after the element changes nothing else.
        return juce::XmlDocument (text + " ").getDocumentElement (true);
    }

    // The framework's envelope, with the element alone on one line: copyXmlToBinary would put an XML
    // declaration in front of it, which the stored states of this plug-in have never had.
    void writeBinaryState (const juce::XmlElement& settings, juce::MemoryBlock& destData)
    {
        {
            juce::MemoryOutputStream out (destData, false);
            out.writeInt ((int) binaryStateMagic);
            out.writeInt (0);
            settings.writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
            out.writeByte (0);
        }

        const auto textLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (destData.getSize() - binaryStateOverhead));
        destData.copyFrom (&textLength, 4, sizeof (textLength));
    }

    // The framework's envelope checks (more than the header, the magic, a positive length), read as
    // AudioProcessor::getXmlFromBinary reads them.
    std::unique_ptr<juce::XmlElement> settingsFromBinary (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= binaryStateHeaderSize
             || juce::ByteOrder::littleEndianInt (data) != binaryStateMagic)
            return {};

        const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (textLength <= 0)
            return {};

        const auto numBytes = (size_t) juce::jmin (sizeInBytes - binaryStateHeaderSize, textLength);
        return parseSettingsElement (utf8Text (static_cast<const char*> (data) + binaryStateHeaderSize, numBytes));
    }

    std::unique_ptr<juce::XmlElement> settingsFromFile (const juce::File& file)
    {
        juce::MemoryBlock bytes;

        if (! file.existsAsFile() || ! file.loadFileAsData (bytes) || bytes.getSize() > (size_t) std::numeric_limits<int>::max())
            return {};

        return parseSettingsElement (fileText (bytes));
    }

    std::unique_ptr<juce::XmlElement> createSettingsElement (NimbravoxAudioProcessor& processor, SettingsDocument document)
    {
        auto settings = std::make_unique<juce::XmlElement> (settingsTag (processor));
        const juce::ScopedLock lock (processor.getCallbackLock());

        for (auto* parameter : processor.getParameters())
            settings->setAttribute (attributeNameOf (*parameter), numberText ((double) parameter->getValue()));

        if (document == SettingsDocument::hostState)
            settings->setAttribute ("Preset", processor.currentPresetName);

        settings->setAttribute ("Limiter", flagText (processor.limiterEnabled));
        settings->setAttribute ("Mono", flagText (processor.monoEnabled));
        settings->setAttribute ("HQ", numberText (processor.hqEnabled));

        if (document == SettingsDocument::hostState)
            for (int k = 0; k < NimbravoxAudioProcessor::numLockFlags; ++k)
                settings->setAttribute (lockAttributeName (k), flagText (processor.lockFlags[k]));

        return settings;
    }

    // The framework's decimal parser gathers the exponent in an int without a check, which ten significant
    // exponent digits overflow. The number is then far beyond a float or far below one either way.
    bool exponentOverflowsTheParser (const juce::String& numberText)
    {
        auto text = numberText.getCharPointer().findEndOfWhitespace();

        if (*text == '-' || *text == '+')
            ++text;

        const auto mantissaStart = text;

        while (text.isDigit())
            ++text;

        if (*text == '.')
            for (++text; text.isDigit(); ++text) {}

        if (text == mantissaStart || (*text != 'e' && *text != 'E'))
            return false;

        ++text;

        if (*text == '-' || *text == '+')
            ++text;

        while (*text == '0')
            ++text;

        int numDigits = 0;

        for (; text.isDigit(); ++text)
            ++numDigits;

        return numDigits >= 10;
    }

    // Text that is no number reads as 0; so do "nan", "inf" and magnitudes beyond a float, which the
    // parser accepts but which would leave every ramp and filter state of the chain at nan or inf.
    float parameterValueFrom (const juce::XmlElement& settings, const juce::String& attributeName)
    {
        const auto text = settings.getStringAttribute (attributeName);

        if (exponentOverflowsTheParser (text))
            return 0.0f;

        const auto value = text.getDoubleValue();

        if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
            return 0.0f;

        return (float) value;
    }

    // Caller holds the callback lock. A parameter is read only from its own position, never searched
    // for by name: that is how stored files have always been read.
    void applyParameterAttributes (juce::AudioProcessor& processor, const juce::XmlElement& settings)
    {
        const auto& parameters = processor.getParameters();

        for (int i = 0; i < parameters.size(); ++i)
        {
            auto* parameter = parameters[i];
            const auto attributeName = attributeNameOf (*parameter);

            if (settings.getAttributeName (i) != attributeName)
                continue;

            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameterValueFrom (settings, attributeName));
            parameter->endChangeGesture();
        }
    }

    double hqValueFrom (const juce::XmlElement& settings)
    {
        return settings.getBoolAttribute ("HQ", true) ? 1.0 : 0.0;
    }

    // Processing stays suspended for the whole scope, also when it is left early.
    struct ScopedProcessingSuspension
    {
        explicit ScopedProcessingSuspension (juce::AudioProcessor& p) : processor (p) { processor.suspendProcessing (true); }
        ~ScopedProcessingSuspension() { processor.suspendProcessing (false); }

        juce::AudioProcessor& processor;
    };
}

void NimbravoxAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto settings = createSettingsElement (*this, SettingsDocument::hostState);
    writeBinaryState (*settings, destData);
}

void NimbravoxAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto settings = settingsFromBinary (data, sizeInBytes);

    // Letter case is not compared: hosts hold states that were saved that way.
    if (settings == nullptr || ! settings->getTagName().equalsIgnoreCase (settingsTag (*this)))
        return;

    const juce::ScopedLock lock (getCallbackLock());
    applyParameterAttributes (*this, *settings);
    limiterEnabled = settings->getBoolAttribute ("Limiter", false);
    currentPresetName = settings->getStringAttribute ("Preset", "");
    monoEnabled = settings->getBoolAttribute ("Mono", false);
    hqEnabled = hqValueFrom (*settings);

    for (int k = 0; k < numLockFlags; ++k)
        lockFlags[k] = settings->getBoolAttribute (lockAttributeName (k), false);
}

bool NimbravoxAudioProcessor::loadPresetFile (const juce::String& fullPath)
{
    const ScopedProcessingSuspension suspension (*this);
    const auto settings = settingsFromFile (juce::File (fullPath));

    // Any root tag is accepted: a host state saved as a file loads as a preset.
    if (settings == nullptr)
        return false;

    const juce::ScopedLock lock (getCallbackLock());
    limiterEnabled = settings->getBoolAttribute ("Limiter", false);
    monoEnabled = settings->getBoolAttribute ("Mono", false);
    hqEnabled = hqValueFrom (*settings);
    applyParameterAttributes (*this, *settings);
    return true;
}

juce::Result NimbravoxAudioProcessor::savePresetFile (juce::File presetFile)
{
    const auto settings = createSettingsElement (*this, SettingsDocument::presetFile);

    if (const auto created = presetFile.create(); created.failed())
        return created;

    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";

    // The framework writes a temporary file next to the target and then moves it into place.
    if (! settings->writeTo (presetFile, format))
        return juce::Result::fail ("Could not write the preset file " + presetFile.getFullPathName());

    return juce::Result::ok();
}
