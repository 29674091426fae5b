/*
 * Turns a click on a package button into a print run, a processed mark or an upload job, and keeps
 * the button titles in step with the stored packages. A hit arrives in DoEvent, which derives the
 * package number from the button's identifier and passes it to PressPackage; that looks at the
 * package's name first, then at its code, and treats what is left as an ordinary print. The view
 * keeps no state of its own: packages and preferences are read at each call, and the preview
 * window is looked up per click and may be absent.
 */
#include "preview/TPackageButtonView.h"

#include "preview/TPreviewImageWindow.h"

#include "foundation/CocoaContext.h"
#include "foundation/EventPolling.h"
#include "foundation/PostedCommands.h"
#include "layout/TLayoutView.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PackageEntries.h"
#include "prefs/PreviewPrefs.h"
#include "print/jobs/JobWriterState.h"
#include "printers/PrintServerPrefs.h"
#include "sittings/ProcessedPhotoMarkers.h"
#include "sittings/TImageFileObject.h"

#include "base/MacException_AC.h"
#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Bundle.h"
#include "system/Log.h"

#include <QString>

namespace {

constexpr IDType kReturnButton = MakeOSType("rtrn");
constexpr IDType kFirstPackageButton = MakeOSType("pck0");
constexpr IDType kPackageButtonWindowID = MakeOSType("pabu");
constexpr IDType kButtonView = MakeOSType("pkbv");
constexpr IDType kConfirmedAnswer = MakeOSType("YESP");
constexpr IDType kOKButton = MakeOSType("ok  ");
constexpr short kButtonWindowView = 1243;
constexpr short kLargeButtonWindowView = 1261;
constexpr short kConfirmPackageView = 1244;
constexpr short kReturnStrings = 4010;
// Bounds both the title loop in ShowPackages and the identifiers that DoEvent accepts as package
// buttons.
constexpr short kMaxPackageButtons = 255;

// Trims and upper-cases, so that a name or code stored as " vorl-hx " still matches the literals
// in PressPackage.
QString Upper(const CStr255_AC& text)
{
    return QString::fromStdString(text.ToUtf8()).trimmed().toUpper();
}

// The operator's answer to the package confirmation (view resource 1244).
bool ConfirmPackage(const CStr255_AC& name)
{
    TWindow* dialog = nullptr;
    try {
        dialog = NewTemplateWindow(kConfirmPackageView, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The package confirmation (view %d) cannot be built: %s", kConfirmPackageView, e.what());
    }
    // A dialog that cannot be built counts as a refusal, so the package does not print.
    if (!dialog)
        return false;
    if (auto* text = dynamic_cast<TStaticText*>(dialog->FindSubView(MakeOSType("pack"))))
        text->SetText(name, false);
    const bool ok = dialog->PoseModally() == kOKButton;
    dialog->Close();
    return ok;
}

short BackgroundPrinting()
{
    return getMyPrintServerPrefs()->enableBackgroundPrinting;
}

} // namespace

// The number is added to the four-character code as an integer and runs on past the digits: 1
// gives 'pck1', 10 gives 'pck:'. From 208 on the sum carries into the third letter, so identifiers
// must be computed here and not spelled out by hand.
IDType TPackageButtonView::ButtonID(short n)
{
    return IDType(kFirstPackageButton + IDType(n));
}

void TPackageButtonView::ShowPackages(bool redraw)
{
    const short packages = GetNumberOfPackages();
    for (short n = 1; n <= kMaxPackageButtons; ++n) {
        auto* button = dynamic_cast<TButton*>(FindSubView(ButtonID(n)));
        // The first missing number ends the loop, so a template must number its buttons from 1
        // without a gap; a button after a gap would keep its old title and state.
        if (!button)
            break;
        // With 5 packages and 12 buttons, 1 to 5 get names and are enabled, and 6 to 12 read
        // "Unavailable" and are dimmed.
        const bool available = n <= packages;
        button->SetText(available ? GetMyPackageName(n) : CStr255_AC("Unavailable"), redraw);
        EnableControl(button, available);
    }
}

void TPackageButtonView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    ShowPackages(false);
    if (auto* back = dynamic_cast<TButton*>(FindSubView(kReturnButton))) {
        // Zeroed first, so the title is a valid empty Pascal string if the lookup writes nothing.
        Str255 text = { 0 };
        GetIndString(text, kReturnStrings, 1);
        back->SetText(getMyAdvanced2Prefs()->wexoStuff ? CStr255_AC("Start Over") : CStr255_AC(text), false);
    }
}

// The LOCK and upload branches answer true and end the event. An ordinary package answers false,
// printed or refused, so DoEvent still passes the hit to the base class.
bool TPackageButtonView::PressPackage(TView* button, short n)
{
    TPreviewImageWindow* preview = GetPreviewImageWindow();
    // Dimmed while the work runs, so a second click cannot start the same package again. Each
    // return path below has to enable it again.
    EnableControl(button, false);
    const CStr255_AC name = GetMyPackageName(n);
    // The name is tested before the code: a package named LOCK only marks the image, whatever its
    // code says.
    if (Upper(name) == "LOCK") {
        // The page's single image is recorded as processed; nothing prints.
        if (TImageFileObject* image = preview ? preview->PageSingleImage() : nullptr)
            if (TFile* file = image->GetFile())
                updateProcessFile(1, FSSpecToNSStringPath(file->GetFileSpec()));
        EnableControl(button, true);
        return true;
    }
    const QString code = Upper(GetMyPackageUPC(n));
    if (code == "VORL-HX") {
        if (preview && preview->ShowMarkedImagesToConfirm() == kConfirmedAnswer) {
            // A global switch that must be on before the print starts and off afterwards, or the
            // next ordinary package would run in upload mode too.
            setSpecialHighresPelmoUploadMode(true);
            preview->SaveCurrentImageSettings();
            preview->PrintPackage(n, BackgroundPrinting() != 0, false, false);
            setSpecialHighresPelmoUploadMode(false);
        }
        EnableControl(button, true);
        return true;
    }
    if (code == "VORL-HX2") {
        // Unlike the branch above, this one asks nothing first and works on the marked files'
        // group code instead of calling PrintPackage.
        setSpecialHighresPelmoUploadMode(true);
        if (preview) {
            preview->SaveCurrentImageSettings();
            preview->GetGroupCodeForMarkedFilesAndSetToPrinter(n);
        }
        setSpecialHighresPelmoUploadMode(false);
        EnableControl(button, true);
        return true;
    }
    const bool ok = getMyPreviewPrefs()->warnBeforePrintingPackage ? ConfirmPackage(name) : true;
    if (ok && preview) {
        // The settings are saved before the job is started, as in the upload branches.
        preview->SaveCurrentImageSettings();
        preview->PrintPackage(n, BackgroundPrinting() != 0, false, false);
    }
    EnableControl(button, true);
    return false;
}

void TPackageButtonView::Return()
{
    TPreviewImageWindow* preview = GetPreviewImageWindow();
    // Without a preview window there is no sitting to restart, so this case too falls through to
    // the menu command.
    if (getMyAdvanced2Prefs()->wexoStuff && preview) {
        preview->NewSchoolPhotographySitting(CStr255_AC());
        return;
    }
    // Posted and not carried out here, so the sitting is left from the command queue and not from
    // inside the button's own event.
    if (gApplication)
        gApplication->PostCommand(new TPostMenuCommand(cReturnToMainWindow, 0));
}

void TPackageButtonView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    // A button's only event is its hit (3); the focus events a button's
    // widget may send besides must not leave the sitting twice.
    if (id == kReturnButton && eventNumber == mButtonHit) {
        // The lower bound is exclusive: 'pck0' itself is no package, and the difference below
        // gives 1 to 255.
        Return();
    } else if (eventNumber == mButtonHit && view && id > kFirstPackageButton
               && id <= kFirstPackageButton + IDType(kMaxPackageButtons)) {
        if (PressPackage(view, short(id - kFirstPackageButton)))
            return;
    }
    TView::DoEvent(eventNumber, source, event);
}

// ---- The window ------------------------------------------------------------------------------

TWindow* MakePackageButtonWindow()
{
    const short resource = getMyPreviewPrefs()->halfSizeThumbnailWindow ? kButtonWindowView : kLargeButtonWindowView;
    try {
        return NewTemplateWindow(resource, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The package-button window (view %d) cannot be built: %s", resource, e.what());
    }
    return nullptr;
}

void ShowCurrentPackages()
{
    // Does nothing while the window is closed; its buttons get their titles in DoPostCreate when
    // it is opened.
    if (TWindow* window = FindWindowWithIdentifier(kPackageButtonWindowID))
        if (auto* buttons = dynamic_cast<TPackageButtonView*>(window->FindSubView(kButtonView)))
            buttons->ShowPackages(true);
}

void ShowPackageButtonWindow()
{
    if (TWindow* window = FindWindowWithIdentifier(kPackageButtonWindowID)) {
        // The titles are refreshed before the window comes forward, so outdated package names are
        // not brought to the front.
        ShowCurrentPackages();
        window->Select();
        window->Show(true, true);
        return;
    }
    if (TWindow* window = MakePackageButtonWindow())
        window->Open();
}

void ShowPackageButtonWindowForMode(short mode, bool wideScreen)
{
    TWindow* window = FindWindowWithIdentifier(kPackageButtonWindowID);
    // A mode change never opens the window; it only shows or hides one that exists.
    if (!window)
        return;
    // Mode 2 with wideScreen false hides the window, as does any mode not named here.
    const bool shown = mode == 1 || mode == 4 || mode == 5 || mode == 6 || (mode == 2 && wideScreen);
    if (shown) {
        ShowCurrentPackages();
        window->Show(true, true);
        window->Select();
    } else {
        window->Show(false, true);
    }
}

void ClosePackageButtonWindow()
{
    if (TWindow* window = FindWindowWithIdentifier(kPackageButtonWindowID))
        window->Close();
}

void RegisterPackageButtonClasses()
{
    RegisterViewClass<TPackageButtonView>("TPackageButtonView");
}
