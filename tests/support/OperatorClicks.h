#pragma once
// The operator's hand: controls clicked and popup items chosen through their
// widgets on the window's surface, clicks on drawn views through the surface,
// and menu items chosen after the menus were set up. Each answers false, with
// the reason, when the operator could not have done it: the control hidden,
// dimmed or disabled, another widget under its centre, another window in
// front of it there (a floating window over it), the item greyed.

#include "framework/EventHandler.h"
#include "framework/View.h"

#include <Qt>

#include <string>

class TPopup;
class TTabbedView;
class TWindow;

namespace vorltest {

// A press and a release on whatever widget of the window's surface lies at
// the centre of the control's widget (also when the control tracks its own
// presses).
bool ClickControl(TView* control, std::string* why = nullptr);
// Whether ClickControl would reach the control now (nothing is clicked).
bool CanReachControl(TView* control, std::string* why = nullptr);

// The operator's drag of a slider's (or scroll bar's) knob to `value`, as
// its widget reports it: pressed, moved there, released (the value left as
// it is when it stands there already). False, with the reason, when the
// operator could not reach it.
bool MoveSlider(TView* slider, long value, std::string* why = nullptr);

// The operator's click on tab `tab` (from 1) of a tabbed view's bar; false,
// with the reason in `why`, when the bar is not shown or the tab is dimmed.
bool ClickTab(TTabbedView* tabs, short tab, std::string* why = nullptr);

// Item `item` (1-based) of a popup: pressed open on its widget, then the
// item's row pressed and released in the list that opened. A greyed item is
// not chosen.
bool ChoosePopupItem(TPopup* popup, short item, std::string* why = nullptr);

// A popup that the application pops up itself (TPopup::TrackPopup): `click`
// sets it going (a click on a drawn view, say); the menu answers `item`,
// which the popup takes only while it is enabled. Answers the item taken,
// 0 when it was greyed, -1 when no menu popped up.
template <typename Click>
short ChooseTrackedItem(short item, Click click);
short ChooseTrackedItemWith(short item, void (*click)(void*), void* context);

// A Control-click in the middle of `view` (a popup button, a picture), which
// pops up the menu the view keeps, answered with `item` as ChooseTrackedItem
// answers; the commands the click and the choice post run before it answers.
short ControlClickItem(TView* view, short item);

// A click at `where` (window coordinates of the content) on the window's
// surface, as the window system delivers it.
void ClickInWindow(TWindow* window, CLongPoint_AC where, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                   int clicks = 1);

// A press at `from` (window coordinates of the content) on the window's
// surface, held, moved to `to` and released there, each step reaching the
// surface as the window system delivers it, so that the loops the press sets
// going (a hold delay, a tracker, a dragger the press posts) meet them. Each
// pump of those loops is one tick of the clock: the mouse moves at half of
// `releaseTick` and is released at `releaseTick` (1: a quick click, the
// release met by the first loop's second pump). The commands the press
// posted run before it answers. As on the screen, a release that a loop took
// stays in the event manager's queue until the next press.
void DragInWindow(TWindow* window, CLongPoint_AC from, CLongPoint_AC to, unsigned releaseTick = 60);
// The same from a point of one window to a point of another (each in its
// window's content coordinates): as on the screen, the window pressed keeps
// the mouse, so the move and the release reach its surface at the place of
// the other window's point.
void DragBetweenWindows(TWindow* from, CLongPoint_AC fromPoint, TWindow* to, CLongPoint_AC toPoint,
                        unsigned releaseTick = 60);

// A key pressed and released with Command (Ctrl) held, delivered as the
// window system delivers it to the window's focus widget (else its surface).
void PressCommandKey(TWindow* window, Qt::Key key, char character);
// A key without modifiers (an arrow, say: `text` empty), delivered the same way.
void PressKey(TWindow* window, Qt::Key key, const char* text = "");

// A click at `where` (the view's own coordinates) on a drawn view, through
// the window's surface, checked as the operator sees it: the view shown, the
// point inside it, no other view or widget over it there, and its window the
// one in front at that point of the screen.
bool ClickView(TView* view, CLongPoint_AC where, std::string* why = nullptr, int clicks = 1);

// The menu item that carries `command` (the menu bar's menus first, then the
// others): set up as before the menu opens, and chosen when enabled. False
// when no item carries it or it is not enabled.
bool ChooseCommand(CommandNumber command, std::string* why = nullptr);
// Whether the item of `command` is enabled after the menus were set up.
bool IsCommandItemEnabled(CommandNumber command);

template <typename Click>
short ChooseTrackedItem(short item, Click click)
{
    return ChooseTrackedItemWith(item, [](void* context) { (*static_cast<Click*>(context))(); }, &click);
}

} // namespace vorltest
