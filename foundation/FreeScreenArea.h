#pragma once
// The part of a screen a window can take without lying under the floating
// windows (the thumbnail strip, the print toolbar, the tool palettes) or the
// application's menu bar: the floating windows stay above every document
// window, so a window opened beneath one of them loses the controls it
// covers.

#include "base/Geometry.h"

#include <vector>

class TWindow;

// The parts of the screen the sitting's work lies on: controls (the preview
// window's own) and views (the chroma-key page), those that matter most
// first. Floating windows placed clear of the others keep off them too.
// Given by the application; none without.
struct FloatingWindowsWork {
    std::vector<CLongRect_AC> controls;
    std::vector<CLongRect_AC> views;
    // Floating windows that keep the places they are given (the strip, the
    // print toolbar): the others move round them.
    std::vector<const TWindow*> anchored;
};
using FloatingWindowsWorkAreas = FloatingWindowsWork (*)();
void setFloatingWindowsWorkAreas(FloatingWindowsWorkAreas source);

// The largest rectangle of the screen `window` mostly lies on, below the
// application's menu bar, that no shown floating window other than `window`
// itself overlaps. The whole screen below the menu bar when nothing floats
// over it.
CLongRect_AC FreeScreenArea(const TWindow& window);

// Where `window` (a floating window) opens without covering the controls of
// the other shown floating windows and the work areas: its own frame when
// that overlaps none of them and its title bar lies below the menu bar; else
// the frame of its size nearest to it there that overlaps none; when the
// work leaves no such place, the same with the last work areas given up one
// by one, views before controls (the other windows never), lying over as
// little as it can of those that matter most; its own frame when there is
// no such place either.
CLongRect_AC FrameClearOfFloatingWindows(const TWindow& window);

// After `opened` (a floating window) was shown: each smaller shown floating
// window it covers moves to its frame clear of the floating windows, so
// that a small window opened first (the camera status) does not lie under a
// strip or a toolbar opened after it.
void MoveFloatingWindowsClearOf(const TWindow& opened);

// Each shown floating window other than those `placed` and the work's
// anchored ones that lies over the work areas or over another shown floating
// window moves to its frame clear of them (FrameClearOfFloatingWindows), when
// there is one clear of the other windows and the work's controls at least;
// else it stays. When one is still left over the work or another window,
// all of them are placed again together, the largest first (one that finds
// no room in what the ones before it leave goes first instead), each nearest
// to its own place in the room the ones before it leave, when that leaves
// them better off (fewer over the work as badly): all clear of the work;
// else clear of the controls and each other; else (one still over the
// anchored windows or the controls) the smaller ones over the larger rather
// than that, the largest covered least.
void MoveFloatingWindowsOffTheWork(const std::vector<const TWindow*>& placed);
