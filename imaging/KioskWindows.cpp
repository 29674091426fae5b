/*
 * Lays out the self-service windows once their views exist: each DoPostCreate runs its base class
 * first, then finds subviews by four-character identifier and skips those that are absent. In the
 * entry windows a button event goes through DoEvent to the virtual HandleBaseButtons, so the idle
 * window can take over one button and leave the others to its base. The start window passes clicks
 * to one function pointer shared by the whole program. Its DoMenuCommand asks for the password
 * before it closes the window.
 */
#include "imaging/KioskWindows.h"

#include "files/CFSSpec_AC.h"
#include "files/Files.h"
#include "foundation/AppFolders.h"
#include "foundation/CloseWindowCommand.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "framework/Application.h"
#include "framework/Command.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "imaging/QuickTimeReading.h"
#include "prefs/SettingsPassword.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "system/Bundle.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr short kLogoNameList = 4700;
constexpr short kChooseKioskFolderPrompt = 12;

// The parameter is a reference to exactly five chars, four letters and the closing null, so a
// literal of another length does not compile.
IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

} // namespace

// ---- TEmailStartupWindow -------------------------------------------------------------

void TEmailStartupWindow::DoPostCreate(TDocument* itsDocument)
{
    TNoTouchWindow::DoPostCreate(itsDocument);
    if (TView* picture = FindSubView(Id("pic1"))) {
        const CLongPoint_AC size = GetSize();
        picture->SetFrame(CLongRect_AC(0, 0, size.h, size.v), true);
    }
}

namespace {
KioskClickAction gKioskClickAction = nullptr;
} // namespace

// Replaces the action registered before; there is one for all start windows.
void setKioskClickAction(KioskClickAction action)
{
    gKioskClickAction = action;
}

bool TEmailStartupWindow::HandleMouseDown(CLongPoint_AC, TToolboxEvent*, CPoint_AC, EMouseDownType)
{
    if (gKioskClickAction)
        gKioskClickAction();
    return true;
}

void TEmailStartupWindow::DoMenuCommand(CommandNumber command)
{
    if (command != cQuit)
        return;
    // Only the result 1 lets the command through; after any other the window stays and the menu
    // bar is not brought back.
    if (getValidPassword() != 1)
        return;
    ShowMenuBar();
    auto* close = new TCloseWindowCommand(this);
    if (gApplication) {
        // With an application the command is handed over and not deleted here; without one it is
        // run at once and deleted below.
        gApplication->PostCommand(close);
    } else {
        close->DoIt();
        delete close;
    }
}

OSStatus TEmailStartupWindow::HandleWindowEvent(void* call, TWindowEvent& event)
{
    // Returning noErr marks the event as handled, so the standard close does not follow.
    if (event.kind == kEventWindowClose)
        return noErr; // refused
    return TNoTouchWindow::HandleWindowEvent(call, event);
}

// ---- TBaseWindow ----------------------------------------------------------------------

void TBaseWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    const CLongRect_AC screen = GetScreenRect();
    SetFrame(screen, true);
    if (TView* panel = FindSubView(Id("xxxx"))) {
        const CLongPoint_AC size = panel->GetSize();
        // A panel 800 wide on a screen 1920 wide starts at 560. One wider than the screen would
        // get a negative offset, which max turns into 0, so its left edge stays visible.
        const long left = std::max<long>(0, (screen.Width() - size.h) / 2);
        const long top = std::max<long>(0, (screen.Height() - size.v) / 2);
        panel->SetFrame(CLongRect_AC(left, top, left + size.h, top + size.v), true);
    }
    if (TView* banner = FindSubView(Id("text"))) {
        CLongRect_AC frame = banner->GetFrame();
        frame.right = screen.Width();
        banner->SetFrame(frame, true);
    }
}

void TBaseWindow::DoEvent(EventNumber, TEventHandler* source, TEvent*)
{
    // An event without a source, or from a source that is no view, ends here, because the cast
    // gives null.
    auto* view = dynamic_cast<TView*>(source);
    if (!view)
        return;
    const IDType id = view->GetIdentifier();
    if (id == Id("but1") || id == Id("but2") || id == Id("but3") || id == Id("but4"))
        HandleBaseButtons(id);
}

short TBaseWindow::HandleBaseButtons(unsigned long buttonID)
{
    if (buttonID == Id("but1")) {
        if (auto* number = dynamic_cast<TNumberText*>(FindSubView(Id("imag"))))
            number->SetValue(0, true);
        return 0;
    }
    if (buttonID == Id("but4")) {
        if (auto* folder = dynamic_cast<TEditText*>(FindSubView(Id("fldr")))) {
            folder->SetText(CStr255_AC(), true);
            folder->BecomeTarget();
        }
        return 0;
    }
    return -1;
}

// ---- TIdleWindow -----------------------------------------------------------------------

void TIdleWindow::DoPostCreate(TDocument* itsDocument)
{
    TBaseWindow::DoPostCreate(itsDocument);
    // DoIdle sets the title only on a change, so with Option up at the start the button keeps the
    // title it was created with.
    fOptionDown = false;
    SetIdleFreq(0);
}

bool TIdleWindow::DoIdle(IdlePhase phase)
{
    if (phase != idleContinue)
        return false;
    auto* button = dynamic_cast<TButton*>(FindSubView(Id("but4")));
    const bool optionDown = (GetCurrentKeyModifiers() & optionKey) != 0;
    if (button && optionDown != fOptionDown) {
        fOptionDown = optionDown;
        button->SetText(CStr255_AC::FromUtf8(optionDown ? "Select\u2026" : "Clear"), true);
    }
    return false;
}

short TIdleWindow::HandleBaseButtons(unsigned long buttonID)
{
    // The key is read again at the click instead of taken from fOptionDown, which is only as fresh
    // as the last idle call.
    if (buttonID != Id("but4") || (GetCurrentKeyModifiers() & optionKey) == 0)
        return TBaseWindow::HandleBaseButtons(buttonID);
    const tSittingDirectoryStruct* sittings = getMySittingDirectoryPrefs();
    // The dialog works on local copies, so a choice made here does not change the stored sitting
    // directory.
    short vRefNum = sittings->mainVRefNum;
    long dirID = sittings->mainDirID;
    if (myChooseFolder(vRefNum, dirID, true, kChooseKioskFolderPrompt)) {
        if (auto* folder = dynamic_cast<TEditText*>(FindSubView(Id("fldr")))) {
            folder->SetText(getFolderName(CFSSpec_AC(vRefNum, SInt32(dirID), CStr255_AC())), true);
            folder->ResignTarget(true);
        }
        // Return triggers the window's default button.
        PostEvent(keyDown, kReturnCharCode | (UInt32(kVK_Return) << 8));
    }
    return 0;
}

// ---- TExternalFilePicture ---------------------------------------------------------------

void TExternalFilePicture::DoPostCreate(TDocument* itsDocument)
{
    TPicture::DoPostCreate(itsDocument);
    Str255 name;
    GetIndString(name, kLogoNameList, 1);
    if (name[0] == 0)
        return;
    // The leading colon makes this a partial path, resolved from the folder given to FSMakeFSSpec.
    CStr255_AC path = CStr255_AC::FromUtf8(":VORL LOGOS FOLDER \u0192:");
    path += name;
    FSSpec file;
    if (FSMakeFSSpec(gMiscellaneousFolder.vRefNum, gMiscellaneousFolder.parID, path, &file) != noErr)
        return;
    if (PicHandle picture = getPicHandleFromFileSpec(file))
        SetPicture(picture, true);
}

// ---- TStringArray -------------------------------------------------------------------------

TStringArray::TStringArray()
    : CDynamicArray_AC(256)
{
}

void TStringArray::Insert(const CStr255_AC& s)
{
    // An element is a length byte and up to 255 characters. "abc" copies 4 bytes, and the zero
    // fill gives the other 252 a defined value.
    unsigned char element[256] = {};
    std::memcpy(element, s.Data(), std::size_t(s.Length()) + 1);
    // The qualified name reaches the base class method, which this one hides.
    CDynamicArray_AC::Insert(element);
}

CStr255_AC TStringArray::At(long index) const
{
    const auto* element = static_cast<const unsigned char*>(CDynamicArray_AC::At(index));
    // A null element comes back as an empty string, which the caller cannot tell from a stored
    // empty one.
    return element ? CStr255_AC(element) : CStr255_AC();
}

void RegisterKioskWindowClasses()
{
    RegisterViewClass<TEmailStartupWindow>("TEmailStartupWindow");
    RegisterViewClass<TBaseWindow>("TBaseWindow");
    RegisterViewClass<TIdleWindow>("TIdleWindow");
    RegisterViewClass<TExternalFilePicture>("TExternalFilePicture");
}
