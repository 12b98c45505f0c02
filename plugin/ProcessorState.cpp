// Host state and preset files: one settings element, the host's copy wrapped in the binary envelope.
#include "plugin/NimbravoxAudioProcessor.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
constexpr juce::uint32 binaryStateMagic = 0x21324356; // "VC2!", the framework's XML envelope
constexpr int binaryStateHeaderSize = 8; // magic, then the text length
constexpr int binaryStateOverhead = binaryStateHeaderSize + 1; // and a zero byte after the text

// Far above any real document (ours stay under 1 KiB): anything longer is refused unread, so that
// neither a host's chunk nor a file can keep the caller's thread parsing for minutes.
constexpr int largestSettingsText = 1 << 20;

enum class SettingsDocument
{
    hostState, // also carries the preset name and the randomizer locks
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
// Zero bytes may only pad the end: the parser would stop at one inside the text and read the part
// before it as if it were all.
juce::String utf8Text (const char* bytes, size_t numBytes)
{
    const auto* const end = bytes + numBytes;
    const auto* const zero = std::find (bytes, end, 0);
    const auto length = (int) (zero - bytes);

    if (std::find_if (zero, end, [] (char c)
                      { return c != 0; })
        != end)
        return {};

    if (! juce::CharPointer_UTF8::isValidString (bytes, length))
        return {};

    return juce::String::fromUTF8 (bytes, length);
}

// As the framework reads an XML file: UTF-16 with its byte-order mark, otherwise UTF-8.
juce::String fileText (const juce::MemoryBlock& contents)
{
    const auto* bytes = static_cast<const char*> (contents.getData());
    const auto size = contents.getSize();

    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes) || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
        return juce::String::createStringFromData (bytes, (int) size);

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
        return utf8Text (bytes + 3, size - 3);

    return utf8Text (bytes, size);
}

// Steps over whitespace, comments and processing instructions; false when one of them is cut off.
bool skipMarkupAroundTheElement (juce::String::CharPointerType& p)
{
    for (;;)
    {
        p = p.findEndOfWhitespace();
        const char* closing = nullptr;

        if (juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII ("<?"), 2) == 0)
            closing = "?>";
        else if (juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII ("<!--"), 4) == 0)
            closing = "-->";
        else
            return true;

        const auto found = juce::CharacterFunctions::find (p + 2, juce::CharPointer_ASCII (closing));

        if (found.isEmpty())
            return false;

        p = found + (int) std::strlen (closing);
    }
}

// The framework's reader takes a text cut anywhere inside the element's start tag (or before its end
// tag) as the element with the attributes before the cut. Only a whole element is a document here:
// a start tag closed outside any quotes, and then "/>" or the element's own end tag, with nothing but
// whitespace, comments and processing instructions after it.
bool holdsOneWholeElement (const juce::String& text)
{
    auto p = text.getCharPointer();

    if (! skipMarkupAroundTheElement (p) || *p != '<')
        return false;

    const auto nameStart = ++p;

    while (! p.isEmpty() && ! p.isWhitespace() && *p != '>' && *p != '/')
        ++p;

    const juce::String tagName (nameStart, p);

    if (tagName.isEmpty())
        return false;

    juce::juce_wchar quote = 0, previous = 0;

    for (;; ++p)
    {
        const auto c = *p;

        if (c == 0)
            return false;

        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '>')
        {
            break;
        }

        previous = c;
    }

    ++p;

    if (previous == '/')
        return skipMarkupAroundTheElement (p) && p.isEmpty();

    // Content may follow (the reader skips it): the text must then end with the end tag.
    auto rest = juce::String (p).trimEnd();

    for (;;)
    {
        if (rest.endsWith ("-->") && rest.lastIndexOf ("<!--") >= 0)
            rest = rest.substring (0, rest.lastIndexOf ("<!--")).trimEnd();
        else if (rest.endsWith ("?>") && rest.lastIndexOf ("<?") >= 0)
            rest = rest.substring (0, rest.lastIndexOf ("<?")).trimEnd();
        else
            break;
    }

    return rest.endsWithChar ('>') && rest.dropLastCharacters (1).trimEnd().endsWith ("</" + tagName);
}

// Only the outer element is parsed: the settings are all attributes, and the parser spends one
// stack frame per nesting level on content, which a hostile document could nest until the stack ends.
// A document that declares a document type is not read: settings documents have none, and the
// framework's expansion of the entities declared in one can loop forever on a malformed declaration.
std::unique_ptr<juce::XmlElement> parseSettingsElement (const juce::String& text)
{
    if (text.contains ("<!DOCTYPE") || ! holdsOneWholeElement (text))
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
    if (data == nullptr || sizeInBytes <= binaryStateHeaderSize || sizeInBytes > largestSettingsText + binaryStateOverhead
        || juce::ByteOrder::littleEndianInt (data) != binaryStateMagic)
        return {};

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (textLength <= 0)
        return {};

    const auto* const text = static_cast<const char*> (data) + binaryStateHeaderSize;
    const auto available = sizeInBytes - binaryStateHeaderSize;
    const auto numBytes = juce::jmin (available, textLength);

    // A length field shorter than its text would cut the text: the byte after it must end the text.
    if (numBytes < available && text[numBytes] != 0)
        return {};

    return parseSettingsElement (utf8Text (text, (size_t) numBytes));
}

// A preset is a regular file of at most the largest settings text (links are followed). Anything
// else is refused at once: a FIFO would block the open or the read for ever, a device such as
// /dev/zero would be read until memory ends.
std::optional<juce::MemoryBlock> presetFileBytes (const juce::File& file)
{
#if JUCE_WINDOWS
    juce::MemoryBlock bytes;

    if (! file.existsAsFile() || file.getSize() > largestSettingsText || ! file.loadFileAsData (bytes)
        || bytes.getSize() > (size_t) largestSettingsText)
        return std::nullopt;

    return bytes;
#else
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return std::nullopt;

    std::optional<juce::MemoryBlock> result;
    struct stat info
    {
    };

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= largestSettingsText)
    {
        // One byte more than its size is asked for, so that a file that grew meanwhile is noticed.
        juce::MemoryBlock bytes ((size_t) info.st_size + 1);
        size_t total = 0;
        bool failed = false;

        while (total < bytes.getSize())
        {
            const auto n = ::read (fd, static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);

            if (n == 0)
                break;

            if (n < 0)
            {
                if (errno == EINTR)
                    continue;

                failed = true;
                break;
            }

            total += (size_t) n;
        }

        if (! failed && total <= (size_t) largestSettingsText)
        {
            bytes.setSize (total);
            result = std::move (bytes);
        }
    }

    ::close (fd);
    return result;
#endif
}

std::unique_ptr<juce::XmlElement> settingsFromFile (const juce::File& file)
{
    const auto bytes = presetFileBytes (file);

    if (! bytes)
        return {};

    return parseSettingsElement (fileText (*bytes));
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
// exponent digits overflow. The number is then far beyond a float or far below one either way: the
// value it stands for is returned, the largest double of its sign or zero.
std::optional<double> valueOfOverlongExponent (const juce::String& numberText)
{
    auto text = numberText.getCharPointer().findEndOfWhitespace();
    const bool negative = *text == '-';

    if (*text == '-' || *text == '+')
        ++text;

    const auto mantissaStart = text;
    bool mantissaIsZero = true;

    for (; text.isDigit(); ++text)
        mantissaIsZero = mantissaIsZero && *text == '0';

    if (*text == '.')
        for (++text; text.isDigit(); ++text)
            mantissaIsZero = mantissaIsZero && *text == '0';

    if (text == mantissaStart || (*text != 'e' && *text != 'E'))
        return std::nullopt;

    ++text;
    const bool negativeExponent = *text == '-';

    if (*text == '-' || *text == '+')
        ++text;

    while (*text == '0')
        ++text;

    int numDigits = 0;

    for (; text.isDigit(); ++text)
        ++numDigits;

    if (numDigits < 10)
        return std::nullopt;

    if (mantissaIsZero || negativeExponent)
        return 0.0;

    return negative ? std::numeric_limits<double>::lowest() : std::numeric_limits<double>::max();
}

// Text that is no number reads as 0. "nan" and "inf" are no values at all: the parameter keeps its own.
// Any other number is taken into 0..1, where every parameter lives, before it reaches the parameter.
std::optional<float> parameterValueFrom (const juce::XmlElement& settings, const juce::String& attributeName)
{
    const auto text = settings.getStringAttribute (attributeName);
    const auto overlong = valueOfOverlongExponent (text);
    const auto value = overlong ? *overlong : text.getDoubleValue(); // never the parser on an overlong one

    if (! std::isfinite (value))
        return std::nullopt;

    return (float) juce::jlimit (0.0, 1.0, value);
}

// Caller holds the callback lock. A parameter is read only from its own position, never searched
// for by name: the writer puts the parameters first, in index order, so a file written otherwise
// (edited by hand, attributes moved) sets nothing from an attribute out of its place.
void applyParameterAttributes (juce::AudioProcessor& processor, const juce::XmlElement& settings)
{
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        const auto attributeName = attributeNameOf (*parameter);

        if (settings.getAttributeName (i) != attributeName)
            continue;

        const auto value = parameterValueFrom (settings, attributeName);

        if (! value)
            continue;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (*value);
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
