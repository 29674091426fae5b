#pragma once
// What the preview window asks of the slide show, which lives in a layer
// above it: the application connects these (setSlideShowSwitch). Not
// connected, there is no show: starting does nothing, it is never active and
// its preferences read as off.
//
// getNextImageFile, the show's walk through the sitting's images, lives here
// so that both the preview window's steps and the show's pages use it.
//
// Main thread only.

#include "base/MacTypes.h"

// The show's full-screen slide window (view 1252): it goes with the
// preview window.
inline constexpr OSType kSlideWindowIdentifier = MakeOSType("slwd");
// The show's control window 'slid' (view 1249), which the preview window's
// command 1199 opens.
inline constexpr OSType kSlideControlWindowID = MakeOSType("slid");
inline constexpr short kSlideControlWindowResource = 1249;

struct SlideShowSwitch {
    // Starts (configured from the slide-show preferences) or stops the show.
    void (*start)(bool on) { nullptr };
    // The show runs.
    bool (*isActive)() { nullptr };
    // The preferences' "slideShowOfMarkedImages".
    bool (*markedImagesOnly)() { nullptr };
    // The preferences' "showSlideControlWindow".
    bool (*showControlWindow)() { nullptr };
};

void setSlideShowSwitch(const SlideShowSwitch& slideShow);

void StartSlideShowFromPreview(bool on);
bool IsSlideShowRunning();
bool SlideShowOfMarkedImages();
bool ShowSlideControlWindow();

// The number of the image at `position` (1-based) of the current input
// handler's images, or of its marked ones: a position below 1 or past the
// end starts again at 1 (and is set to 1).
short getNextImageFile(short& position, bool markedOnly);
