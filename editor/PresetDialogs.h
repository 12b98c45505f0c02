#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The OK/Cancel boxes of the preset flows (overwrite, delete, save problem).

    Plug-ins may not run modal loops, so a box returns at once and the flow goes on in the callback,
    which gets true for OK. The editor uses NativePresetDialogs; tests put their own answers in.
    Message thread only.
*/
class PresetDialogs
{
public:
    struct Box
    {
        juce::MessageBoxIconType icon;
        juce::String title, message;
    };

    virtual ~PresetDialogs() = default;

    /** Shows the box; answered is called at most once, later, on the message thread. */
    virtual void askOkCancel (const Box& box, std::function<void (bool ok)> answered) = 0;
};

/** The framework's message boxes with the buttons "OK" and "Cancel" (Return and Escape answer them). */
class NativePresetDialogs final : public PresetDialogs
{
public:
    void askOkCancel (const Box& box, std::function<void (bool ok)> answered) override;
};
