/*
 * Runs the modal entry of customer e-mail records over a picture. EnterEmailAddress builds the
 * window, hands the picture to its view and poses the window in a loop until an answer ends the
 * entry. Meanwhile DoEvent handles the moves between records, and any other button dismisses the
 * window, which brings control back to the loop. The fields and the global table meet at fIndex:
 * SetRecord copies the table into the fields and GetRecord copies them back, so GetRecord has to
 * run before fIndex changes. The small dialogs all go through RunDialog.
 */
#include "net/EnterEmailWindow.h"

#include "foundation/Messages.h"
#include "foundation/PostedCommands.h"
#include "imaging/Offscreen.h"
#include "imaging/OffscreenPicture.h"
#include "net/InternetUploadPrefs.h"
#include "prefs/PreferencePanel.h"

#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Control.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <string_view>

namespace {

// The reference to five chars takes four characters and the closing zero, so a code shorter than
// four letters has to be padded with spaces, as in "ok  ", or it does not compile.
constexpr IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

const IDType kOK = Id("ok  ");
const IDType kQuit = Id("quit");
const IDType kNext = Id("next");
const IDType kPrevious = Id("prvs");
const IDType kClear = Id("clea");
// Zero-based index of the sixth record; the window shows it as 6.
constexpr short kLastRecord = 5;

const char kInvalidAddress[] = "Invalid E-mail Address!";

// Null for a null window, a missing view and a view of another class alike, so one test at the
// caller covers all three.
template <class T>
T* FindControl(TView* window, IDType id)
{
    return window ? dynamic_cast<T*>(window->FindSubView(id)) : nullptr;
}

CStr255_AC TextOf(TView* window, IDType id)
{
    CStr255_AC text;
    if (auto* field = FindControl<TEditText>(window, id))
        field->GetText(text);
    return text;
}

// Serves edit fields and static labels, as callers fill both through identifiers alone. A missing
// view or one of another class is passed over.
void SetTextOf(TView* window, IDType id, const CStr255_AC& text)
{
    TView* view = window ? window->FindSubView(id) : nullptr;
    if (auto* field = dynamic_cast<TEditText*>(view))
        field->SetText(text, true);
    else if (auto* label = dynamic_cast<TStaticText*>(view))
        label->SetText(text, true);
}

void TellInvalidAddress()
{
    SysBeep(1);
    DisplayNormalMessage(kInvalidAddress);
}

// Poses a dialog made by `prepare`, closes it and answers the dismissal.
template <class Prepare>
IDType RunDialog(short resourceID, Prepare prepare)
{
    TWindow* dialog = nullptr;
    // A failed build is logged here and ends as kNoIdentifier. Callers compare the answer with 'ok
    // ', so a dialog that never appeared counts as not confirmed.
    try {
        dialog = NewTemplateWindow(resourceID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The e-mail dialog (view %d) cannot be built: %s", resourceID, e.what());
    }
    if (!dialog)
        return kNoIdentifier;
    prepare(dialog);
    const IDType answer = dialog->PoseModally();
    dialog->Close();
    return answer;
}

// Alert 1048: the entry cannot start without the studio's location id.
void TellMissingLocationID()
{
    if (MacAppAlert(kNoLocationIDAlert, nullptr, 1) != 2)
        return;
    // The row is selected before the command is posted, so that the preferences find it when they
    // open.
    gLastSelectedPreference = getItemNumberFromConstant(kInternetUploadPrefConstant);
    if (gApplication)
        gApplication->PostCommand(new TPostMenuCommand(kSettingsCommand, 0));
}

} // namespace

// ---- Checks ---------------------------------------------------------------------------

bool FindPos2(const CStr255_AC& pattern, const CStr255_AC& text)
{
    // Compares bytes; an empty pattern is found in every text.
    return text.Bytes().find(pattern.Bytes()) != std::string_view::npos;
}

bool IsValidEmailAddress(const CStr255_AC& address)
{
    const std::string_view text = address.Bytes();
    if (text.find_first_of("/\\\"'+=,;:") != std::string_view::npos)
        return false;
    // Has to come before text.back(), which is undefined for an empty view.
    if (text.empty())
        return false;
    const char last = text.back();
    if (!((last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z')))
        return false;
    if (text.find(".@") != std::string_view::npos || text.find("@.") != std::string_view::npos)
        return false;
    const std::size_t at = text.find('@');
    const std::size_t www = text.find("www");
    if (at != std::string_view::npos && www != std::string_view::npos && www > at)
        return false;
    return at != std::string_view::npos && text.find('.') != std::string_view::npos && text.size() > 5;
}

bool CheckEmailAddressFitsRecord(const CStr255_AC& address)
{
    if (address.Length() <= kStoredEmailAddressLength)
        return true;
    DisplayNormalMessage("This e-mail address is longer than 63 characters and cannot be stored.");
    return false;
}

bool check4CorrectEmail(tEmailRecord record)
{
    // The record is captured by reference, as RunDialog calls the lambda before it returns.
    const IDType answer = RunDialog(kConfirmEmailDialogResource, [&record](TWindow* dialog) {
        SetTextOf(dialog, Id("frst"), CStr255_AC(record.firstName));
        SetTextOf(dialog, Id("emai"), CStr255_AC(record.emailAddress));
    });
    return answer == kOK;
}

// ---- TEnterEmailWindow ------------------------------------------------------------------

void TEnterEmailWindow::DoPostCreate(TDocument* itsDocument)
{
    TResizeToScreenWindow::DoPostCreate(itsDocument);
    // Set before SetRecord, which reads the record at this index.
    fIndex = 0;
    EnableButton(kPrevious, false);
    EnableButton(kNext, true);
    SetRecord();
    if (TView* group = FindSubView(Id("view"))) {
        const CLongRect_AC screen = GetScreenRect();
        const CLongRect_AC frame = group->GetFrame();
        const long width = frame.Width();
        const long height = frame.Height();
        // A screen 1024 wide and a group 800 wide give 512 - 400 = 112. A group wider than the
        // screen would come out negative and is held at 0, so that its left edge stays visible.
        const long left = std::max<long>(0, screen.Width() / 2 - width / 2);
        const long top = std::max<long>(0, frame.top);
        group->SetFrame(CLongRect_AC(left, top, left + width, top + height), true);
    }
    // The picture fills the window's width below its own top.
    if (TView* picture = FindSubView(Id("pict"))) {
        const CLongPoint_AC size = GetSize();
        // Limited to the window's height, so that the top never lies below the bottom: a top of
        // 900 in a window 768 high gives an empty frame at 768.
        const long top = std::min<long>(picture->GetFrame().top, size.v);
        picture->SetFrame(CLongRect_AC(0, top, size.h, size.v), true);
    }
}

void TEnterEmailWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent*)
{
    if (eventNumber != mButtonHit)
        return;
    auto* view = dynamic_cast<TView*>(source);
    if (!view)
        return;
    const IDType id = view->GetIdentifier();
    if (id == kNext) {
        NextRecord();
    } else if (id == kPrevious) {
        PreviousRecord();
    } else if (id == kClear) {
        // Empties the address on the screen only. The names stay, and the table keeps the old
        // address until the next GetRecord.
        SetTextOf(this, Id("emai"), CStr255_AC());
        if (auto* field = FindControl<TEditText>(this, Id("emai")))
            field->BecomeTarget();
    } else {
        // Ends PoseModally in EnterEmailAddress, whose loop decides what the identifier means.
        Dismiss(id);
    }
}

void TEnterEmailWindow::Close()
{
    // The fields are read before the base class closes the window. This happens on every way out,
    // a cancelled entry included, and without the address checks.
    GetRecord();
    TResizeToScreenWindow::Close();
}

void TEnterEmailWindow::EnableButton(IDType id, bool enable)
{
    TView* button = FindSubView(id);
    if (!button)
        return;
    // Enabling and dimming are separate states of a control, and DimState takes the opposite
    // value.
    button->ViewEnable(enable, true);
    if (auto* control = dynamic_cast<TControl*>(button))
        control->DimState(!enable, true);
}

void TEnterEmailWindow::SetRecord()
{
    const tEmailRecord& record = getMyEmailAddresses()->records[fIndex];
    SetTextOf(this, Id("name"), CStr255_AC(record.firstName));
    SetTextOf(this, Id("last"), CStr255_AC(record.lastName));
    SetTextOf(this, Id("emai"), CStr255_AC(record.emailAddress));
    if (auto* field = FindControl<TEditText>(this, Id("emai")))
        field->BecomeTarget();
    if (auto* number = FindControl<TNumberText>(this, Id("one ")))
        number->SetValue(fIndex + 1, true);
    // Zeroed, so that it is an empty Pascal string if GetIndString finds no prompt.
    Str255 prompt {};
    // GetIndString counts from 1, so record 0 takes the first prompt of the list.
    GetIndString(prompt, kEmailPromptsList, static_cast<short>(fIndex + 1));
    SetTextOf(this, Id("text"), CStr255_AC(prompt));
}

void TEnterEmailWindow::GetRecord()
{
    // The fields' texts in MacRoman, cut to the record's 31- and 63-byte
    // fields (one byte a character).
    tEmailRecord& record = getMyEmailAddresses()->records[fIndex];
    record.firstName = CStr31_AC::FromBytes(TextOf(this, Id("name")).Bytes());
    record.lastName = CStr31_AC::FromBytes(TextOf(this, Id("last")).Bytes());
    record.emailAddress = CStr63_AC::FromBytes(TextOf(this, Id("emai")).Bytes());
}

bool TEnterEmailWindow::AddressFitsRecord()
{
    if (CheckEmailAddressFitsRecord(TextOf(this, Id("emai"))))
        return true;
    // Kept in the field, whole, for the customer to correct.
    if (auto* field = FindControl<TEditText>(this, Id("emai")))
        field->BecomeTarget();
    return false;
}

void TEnterEmailWindow::NextRecord()
{
    // Asked before GetRecord, which would cut a longer address to 63 bytes.
    if (!AddressFitsRecord())
        return;
    // Stored before the address is checked, so the table holds the typed text even when the move
    // is refused below.
    GetRecord();
    if (!IsValidEmailAddress(TextOf(this, Id("emai")))) {
        TellInvalidAddress();
        if (auto* field = FindControl<TEditText>(this, Id("emai")))
            field->BecomeTarget();
        return;
    }
    // Going from index 4 to 5 shows the sixth record and turns 'next' off; at 5 the index stays.
    if (fIndex < kLastRecord)
        ++fIndex;
    if (fIndex == kLastRecord)
        EnableButton(kNext, false);
    EnableButton(kPrevious, true);
    SetRecord();
}

void TEnterEmailWindow::PreviousRecord()
{
    if (!AddressFitsRecord())
        return;
    GetRecord();
    // Going from index 1 to 0 turns 'prvs' off; at 0 the index stays.
    if (fIndex > 0)
        --fIndex;
    if (fIndex == 0)
        EnableButton(kPrevious, false);
    EnableButton(kNext, true);
    SetRecord();
}

// ---- TEmailDialogWindow -----------------------------------------------------------------

void TEmailDialogWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit) {
        if (auto* view = dynamic_cast<TView*>(source)) {
            Dismiss(view->GetIdentifier());
            return;
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}

// ---- The entry --------------------------------------------------------------------------

IDType EnterEmailAddress(GWorldPtr picture)
{
    if (getMyInternetUploadPrefs()->locationID <= 0) {
        // The picture belongs to this function from the call on, so this early return has to
        // dispose of it.
        myDisposeGWorld(picture, true);
        TellMissingLocationID();
        return kQuit;
    }

    TEnterEmailWindow* window = nullptr;
    try {
        window = dynamic_cast<TEnterEmailWindow*>(NewTemplateWindow(kEnterEmailWindowResource, nullptr));
    } catch (const CMacException_AC& e) {
        NSLog("The e-mail entry window (view %d) cannot be built: %s", kEnterEmailWindowResource, e.what());
    }
    auto* view = window ? dynamic_cast<TOffscreenPicture*>(window->FindSubView(Id("pict"))) : nullptr;
    // Either the view takes the picture over or it is disposed of here, also when the window could
    // not be built. It must not be used after this point.
    if (view) {
        view->SetOffscreen(picture);
    } else {
        myDisposeGWorld(picture, true);
    }
    if (!window)
        return kQuit;

    tEmailAddresses* table = getMyEmailAddresses();
    IDType result = kNoIdentifier;
    // Each continue poses the same window again with its fields as they are; each break leads to
    // the one Close below.
    for (;;) {
        const IDType answer = window->PoseModally();
        // Read after the window was posed, as 'next' and 'prvs' move the index while it is up.
        const short d = window->GetIndex();
        if (answer == kOK) {
            if (!window->AddressFitsRecord())
                continue;
            window->GetRecord();
            // Taken after GetRecord, so the check and the confirmation see the text as stored, not
            // as typed.
            const tEmailRecord record = table->records[d];
            if (!IsValidEmailAddress(CStr255_AC(record.emailAddress))) {
                TellInvalidAddress();
                continue;
            }
            if (!check4CorrectEmail(record))
                continue;
            if (d < kLastRecord) {
                if (RunDialog(kAnotherEmailDialogResource, [](TWindow*) {}) == kOK) {
                    result = kOK;
                    break;
                }
                // Repeats the checks that have just passed, then moves on: after record 2 the
                // window returns with record 3.
                window->NextRecord();
                continue;
            }
            result = kOK;
            break;
        }
        result = answer;
        if (d >= 1) {
            const IDType listed = RunDialog(kEnteredEmailsDialogResource, [table, d](TWindow* dialog) {
                // Lists the records before the current one. With d = 3 these are records 0 to 2 in
                // 'eml1' to 'eml3', as adding k raises the last character of the code.
                for (short k = 0; k < d; ++k)
                    SetTextOf(dialog, Id("eml1") + IDType(k), CStr255_AC(table->records[k].emailAddress));
            });
            // Confirming the list turns any other answer into 'ok  ', so the earlier addresses
            // count as accepted.
            if (listed == kOK)
                result = kOK;
        }
        break;
    }
    window->Close();
    return result;
}

void RegisterEnterEmailClasses()
{
    RegisterViewClass<TEnterEmailWindow>("TEnterEmailWindow");
    RegisterViewClass<TEmailDialogWindow>("TEmailDialogWindow");
}
