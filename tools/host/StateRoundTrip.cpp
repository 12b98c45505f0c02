/*
 * Checks that a plug-in's saved state survives the trip from one instance to another. The source's
 * settings are edited as XML and given back, its parameters are set, and its chunk is then saved,
 * inspected and loaded into the target. Values are compared at each station: source, chunk text
 * and target. The chunk helpers are a matching pair, one packing XML text into the binary envelope
 * and the other unpacking it, so they must change together.
 */
#include "StateRoundTrip.h"

#include "Vst2Interface.h"

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // the envelope of the plug-in's host state
constexpr int stateHeaderSize = 8; // magic, text length; a zero byte follows the text
constexpr int numLocks = 8;
// Contains characters that XML has to escape, so comparing the name afterwards also tests the
// escaping.
const juce::String roundTripPresetName = "Host round trip & <back>";

// The byte count goes in value and the data in ptr; index 0 asks for the whole bank and not a
// single program.
void giveChunk (juce::AudioPluginInstance& instance, const juce::MemoryBlock& chunk)
{
    juce::VSTPluginFormat::dispatcher (&instance, Vst2::effSetChunk, 0, (juce::pointer_sized_int) chunk.getSize(),
                                       const_cast<void*> (chunk.getData()), 0.0f);
}

// Null covers both a bad envelope and text that does not parse as XML.
std::unique_ptr<juce::XmlElement> settingsIn (const juce::MemoryBlock& chunk)
{
    const auto text = settingsTextIn (chunk);
    return text.isEmpty() ? nullptr : juce::parseXML (text);
}

// Packs settings in the layout settingsTextIn expects. The stored length leaves out the final zero
// byte, so 100 bytes of text make a chunk of 4 + 4 + 100 + 1 = 109 bytes.
juce::MemoryBlock chunkFor (const juce::XmlElement& settings)
{
    const auto text = settings.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    juce::MemoryOutputStream out;
    out.writeInt ((int) stateMagic);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String lockName (int index)
{
    return "lock" + juce::String (index);
}

// Gives an uneven pattern in which locks 1, 4 and 7 are off and the others on, so swapped
// neighbours such as 0 and 1 show up.
bool lockWanted (int index)
{
    return index % 3 != 1;
}

// Gives each parameter its own value, 0.05, 0.15, 0.25 and so on, so mixed-up parameters are
// noticed. Indices 0 to 9 stay within 0..1.
float parameterValueWanted (int index)
{
    return 0.05f + 0.1f * (float) index;
}
} // namespace

juce::MemoryBlock getPluginChunk (juce::AudioPluginInstance& instance)
{
    void* data = nullptr;
    const auto size = juce::VSTPluginFormat::dispatcher (&instance, Vst2::effGetChunk, 0, 0, &data, 0.0f);

    if (data == nullptr || size <= 0)
        return {};

    // The block copies the bytes, because the memory behind data belongs to the plug-in.
    return { data, (size_t) size };
}

juce::String settingsTextIn (const juce::MemoryBlock& chunk)
{
    // The size is tested first, so the header is read only when all eight bytes of it are there.
    if (chunk.getSize() <= (size_t) stateHeaderSize || juce::ByteOrder::littleEndianInt (chunk.getData()) != stateMagic)
        return {};

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (chunk.getData(), 4));

    // The size must match exactly, header and closing zero included; a cut-off or padded chunk
    // yields an empty string.
    if (length + stateHeaderSize + 1 != chunk.getSize())
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + stateHeaderSize, (int) length);
}

StateRoundTripResult runStateRoundTrip (juce::AudioPluginInstance& source, juce::AudioPluginInstance& target)
{
    StateRoundTripResult result;
    bool allHeld = true;
    const auto line = [&result] (const juce::String& key, const juce::String& value)
    { result.report << key << ": " << value << "\n"; };
    // Records a failure without stopping, so one run reports as many faults as it can reach.
    const auto check = [&] (const juce::String& what, bool held)
    {
        line ("check " + what, held ? "ok" : "FAILED");
        allHeld = allHeld && held;
    };

    // Options and locks: only a chunk reaches them.
    auto settings = settingsIn (getPluginChunk (source));
    check ("source chunk is a settings document", settings != nullptr);

    if (settings == nullptr)
        return result;

    settings->setAttribute ("Preset", roundTripPresetName);
    settings->setAttribute ("Limiter", "1");
    settings->setAttribute ("Mono", "1");
    settings->setAttribute ("HQ", "0");

    for (int k = 0; k < numLocks; ++k)
        settings->setAttribute (lockName (k), lockWanted (k) ? "1" : "0");

    // Loaded before the parameters are set, since the document holds parameter values too and
    // would replace them.
    giveChunk (source, chunkFor (*settings));

    const auto& sourceParameters = source.getParameters();
    const auto& targetParameters = target.getParameters();
    check ("both instances have the same parameter count", sourceParameters.size() == targetParameters.size());

    for (int i = 0; i < sourceParameters.size(); ++i)
        sourceParameters[i]->setValue (parameterValueWanted (i));

    const auto sourceChunk = getPluginChunk (source);
    line ("chunk bytes", juce::String ((int) sourceChunk.getSize()));
    const auto stored = settingsIn (sourceChunk);
    check ("chunk envelope and text", stored != nullptr);

    // The loops below read stored and index both parameter lists with the same i, so neither may
    // be missing or shorter.
    if (stored == nullptr || sourceParameters.size() != targetParameters.size())
        return result;

    check ("preset name in the chunk", stored->getStringAttribute ("Preset") == roundTripPresetName);

    for (const auto* option : { "Limiter", "Mono" })
        check (juce::String (option) + " in the chunk", stored->getStringAttribute (option) == "1");

    check ("HQ in the chunk", stored->getStringAttribute ("HQ") == "0");

    for (int k = 0; k < numLocks; ++k)
        check (lockName (k) + " in the chunk", stored->getStringAttribute (lockName (k)) == (lockWanted (k) ? "1" : "0"));

    giveChunk (target, sourceChunk);

    for (int i = 0; i < sourceParameters.size(); ++i)
    {
        const auto wanted = parameterValueWanted (i);
        const auto fromSource = sourceParameters[i]->getValue();
        // Parameters are looked up by position: attribute i of the document has to be parameter i,
        // ahead of options and locks.
        const auto inChunk = (float) stored->getAttributeValue (i).getDoubleValue();
        const auto fromTarget = targetParameters[i]->getValue();

        line ("parameter " + juce::String (i),
              stored->getAttributeName (i) + " set " + juce::String (wanted) + " source " + juce::String (fromSource)
                  + " chunk " + juce::String (inChunk) + " target " + juce::String (fromTarget));
        // The comparison is exact, so the chunk's decimal text must carry enough digits to give
        // back the very same float.
        check ("parameter " + juce::String (i) + " round trip", fromSource == wanted && inChunk == wanted && fromTarget == wanted);
    }

    // Saving the target again and comparing all bytes also covers the settings that were not
    // checked one by one, such as the target's options and locks.
    check ("target chunk equals source chunk", getPluginChunk (target) == sourceChunk);
    // Set only here, so a run that returned early does not reach it.
    result.passed = allHeld;
    line ("result", allHeld ? "passed" : "FAILED");
    return result;
}
