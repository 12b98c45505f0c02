#include "editor/PresetDialogs.h"

void NativePresetDialogs::askOkCancel (const Box& box, std::function<void (bool ok)> answered)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (box.icon)
                             .withTitle (box.title)
                             .withMessage (box.message)
                             .withButton ("OK")
                             .withButton ("Cancel");

    // With two buttons the box reports 1 for the first (OK) and 0 for the second or a dismissal.
    juce::NativeMessageBox::showAsync (options, [answered = std::move (answered)] (int result)
                                       {
        if (answered != nullptr)
            answered (result == 1); });
}
