// main() of every test program: a private HOME before the first JUCE call, then JUCE's GUI globals.
#include "support/PrivateHome.h"
#include "support/XDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    const nimbravox::test::PrivateHome home ("test");

    // Before JUCE opens the display: a bare Xvfb lacks the window-manager atoms JUCE's windows need.
    XDisplay::internWindowManagerAtoms();

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceGlobals;
    return RUN_ALL_TESTS();
}
