#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A rotary slider drawn as one frame of a film strip (frames stacked top = minimum to bottom = maximum).
    With a parameter attached it shows a value bubble while pressed or wheeled, resets to the parameter's
    default on Alt-click, and offers the "Randomizer" lock menu on right-click or Ctrl-click (modifiers and
    buttons read in real time). Without one it is a plain display (the level meter, the peak light).
    Message thread only. */
class FilmStripSlider : public juce::Slider,
                        public juce::ActionBroadcaster
{
public:
    /** The value bubble: the framework's slider popup at 80 % opacity, showing the parameter's text. */
    class PopupDisplayComponent : public juce::BubbleComponent,
                                  public juce::Timer
    {
    public:
        explicit PopupDisplayComponent (FilmStripSlider& owner);
        ~PopupDisplayComponent() override;

        void getContentSize (int& width, int& height) override;
        void paintContent (juce::Graphics&, int width, int height) override;
        void timerCallback() override;

        void updatePosition (const juce::String& newText);
        const juce::String& getText() const noexcept { return text; }

    private:
        FilmStripSlider& owner;
        juce::Font font;
        juce::String text;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupDisplayComponent)
    };

    FilmStripSlider();
    ~FilmStripSlider() override;

    /** Shares the strip (no pixels copied). A null image shows nothing. */
    void setFilmStrip (juce::Image strip, int numFrames);

    /** No text box, rotary drag both ways, range 0..1 in steps of 0.001, the parameter's value (no
        notification), double-click (and Alt-click) back to its default, lock menu enabled. */
    void attachParameter (juce::AudioProcessorParameter* parameter);

    /** Rebuilds the lock menu for the new state and stores the flag; sends nothing. */
    void setRandomLocked (bool locked);

    /** A change gesture on the attached parameter, opened once and closed once: a gesture that is
        still open when the knob goes away (the editor closed during a drag) is ended then, so the
        host never keeps a control armed for touch automation. */
    void beginParameterGesture();
    void endParameterGesture();

    /** The frame that paint() shows for the current value. */
    int getFrameIndex() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    juce::String getTextFromValue (double value) override;

    juce::AudioProcessorParameter* parameter = nullptr;
    bool menuEnabled = false;
    juce::PopupMenu randomizerMenu;
    bool randomLocked = false;
    juce::Image closedPadlock;
    juce::Image openPadlock;

    juce::Image strip;
    int numFrames = 0;
    int maxFrameIndex = 0;
    int frameWidth = 0;
    int frameHeight = 0;

    std::unique_ptr<PopupDisplayComponent> valueBubble;
    bool showValueBubble = false; // written by the owner
    juce::Component* bubbleParent = nullptr; // written by the owner; not owned

    void randomizerMenuChosen (int result);

private:
    void createValueBubble();
    void updateValueBubble();

    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripSlider)
};
