/*
 * Shows a plug-in's editor in a window and lets a caller drive it line by line, with commands on
 * stdin and answers on stdout. An audio thread keeps running blocks through the plug-in, a reader
 * thread turns input lines into callbacks, and the message thread owns the window and carries out
 * the commands. Measurements cross threads through atomics, parameter notifications through a
 * locked list. The plug-in is prepared before audio starts; at the end the window goes first, then
 * the audio thread and the listener, and only then are the resources released.
 */
#include "EditorSession.h"
#include "StateRoundTrip.h"

#include <atomic>
#include <dlfcn.h>
#include <cmath>
#include <iostream>
#include <string>

namespace
{
constexpr double sampleRate = 44100.0;

// The second field of statm counts resident pages: 1000 pages of 4096 bytes give 4000 kilobytes.
// The result is 0 when the file yields no such field.
long residentKilobytes()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", {});
    return fields.size() > 1 ? fields[1].getLargeIntValue() * (long) ::getpagesize() / 1024 : 0;
}

void atomicMax (std::atomic<float>& target, float value) noexcept
{
    // A failed exchange loads the value it found into current, so the loop compares again with the
    // newest maximum and stops once another thread has stored one at least as large.
    auto current = target.load();
    while (value > current && ! target.compare_exchange_weak (current, value))
    {
    }
}

// Xlib keeps one error handler per process, shared by the host's framework and the plug-in's
// own copy of it. When the plug-in's copy shuts down (after the scan instance, say) it puts
// Xlib's default back, which ends the process on the first harmless error, such as a query for
// a window-manager property that no window manager has made. The host keeps its own in place.
int ignoreXError (void*, void*) { return 0; }

void keepTolerantXErrorHandler()
{
    using Handler = int (*) (void*, void*);
    // RTLD_NOLOAD gives a handle only when the library is already in the process. Otherwise
    // nothing is loaded and no handler is set.
    if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (::dlsym (x11, "XSetErrorHandler")))
            setHandler (ignoreXError);
}

void reply (const juce::String& line)
{
    // endl flushes, so a caller reading from a pipe gets each answer at once.
    std::cout << line << std::endl;
}

/** Feeds the plug-in blocks at the pace of real time, as an audio device would. */
class AudioThread final : public juce::Thread
{
public:
    AudioThread (juce::AudioPluginInstance& p, int samplesPerBlock)
        : juce::Thread ("host audio"), plugin (p), blockSize (samplesPerBlock), buffer (2, samplesPerBlock)
    {
    }

    // The thread has to stop here, while the buffer and the atomics that run() uses still exist.
    ~AudioThread() override { stopThread (2000); }

    void run() override
    {
        const double blockMs = 1000.0 * blockSize / sampleRate;
        // The deadline advances by the exact block length, 11.61 ms for 512 samples, so the
        // fractions of a millisecond cut off each sleep do not add up.
        auto next = juce::Time::getMillisecondCounterHiRes();
        juce::MidiBuffer midi;

        while (! threadShouldExit())
        {
            fillInput();
            const auto start = juce::Time::getMillisecondCounterHiRes();
            // Processing is in place: the buffer holds the input before this call and the output
            // after it. Only the call itself is timed, not the filling and measuring around it.
            plugin.processBlock (buffer, midi);
            atomicMax (maxBlockMs, (float) (juce::Time::getMillisecondCounterHiRes() - start));
            measureOutput();
            ++blocks;

            next += blockMs;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            // A late block restarts the schedule from now; keeping the old deadline would make the
            // thread rush through blocks to catch up.
            if (wait > 0)
                juce::Thread::sleep ((int) wait);
            else
                next = juce::Time::getMillisecondCounterHiRes();
        }
    }

    // Set by the message thread and read at the start of each block, so a change of input takes
    // effect from the next fill.
    std::atomic<bool> stereoInput { false };
    // Running maxima. The "levels" command sets the first three back to 0, while maxBlockMs starts
    // again only on "reopen".
    std::atomic<float> peakLeft { 0 }, peakRight { 0 }, maxDifference { 0 }, maxBlockMs { 0 };
    std::atomic<int> blocks { 0 }, blocksSinceLevels { 0 };

private:
    void fillInput() noexcept
    {
        // The buffer still holds the previous output, so silence has to be written too. The phase
        // stands still meanwhile, and the tones later resume where they stopped.
        if (! stereoInput)
        {
            buffer.clear();
            return;
        }

        for (int i = 0; i < blockSize; ++i, ++phase)
        {
            const auto t = (double) phase / sampleRate;
            // The channels get different tones, so a plug-in that passes them on separately shows
            // a clear left-right difference.
            buffer.setSample (0, i, (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t)));
            buffer.setSample (1, i, (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 277.0 * t)));
        }
    }

    void measureOutput() noexcept
    {
        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (1);
        float l = 0, r = 0, d = 0;

        for (int i = 0; i < blockSize; ++i)
        {
            l = std::max (l, std::abs (left[i]));
            r = std::max (r, std::abs (right[i]));
            // The largest difference stays 0 only while both output channels are identical, sample
            // for sample.
            d = std::max (d, std::abs (left[i] - right[i]));
        }

        atomicMax (peakLeft, l);
        atomicMax (peakRight, r);
        atomicMax (maxDifference, d);
        ++blocksSinceLevels;
    }

    juce::AudioPluginInstance& plugin;
    const int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::int64 phase = 0;
};

/** Records what the plug-in tells its host about parameters, from whatever thread it calls on. */
class ParameterEvents final : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        const juce::ScopedLock lock (mutex);
        // A change is logged as "c" inside an open gesture and as "o" outside one. Dragging
        // parameter 3 may read "b3 c3 c3 e3", whereas a change without a gesture reads "o3".
        tokens.add ((gesturesOpen.contains (index) ? "c" : "o") + juce::String (index));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        const juce::ScopedLock lock (mutex);
        // A repeated begin keeps a single entry, so one end closes the gesture, though both begins
        // are logged.
        gesturesOpen.addIfNotAlreadyThere (index);
        tokens.add ("b" + juce::String (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        const juce::ScopedLock lock (mutex);
        gesturesOpen.removeFirstMatchingValue (index);
        tokens.add ("e" + juce::String (index));
    }

    // Joins and clears under one lock, so an event is neither lost nor reported twice. Open
    // gestures are kept, and a change in a gesture begun before this call still counts as "c".
    juce::String take()
    {
        const juce::ScopedLock lock (mutex);
        auto text = tokens.joinIntoString (" ");
        tokens.clear();
        return text;
    }

private:
    juce::CriticalSection mutex;
    juce::StringArray tokens;
    juce::Array<int> gesturesOpen;
};

/** A bare top-level window holding the hosted editor. */
class EditorWindow final : public juce::Component
{
public:
    EditorWindow (juce::AudioPluginInstance& p, juce::Point<int> position) : plugin (p)
    {
        setOpaque (true);
        setTopLeftPosition (position);
        open();
    }

    ~EditorWindow() override { close(); }

    // Serves both the first opening and later ones after close(). With no editor it returns early
    // and the window is not shown, which the caller finds out through hasEditor().
    void open()
    {
        keepTolerantXErrorHandler();
        // The caller owns the editor it gets here, so it must be destroyed before the plug-in.
        editor.reset (plugin.createEditorIfNeeded());
        if (editor == nullptr)
            return;

        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());

        // close() removes only the editor, so a reopened one appears in the same desktop window.
        if (! isOnDesktop())
            addToDesktop (0);

        setVisible (true);
        // Set a second time in case opening the editor has replaced the handler.
        keepTolerantXErrorHandler();
    }

    void close() { editor.reset(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    // Follows the editor's own size, so an editor that resizes itself is not cut off.
    void childBoundsChanged (juce::Component* child) override { setSize (child->getWidth(), child->getHeight()); }

    bool hasEditor() const noexcept { return editor != nullptr; }

private:
    juce::AudioPluginInstance& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** Reads stdin on its own thread and hands each line to the message thread. */
class CommandReader final : public juce::Thread
{
public:
    explicit CommandReader (std::function<void (juce::String)> handler)
        : juce::Thread ("host commands"), onLine (std::move (handler))
    {
    }

    // getline blocks, so a request to exit is noticed only between lines or at the end of input.
    // Closing stdin posts a "quit" and so ends the session just as the command does.
    void run() override
    {
        std::string line;
        while (! threadShouldExit() && std::getline (std::cin, line))
            juce::MessageManager::callAsync ([handler = onLine, text = juce::String (line)]
                                             { handler (text); });

        juce::MessageManager::callAsync ([handler = onLine]
                                         { handler ("quit"); });
    }

private:
    std::function<void (juce::String)> onLine;
};

// The settings text inside the chunk's envelope, read by its length field: the text is one line.
juce::String stateAsOneLine (juce::AudioPluginInstance& plugin)
{
    // Each line-break character becomes one space, so a CR LF pair shows as two spaces and the
    // length stays the same.
    return settingsTextIn (getPluginChunk (plugin)).replaceCharacters ("\r\n", "  ");
}

bool screenshot (const juce::Component& window, const juce::String& path)
{
    // The picture is cut out of the whole screen, so anything lying over the window appears in it.
    // A window of 600 by 400 at 100, 100 gives "600x400+100+100".
    const auto area = window.getScreenBounds();
    const auto geometry = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight())
                          + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY());
    juce::ChildProcess import;
    // Removing an old file first means that the check for the file at the end can only find a new
    // one.
    juce::File (path).deleteFile();

    // Blocks the calling thread for up to 20 seconds; a program that cannot start, runs too long
    // or reports an error counts as failure.
    return import.start (juce::StringArray { "import", "-window", "root", "-crop", geometry, "+repage", path }, 0)
           && import.waitForProcessToFinish (20000)
           && import.getExitCode() == 0
           && juce::File (path).existsAsFile();
}
}

// Must run on the message thread, as it creates components and runs the dispatch loop. Returns 1
// when the plug-in gives no editor and 0 after a normal session.
int runEditorSession (juce::AudioPluginInstance& plugin, const juce::StringArray& options)
{
    juce::Point<int> position { 100, 100 };
    int blockSize = 512;

    for (int i = 0; i < options.size(); ++i)
    {
        // An option without all its values is ignored. Text that is not a number reads as 0, which
        // "--block" raises to 1.
        if (options[i] == "--at" && i + 2 < options.size())
        {
            position = { options[i + 1].getIntValue(), options[i + 2].getIntValue() };
            i += 2;
        }
        else if (options[i] == "--block" && i + 1 < options.size())
        {
            blockSize = juce::jmax (1, options[++i].getIntValue());
        }
    }

    plugin.enableAllBuses();
    plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    ParameterEvents events;
    // Registered before audio starts, so notifications from the very first block are kept.
    plugin.addListener (&events);

    AudioThread audio (plugin, blockSize);
    audio.startThread (juce::Thread::Priority::high);

    auto window = std::make_unique<EditorWindow> (plugin, position);
    if (! window->hasEditor())
    {
        reply ("failed no editor");
        audio.stopThread (2000);
        plugin.removeListener (&events);
        return 1;
    }

    // Let the plug-in map and paint its window before anyone looks at it.
    juce::Timer::callAfterDelay (700, [&window]
                                 {
        // The position and size are read when the delay is over, so a move or resize during it is
        // included. The timer fires from the dispatch loop below.
        const auto area = window->getScreenBounds();
        reply ("ready " + juce::String (area.getX()) + " " + juce::String (area.getY()) + " "
               + juce::String (area.getWidth()) + " " + juce::String (area.getHeight())); });

    bool quitting = false;

    CommandReader reader ([&] (juce::String line)
                          {
        // Lines already queued behind a "quit", and the extra "quit" that the reader posts at the
        // end of input, arrive here and are dropped.
        if (quitting)
            return;

        const auto words = juce::StringArray::fromTokens (line.trim(), " ", "\"");
        const auto& verb = words[0];
        // A missing word reads as 0, so "param" alone means parameter 0. An index past the end
        // gives null, and "param" or "set" is then answered with "unknown".
        auto* parameter = plugin.getParameters()[words[1].getIntValue()];

        if (verb == "param" && parameter != nullptr)
            reply ("value " + juce::String (parameter->getValue(), 6));
        else if (verb == "set" && parameter != nullptr)
        {
            // Values are on the plug-in parameter scale of 0 to 1, both here and in the answer to
            // "param".
            parameter->setValueNotifyingHost (words[2].getFloatValue());
            reply ("ok");
        }
        else if (verb == "events")
            reply (("events " + events.take()).trim());
        else if (verb == "input")
        {
            audio.stereoInput = words[1] == "stereo";
            reply ("ok");
        }
        else if (verb == "levels")
        {
            // Each exchange reads a figure and starts it afresh, so the answer covers the time
            // since the previous "levels". A final 0 means that no block was measured in between.
            reply ("levels " + juce::String (audio.peakLeft.exchange (0), 6) + " " + juce::String (audio.peakRight.exchange (0), 6)
                   + " " + juce::String (audio.maxDifference.exchange (0), 6) + " " + juce::String (audio.blocksSinceLevels.exchange (0)));
        }
        else if (verb == "state")
            reply ("state " + stateAsOneLine (plugin));
        else if (verb == "screenshot")
            reply (screenshot (*window, line.fromFirstOccurrenceOf (" ", false, false).trim()) ? "ok" : "failed");
        else if (verb == "reopen")
        {
            const int cycles = juce::jmax (1, words[1].getIntValue());
            const auto before = residentKilobytes();
            // Cleared so that the reported maximum belongs to the reopenings alone; "stats" counts
            // from here as well.
            audio.maxBlockMs = 0;

            for (int i = 0; i < cycles; ++i)
            {
                // Audio keeps running meanwhile, so the longest block shows whether opening and
                // closing the editor holds up processing.
                window->close();
                window->open();
            }

            // Gives the number of cycles, the longest block in milliseconds, and the resident
            // kilobytes before and after.
            reply ("reopened " + juce::String (cycles) + " " + juce::String (audio.maxBlockMs.load(), 3) + " "
                   + juce::String (before) + " " + juce::String (residentKilobytes()));
        }
        else if (verb == "stats")
            reply ("stats " + juce::String (audio.blocks.load()) + " " + juce::String (audio.maxBlockMs.load(), 3));
        else if (verb == "quit")
        {
            quitting = true;
            reply ("bye");
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
        else
            reply ("unknown " + line); });

    // Started last, when everything that the command handler refers to exists.
    reader.startThread();
    juce::MessageManager::getInstance()->runDispatchLoop();

    // The editor goes while the plug-in is still running, and no block is in progress by the time
    // the resources are released.
    window.reset();
    audio.stopThread (2000);
    plugin.removeListener (&events);
    plugin.releaseResources();

    // The reader ends when stdin closes; a caller that keeps it open does not keep the host alive.
    reader.signalThreadShouldExit();
    // _exit skips the flushing and destructors of a normal exit, so the output is flushed by hand.
    // It is needed when the reader is still blocked in getline after 3 seconds.
    std::cout.flush();
    if (! reader.waitForThreadToExit (3000))
        ::_exit (0);

    return 0;
}
