/*
 * Turns a mouse press that is held, or a Control-click on a TPopupButton, into a tracked popup
 * menu. The controls test the press, through ShowPopupIfAvailable or with a wait of their own, and
 * post a command rather than open the menu themselves. When the command's DoIt runs, it finds the
 * popup in the window by identifier, moves it to the mouse and tracks it. The controls differ in
 * what happens without a menu: some go on as a normal click, others do nothing. TFloatingPopup
 * stands apart and tracks itself directly.
 */
#include "sittings/PopupControls.h"

#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "files/TFile.h"
#include "foundation/MenuHelpers.h"
#include "framework/Application.h"
#include "framework/EventPump.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "printers/PrintServerPrefs.h"
#include "sittings/TVORLFileHandler.h"

namespace {

constexpr CommandNumber cPopupCommand = 1100;

// The caller gives the command up in either case; without an application nothing would run it, so
// it is deleted here.
void Post(TCommand* command)
{
    if (gApplication)
        gApplication->PostCommand(command);
    else
        delete command;
}

// The window coordinates of a view's local point.
CLongPoint_AC InWindow(const TView& view, CLongPoint_AC point)
{
    view.LocalToWindow(point);
    return point;
}

// Moves a popup's top-left corner to `where`, keeping its size.
void MoveTo(TView& popup, const CLongPoint_AC& where)
{
    const CLongRect_AC frame = popup.GetFrame();
    popup.SetFrame(CLongRect_AC(where.h, where.v, SInt32(where.h + frame.Width()), SInt32(where.v + frame.Height())),
                   false);
}

// The mouse in the coordinates of `container`'s subviews (the popup's
// superview is the container, or lies inside it).
CLongPoint_AC MouseFor(TView& container, TView& popup)
{
    // A frame is given in the coordinates of the superview, so the mouse has to be read there for
    // MoveTo to place the popup correctly. In a nested popup the container's own coordinates could
    // be off by the superview's position.
    TView* super = popup.GetSuperView();
    container.Focus();
    CLongPoint_AC where = (super ? super : &container)->GetMouseLocal();
    return where;
}

// The result is still null when the menu is missing after LoadMenus, so callers must test it.
MenuRef FindMenu(short menuID)
{
    MenuRef menu = GetMenuHandle(menuID);
    if (!menu && LoadMenus())
        menu = GetMenuHandle(menuID);
    return menu;
}

// As SetMenuItemState, loading the menus first when the menu is missing.
void SetMenuItemEnabled(short menuID, short item, bool enabled)
{
    if (FindMenu(menuID))
        SetMenuItemState(menuID, item, enabled);
}

// Takes exactly four characters and the terminating zero; a literal of another length does not
// compile.
IDType Id(const char (&s)[5]) { return MakeOSType(s); }

// Control must be the only modifier apart from caps lock, so Control with Shift is refused. The
// button bit is masked out first because it would upset the exact comparison. A null event counts
// as no modifiers.
bool IsControlClick(const TToolboxEvent* event)
{
    const UInt16 modifiers = event ? UInt16(event->GetModifiers() & ~btnState) : 0;
    return modifiers == controlKey || modifiers == (controlKey | alphaLock);
}

} // namespace

// ---- The press-and-hold test --------------------------------------------------------------

bool ShowPopupIfAvailable(TWindow* window, IDType identifier, const CLongPoint_AC& mouseDown)
{
    if (!window || !Button())
        return false;
    // Looks at the button after 3, 8 and 13 ticks, so a quick click is turned down early and not
    // after the full wait.
    for (UInt32 wait : { 3u, 5u, 5u }) {
        Delay(wait, nullptr);
        if (!Button())
            return false;
    }
    Delay(20, nullptr);
    window->Focus();
    const CLongPoint_AC mouse = window->GetMouseLocal();
    // The rectangle lies around the present mouse, and the press point is tested against it. With
    // the mouse at h 100 it runs from 97 to 103: a press at 97 passes, one at 103 does not.
    const CLongRect_AC near(SInt32(mouse.h - 3), SInt32(mouse.v - 3), SInt32(mouse.h + 3), SInt32(mouse.v + 3));
    if (!Button() || !near.Contains(mouseDown))
        return false;
    Post(new TPopupCommand(window, identifier));
    return true;
}

// ---- Commands -----------------------------------------------------------------------------------

TPopupCommand::TPopupCommand(TView* container, IDType identifier)
    : TCommand(cPopupCommand, container, false, false, nullptr)
    , fContainer(container)
    , fPopupIdentifier(Id("pop5"))
    , fCommandIdentifier(identifier)
{
    // The choice of popup and the menu item states are settled here, when the command is made, not
    // when DoIt runs.
    if (identifier == Id("frst") || identifier == Id("drdr") || identifier == Id("file") || identifier == Id("prim")) {
        fPopupIdentifier = Id("pop1");
    } else if (identifier == Id("last")) {
        fPopupIdentifier = Id("pop2");
    } else if (identifier == Id("stsi")) {
        fPopupIdentifier = Id("pop2");
        const short input = getMyInputPrefs()->input;
        SetMenuItemEnabled(2001, 2, input == 2 || input == 3 || input == 10 || input == 12);
    } else if (identifier == Id("setu")) {
        fPopupIdentifier = Id("pop3");
    } else if (identifier == Id("adfl")) {
        const TVORLFileHandler* handler = getCurrentInputHandler();
        // Without a current handler the choice is 'pop4', as for a handler that is not starting a
        // sitting.
        fPopupIdentifier = handler && handler->IsStartSitting() ? Id("pop3") : Id("pop4");
    } else if (identifier == Id("prnp") || identifier == Id("prnt")) {
        fPopupIdentifier = Id("pop4");
        if (MenuRef menu = FindMenu(2003)) {
            const char* text = getMyPrintServerPrefs()->enableBackgroundPrinting ? "Print to Spooler…" : "Print Now…";
            SetMenuItemText(menu, 3, CStr255_AC::FromUtf8(text).Data());
        }
        // Both items are set each time, on for 'prnp' and off for 'prnt', because the menu is
        // shared and would otherwise keep the state of the previous use.
        const bool enable = identifier == Id("prnp");
        SetMenuItemEnabled(2003, 14, enable);
        SetMenuItemEnabled(2003, 15, enable);
    } else if (identifier == Id("prvp") || identifier == Id("prvw")) {
        fPopupIdentifier = Id("pop5");
    } else if (identifier == Id("big ") || identifier == Id("defn")) {
        fPopupIdentifier = Id("pop6");
    } else if (identifier == Id("cscc") || identifier == Id("edpr") || identifier == Id("node")) {
        fPopupIdentifier = Id("pop7");
    } else if (identifier == Id("clst") || identifier == Id("tmpl")) {
        fPopupIdentifier = Id("pop8");
    } else if (identifier == Id("chtp") || identifier == Id("cpic") || identifier == Id("pvim")) {
        fPopupIdentifier = Id("pop9");
    } else {
        // An unlisted control keeps the 'pop5' of the initializer, but its command identifier is
        // the control's own plus 100. In the branches above it stays the control's own.
        fCommandIdentifier = identifier + 100;
    }
}

void TPopupCommand::DoIt()
{
    if (!fContainer)
        return;
    fContainer->Focus();
    auto* popup = dynamic_cast<TPopup*>(fContainer->FindSubView(fPopupIdentifier));
    if (!popup)
        return;
    MoveTo(*popup, MouseFor(*fContainer, *popup));
    popup->Show(true, true);
    popup->Update();
    popup->SetCurrentItem(0, true);
    // The popup bears the command identifier only around the tracking. Its own identifier has to
    // be put back afterwards, or the next FindSubView for it would miss this popup.
    popup->SetIdentifier(fCommandIdentifier);
    popup->TrackPopup(CLongPoint_AC(1, 1));
    popup->SetCurrentItem(1, true);
    popup->SetIdentifier(fPopupIdentifier);
    popup->Show(false, true);
    popup->Update();
    fContainer->Focus();
    fContainer->ForceRedraw();
    fContainer->Update();
}

TStaticTextPopupCommand::TStaticTextPopupCommand(TWindow* window, IDType identifier, bool selectFirst)
    : TCommand(cPopupCommand, window, false, false, nullptr)
    , fWindow(window)
    , fIdentifier(identifier)
    , fSelectFirst(selectFirst)
{
}

void TStaticTextPopupCommand::DoIt()
{
    if (!fWindow)
        return;
    fWindow->Focus();
    // The view resource places the popup ahead of the text that bears the
    // same identifier: the first match is the popup.
    auto* popup = dynamic_cast<TPopup*>(fWindow->FindSubView(fIdentifier));
    if (!popup)
        return;
    MoveTo(*popup, MouseFor(*fWindow, *popup));
    popup->TrackPopup(CLongPoint_AC(1, 1));
    // Without fSelectFirst the popup is not reset here after tracking.
    if (fSelectFirst)
        popup->SetCurrentItem(1, true);
}

TPathPopupCommand::TPathPopupCommand(TWindow* window)
    : TCommand(cPopupCommand, window, false, false, nullptr)
    , fWindow(window)
{
}

void TPathPopupCommand::DoIt()
{
    if (!fWindow)
        return;
    fWindow->Focus();
    auto* popup = dynamic_cast<TPopup*>(fWindow->FindSubView(Id("path")));
    if (!popup)
        return;
    // The reset comes before tracking here, not after it as in TPopupCommand.
    popup->SetCurrentItem(1, true);
    MoveTo(*popup, MouseFor(*fWindow, *popup));
    popup->Show(true, true);
    popup->Update();
    popup->TrackPopup(CLongPoint_AC(1, 1));
    popup->Show(false, true);
    popup->Update();
    fWindow->Focus();
    fWindow->ForceRedraw();
    fWindow->Update();
}

// ---- Controls ----------------------------------------------------------------------------------

void TPopupTargetControl::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    HiliteState(true, true);
    Delay(10, nullptr);
    // The 10 ticks above add to the 33 of the test, so the menu takes about 43. StillDown is asked
    // first: if the button is already up, the test is skipped and the press goes on as a normal
    // click.
    if (StillDown() && ShowPopupIfAvailable(GetWindow(), GetIdentifier(), InWindow(*this, where))) {
        HiliteState(false, true);
        return;
    }
    TTargetControl::DoMouseCommand(where, event, hysteresis);
}

void TPopupStaysTargetControl::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    HiliteState(true, true);
    Delay(10, nullptr);
    if (StillDown())
        ShowPopupIfAvailable(GetWindow(), GetIdentifier(), InWindow(*this, where));
    // Runs even when a popup command was posted, since the result above is ignored. The call names
    // TControl, so it bypasses the handling of TStaysTargetControl.
    TControl::DoMouseCommand(where, event, hysteresis);
}

void TPopupControl::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent*, CPoint_AC)
{
    Delay(10, nullptr);
    // A short press has no effect at all: no base class handler is called in this method.
    if (!StillDown())
        return;
    ShowPopupIfAvailable(GetWindow(), GetIdentifier(), InWindow(*this, where));
}

void TFloatingPopup::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent*, CPoint_AC)
{
    if (!GetWidget())
        return;
    if (TrackPopup(where) == 0)
        return;
    // Out of sight once a choice is made.
    const CLongRect_AC frame = GetFrame();
    // Shifts down from the present place, for example top 40 to 5040, with the size kept. This
    // method does not move the view back.
    SetFrame(CLongRect_AC(frame.left, frame.top + 5000, frame.right, frame.bottom + 5000), true);
    if (TWindow* window = GetWindow())
        window->Update();
}

void TIconPopupButton::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    if (!ContainsMouse(where))
        return;
    HiliteState(true, true);
    if (ShowPopupIfAvailable(GetWindow(), GetIdentifier(), InWindow(*this, where))) {
        HiliteState(false, true);
        return;
    }
    if (TrackControl(where, event))
        DoEvent(mButtonHit, this, event);
}

void TPopupButton::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    // Tested before anything else, so a Control-click neither waits nor highlights the button.
    if (IsControlClick(event)) {
        Post(new TPopupCommand(GetWindow(), GetIdentifier()));
        return;
    }
    if (!ContainsMouse(where))
        return;
    HiliteState(true, true);
    if (ShowPopupIfAvailable(GetWindow(), GetIdentifier(), InWindow(*this, where))) {
        HiliteState(false, true);
        return;
    }
    TButton::DoMouseCommand(where, event, hysteresis);
}

void TClickStaticText::DoMouseCommand(CLongPoint_AC&, TToolboxEvent*, CPoint_AC)
{
    Delay(30, nullptr);
    if (!StillDown())
        return;
    // Movement is not checked, unlike in ShowPopupIfAvailable; holding for 30 ticks is enough.
    // Only a text named 'clic' has its popup set back to item 1.
    Post(new TStaticTextPopupCommand(GetWindow(), GetIdentifier(), GetIdentifier() == Id("clic")));
}

void TPathClickStaticText::DoMouseCommand(CLongPoint_AC&, TToolboxEvent*, CPoint_AC)
{
    Delay(30, nullptr);
    CStr255_AC text;
    GetText(text);
    if (!StillDown() || text == CStr255_AC("---"))
        return;
    if (fFile) {
        CStr255_AC path;
        // Menu 2017 is filled before the command is posted, so the entries are in place when DoIt
        // tracks the popup.
        if (fFile->GetPathName(path) == noErr)
            PathToMenu(path, 2017);
    }
    Post(new TPathPopupCommand(GetWindow()));
}

// The names are strings, so renaming a class in C++ does not change the name it is registered
// under.
void RegisterPopupControlClasses()
{
    RegisterViewClass<TFloatingPopup>("TFloatingPopup");
    RegisterViewClass<TPopupControl>("TPopupControl");
    RegisterViewClass<TPopupTargetControl>("TPopupTargetControl");
    RegisterViewClass<TPopupStaysTargetControl>("TPopupStaysTargetControl");
    RegisterViewClass<TIconPopupButton>("TIconPopupButton");
    RegisterViewClass<TPopupButton>("TPopupButton");
    RegisterViewClass<TClickStaticText>("TClickStaticText");
    RegisterViewClass<TPathClickStaticText>("TPathClickStaticText");
}
