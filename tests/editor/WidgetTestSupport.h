#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A parameter with a recognisable text ("37%"), standing in for the plug-in's parameters. */
class PercentParameter : public juce::AudioProcessorParameter
{
public:
    explicit PercentParameter (float defaultValueToUse) : defaultValue (defaultValueToUse), value (defaultValueToUse) {}

    float getValue() const override { return value; }
    void setValue (float newValue) override { value = newValue; }
    float getDefaultValue() const override { return defaultValue; }
    juce::String getName (int) const override { return "Percent"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
    juce::String getText (float v, int maximumLength) const override
    {
        lastTextLength = maximumLength;
        return juce::String ((int) (v * 100.0f)) + "%";
    }

    mutable int lastTextLength = 0;

private:
    float defaultValue, value;
};

/** The items of a menu in one line: "[Randomizer] 4:Lock Random* | --- | 6:Lock All | 7:Unlock All" (* = icon). */
inline juce::String describeMenu (const juce::PopupMenu& menu)
{
    juce::StringArray parts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            parts.add ("---");
        else if (item.isSectionHeader)
            parts.add ("[" + item.text + "]");
        else
            parts.add (juce::String (item.itemID) + ":" + item.text + (item.image != nullptr ? "*" : "")
                       + (item.isEnabled ? "" : "(disabled)") + (item.isTicked ? "(ticked)" : ""));
    }
    return parts.joinIntoString (" | ");
}

/** Collects the action messages a widget posts. */
struct ActionRecorder : public juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.push_back (message); }
    std::vector<juce::String> messages;
};

/** A film strip whose frame i is filled with the colour (i, 255 - i, 7): paint's frame choice reads back. */
inline juce::Image numberedStrip (int width, int frameHeight, int frames)
{
    juce::Image strip (juce::Image::RGB, width, frameHeight * frames, true);
    for (int i = 0; i < frames; ++i)
        strip.clear ({ 0, i * frameHeight, width, frameHeight }, juce::Colour ((juce::uint8) i, (juce::uint8) (255 - i), 7));
    return strip;
}
