// main() of every test program: a private HOME before the first JUCE call, then JUCE's GUI globals.
#include "support/XDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    // The preset folder lives under the user's Documents folder: never touch the real one.
    char homeTemplate[] = "/tmp/nimbravox-test-home-XXXXXX";
    if (const char* home = ::mkdtemp (homeTemplate))
    {
        ::setenv ("HOME", home, 1);
        ::unsetenv ("XDG_DOCUMENTS_DIR");
        ::unsetenv ("XDG_DATA_HOME");
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    // Before JUCE opens the display: a bare Xvfb lacks the window-manager atoms JUCE's windows need.
    XDisplay::internWindowManagerAtoms();

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceGlobals;
    const int result = RUN_ALL_TESTS();
    juce::File (std::string (homeTemplate)).deleteRecursively();
    return result;
}
