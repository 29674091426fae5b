#pragma once
// TPreviewImageWindow: the sitting's working window ('prev', view resource
// 1202, titled "Image Preview Window"). It shows the current input handler's
// images in one of six modes, each with its own main view built from a view
// resource when the mode is entered and freed when it is left; it owns the
// thumbnail window below it and the state that the sitting's commands share.
//
//   mode 1  '1vue' (1301): one image in the preview view 'cpic'
//   mode 2  '2vue' (1303): two images side by side, 'ctr1' and 'ctr2', each
//           with a preview view 'pvim' and a file-name text 'file'
//   mode 3  '3vue' (1308): the drag-and-drop page
//   mode 4  '4vue' (1302): the one-up preview 'cpic' and its button 'shzb'
//           (the shift-and-zoom window); the window's 'addg' changes its
//           graphic
//   modes 5 and 6 '3vue' (1308): a chroma-key template page; the window's
//           'addg' brings the graphics window 'horo' to the front, else
//           the page asks which of its graphics to change
//
// The views of modes 3 to 6 come from the page-layout subsystem; while their
// view resources do not exist, entering those modes gives the window its
// frame, menus and controls and no main view.
//
// The window is a plain window with a title strip that the framework draws
// (no window-manager decoration): a click in the strip poses the
// cropping-mark dialog of the preview view, a Command-click shows the path of
// the sitting folder and opens the chosen folder; the window cannot be moved.
//
// Main thread only.

#include "foundation/FreeScreenArea.h"
#include "framework/Window.h"
#include "print/PreviewWindowForPrinting.h"
#include "Shared Stuff/School Photography/TKeyEventBehavior.h"

#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "files/Files.h"
#include "system/PlistValue.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AccessIOHandler;
class CLongintList_AC;
struct BrennixCommand;
struct tNewCanvasSizesVersion14;
class THiddenFloatingWindows;
class TImageFileObject;
class TPreviewImage;
class TRedirectedPrintHandler;
class TVORLFileHandler;

inline constexpr IDType kPreviewWindowIdentifier = MakeOSType("prev");
inline constexpr short kPreviewWindowViewID = 1202;

// The main views of the modes and the views inside them.
inline constexpr IDType kMode1ViewID = MakeOSType("1vue");
inline constexpr IDType kMode2ViewID = MakeOSType("2vue");
inline constexpr IDType kPageViewID = MakeOSType("3vue");
inline constexpr IDType kMode4ViewID = MakeOSType("4vue");
inline constexpr IDType kLeftContainerID = MakeOSType("ctr1");
inline constexpr IDType kRightContainerID = MakeOSType("ctr2");
inline constexpr IDType kSideViewID = MakeOSType("pvim");
inline constexpr short kMode1ViewResource = 1301;
inline constexpr short kMode4ViewResource = 1302;
inline constexpr short kMode2ViewResource = 1303;
inline constexpr short kPageViewResource = 1308;

// Windows the preview window opens, closes or finds.
inline constexpr short kRGBValuesWindowViewID = 1208;
inline constexpr short kBackdropWindowViewID = 1006;
// The package information window of a station that takes its customers from
// the browser: in a started sitting, else the one whose notes are read-only.
inline constexpr short kPackageInfoStartedViewID = 1143;
inline constexpr short kPackageInfoViewID = 1141;
inline constexpr IDType kButtonBarID = MakeOSType("wbar");

// The window's commands and change codes.
enum : long {
    cRGBValuesWindow = 1165,
    cFileInfoWindow = 1211,
    cSelectImageWindow = 3333,
    cEnterEmail = 1196,         // the customer's full-screen e-mail entry
    cEmailForMarked = 1212,     // one e-mail address for the marked images
    cPackageButtonWindow = 1213, // the package-button window 'pabu'
    cSlideControlWindow = 1199, // the slide show's control window 'slid'
    kShowThisImage = 1324, // image list change: show this image (the image object)
    cNextCustomer = 1231,
    cPreviousCustomer = 1232,
    cFindCustomer = 1233,
    cEditCustomerRecord = 1234,
    cSaveWithNewCustomerName = 1318,
    cOrderSummaryWindow = 1219,
    cMarkOrderedImages = 1221,
    cSchoolWindow = 1228,
    cGroupCodeAndRename = 6363,   // in school work: mark the images the customer ordered
    cLoadNextUnprocessed = 9998, // posted by the set-up: the production station's first image
    cNewPageUp = 9999,           // posted by the set-up of a production station: the first customer
    kShowCustomersFirstImage = 1335, // image list change: show this image (first of a new customer)
    kRevealImage = 1370,         // image list change: a companion asked to see this image
    cCaptureTrigger = 1371,      // the button station's capture trigger on or off
};
// Alert 1069: the last customer was passed; item 1 goes back to the first.
inline constexpr short kLastCustomerAlert = 1069;
// The new customer's name for a copy of the image: field 'barc', 'ok  ', 'canc'.
inline constexpr short kNewCustomerNameWindow = 1240;
// The print toolbar's texts menu ('pop7'): its item 4 edits the customer's
// record (command 1234), in school work.
inline constexpr short kToolbarTextsMenu = 1714;
// The confirmation of the marked images: the window and one cell.
inline constexpr short kConfirmMarkedWindow = 1543;
inline constexpr short kConfirmMarkedCell = 1539;
inline constexpr IDType kConfirmButton = MakeOSType("YESP");
inline constexpr IDType kNotConfirmed = MakeOSType("NOP ");
inline constexpr short kEditCustomerRecordItem = 4;
// The production line's windows: the customer to confirm ('frst', 'last',
// 'e-ml'), the camera station's waiting note ('stat'), the picture sent,
// and the production station's waiting note; each left by 'ok  ' or 'rtrn'.
inline constexpr short kCustomerConfirmWindow = 2400;
inline constexpr short kCameraStationInfoWindow = 2401;
inline constexpr short kPictureSentWindow = 2402;
inline constexpr short kProductionStationInfoWindow = 2403;
// The progress window of the group codes for the marked images.
inline constexpr short kGroupCodeProgressWindow = 9018;

class DropPageForLayout;

class TPreviewImageWindow : public TWindow, public PreviewWindowForPrinting, public TSchoolSittingStarter {
public:
    TPreviewImageWindow();
    // Every field; the copy shares the windows and handlers and gets its own
    // copy of the list of images in use.
    TPreviewImageWindow(const TPreviewImageWindow& other);
    // The teardown of the sitting's window (see the .cpp for its order).
    ~TPreviewImageWindow() override;
    TPreviewImageWindow* Clone() const override { return new TPreviewImageWindow(*this); }

    // ---- Framework hooks -------------------------------------------------------
    void DoPostCreate(TDocument* itsDocument) override;
    // The framework's handling, then the window's own controls.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // 1165 opens the RGB values window, 1211 the file-info window, 3333 the
    // select-image dialogue; the rest goes on.
    void DoMenuCommand(CommandNumber command) override;
    void DoSetupMenus() override;
    // The continuing idle phase runs the button station's capture trigger
    // (PreviewCaptureTrigger.cpp); always false.
    bool DoIdle(IdlePhase phase) override;
    // Command-Delete moves the shown image to the trash (on a page, the
    // image of its only image node); every command key then goes on.
    void DoCommandKeyEvent(TToolboxEvent* event) override;
    // The window's keys (PreviewKeys.cpp): the function keys print packages,
    // 'p' and 'l' turn the image (outside school work), Delete and keypad
    // Clear empty the shown image after alert 1043, Escape goes back to the
    // main window, Tab hides or shows the floating windows, the page keys
    // page through templates and unprocessed images. Command keys and what
    // the window does not take go on to the framework.
    void DoKeyEvent(TToolboxEvent* event) override;
    // Title-strip clicks: kEventWindowClickDragRgn (the drag region, part
    // code 4) poses the cropping-mark dialog unless it is a path click;
    // kEventWindowPathSelect shows the path pop-up.
    OSStatus HandleWindowEvent(void* call, TWindowEvent& event) override;
    // Floating windows follow the window; in mode 3, 5 or 6 a template saved
    // by the design window is loaded again.
    void Show(bool state, bool redraw) override;

    // ---- Modes ------------------------------------------------------------------------
    short GetMode() const override { return fMode; }
    // Enters `newMode`; with `force` the mode is rebuilt even when current.
    void DoModeChange(short newMode, bool force);
    // The main view of a mode (modes 1-6), or null.
    TView* GetPreviewMainView(short mode) const override;
    // The drag-and-drop page of a mode's main view (modes 3, 5, 6), when it
    // is made; else null.
    DropPageForLayout* GetDropPage(short mode) const;
    // Frees the mode's main view and builds it again at (0, 0); null for a
    // mode outside 1-6 or when its view resource cannot be made.
    TView* CreatePreviewMainView(short mode);
    void DestroyPreviewMainView(short mode);

    // ---- Frame --------------------------------------------------------------------------
    // From the screen that holds most of the window and the thumbnail strip.
    void SetWindowToDefaultFrameSize();
    void SetWindowToDefaultLocation();
    // Narrows the window by 282 pixels when the view still fits.
    void ComputeMaxWindowFrameSizeForView(TView* view);
    // Sizes the window for the view and lays the view out in it.
    void SetFrameSizeAndCenterViewInIt(TView* view);

    // ---- Image queries ------------------------------------------------------------------
    // The image a single-image print uses: 1 while the current canvas's
    // template mode is not 1 (unless forced), else the shown image's number;
    // -1 when there is none.
    short GetImageToPrint(bool force) const override;
    // The image being worked on: the shown image in modes 1, 2 and 4; in
    // modes 5 and 6 the image of the page's first image node, when the page
    // holds an image object; else -1.
    short GetCurrentImageInOperationsWindow() const override;
    // The image object being worked on: the shown one in modes 1 and 4; in
    // modes 3, 5 and 6 that of the page's only image node (none when the
    // page holds more than one image object).
    TImageFileObject* GetCurrentImageObject() const;
    // Stores the colour adjustment of 'cpic' into the image it prints.
    bool SetColorAdjustSettings();
    // Turns the shown image towards portrait (true) or landscape.
    void RotateSelectedImage(bool toPortrait);
    // The image numbers the page's image nodes show, in node order (empty
    // without a page).
    std::unique_ptr<CLongintList_AC> GetCurrentImagesUsed() const;
    // Shows the listed images in the page's image nodes in order, skipping
    // numbers that are no image of the sitting, until every node shows one.
    // A list of different images first marks the page's first drag done, so
    // that the first image does not fill the page as a whole.
    void SetCurrentImagesUsed(const CLongintList_AC* images);
    // Every image node of the page refers to `image` without reading it.
    void SetCurrentImageUsed(TImageFileObject* image);
    // The list kept across a template reload.
    CLongintList_AC* GetImagesInUse() const { return fImagesInUse.get(); }
    // Mode 4: the one-up view's shift and zoom; modes 5 and 6: every image
    // node's key; each into its image file. Other modes save nothing.
    void SaveCurrentImageSettings() override;

    // ---- Thumbnails and floating windows -----------------------------------------------------
    // Makes the thumbnail window for `count` images and shows the first (or
    // last) image.
    void SetNumberOfFiles(short count);
    TWindow* GetThumbnailWindow() const { return fThumbnailWindow; }
    // Hides (false) the visible floating windows except the video window and,
    // with keepThumbnails, the thumbnail window; shows them again (true).
    void ShowFloatWindows(bool show, bool keepThumbnails);
    bool HasHiddenFloatWindows() const { return fHiddenFloatWindows != nullptr; }

    // ---- Chroma-key templates ------------------------------------------------------------------
    // Shows `templateFile` as the window's template: the page is built again
    // from it and the images the page showed come back into its nodes.
    void SetNewCKTemplate(const FSSpec& templateFile);
    // Mode 6, a page with one image object: the template's stored key goes
    // into the image file of the page's first image node.
    void LoadDefaultCKSettingsFromTemplate();
    const FSSpec& GetTemplateSpec() const override { return fTemplateSpec; }
    // Mode 4's placement of the one-up view for printing: its shift, with
    // its zoom, its graphic and the size (h width, v height) of its preview
    // offscreen in the outputs; (0, 0) in every other mode, the outputs
    // untouched.
    CPoint_AC GetOffsetOfPreviewImage(CPoint_AC& imageSize, short& zoom, CStr255_AC& category,
                                      CStr255_AC& fileName);
    // Mode 4: the part of the preview image the one-up view shows.
    bool GetOneUpSourceRect(Rect& source) const override;

    // ---- Side by side and the button bar ---------------------------------------------------------
    void ShowTwoSideBySide(bool highResolution);
    TView* GetTestWindowBar() const;
    // Makes the bar (view resource 1401) at (0, 0) unless there is one.
    void CreateTestWindowBar();

    // ---- Printing -----------------------------------------------------------------------------------
    // The image a canvas prints: 1 unless the canvas's template prints the
    // current image, else the shown image ('cpic' in modes 1 and 4, the left
    // 'pvim' in mode 2), 1 in modes 5 and 6, -1 in mode 3 or without one.
    short GetImageToPrint(const tNewCanvasSizesVersion14* canvas) const;
    // The shown image, for package prints (1 in modes 5 and 6).
    short GetCurrentImage() const;
    // The image of the page's only image node; -1 without the page.
    short GetCurrentImageToPrint() const;
    // The page rendered for printing, owned by the caller: through the
    // system printer's handler and the chooser canvas with `chooser`, else
    // through the current printer and canvas; `flag` is the renderer's
    // preview flag. Null when nothing could be rendered.
    GWorldPtr GetPrintOffscreen(bool saveToFile, bool flag, bool chooser) override;
    // Before a print: the shown shift-and-zoom, graphics and horizontal
    // overlay windows ('shzo', 'ouol', 'horo') are finished through their
    // 'done'; a shown chroma-key tool window 'ckto' saves its settings and
    // closes. Hidden tool windows are left alone.
    void CloseToolWindows();
    // Prints the current canvas (the current package in package mode unless
    // saving to a file) through one print request.
    void Print(short mode, bool preview, bool saveToFile, bool background, bool priority);
    // Prints a package (0: the operator chooses it in dialog 1385). The
    // request's result; -1 without packages or when the dialog was not
    // dismissed by one of its print buttons.
    short PrintPackage(short package, bool background, bool preview, bool priority);
    // The prints an image makes as it comes up (in the background): its
    // package, or the current canvas (the chosen package in package mode).
    // No operator finished a job with them, so they report no production
    // job done and fetch none, and can never start a chain of prints.
    short PrintPackageAsImageComesUp(short package);
    void PrintAsImageComesUp(short mode);
    // The print-variant commands 1170-1178.
    void ChoosePrintOption(long command);
    // Makes the system printer's view (view resource 1009, off screen) with
    // its print handler and the window's redirected print handler; nothing
    // when the view cannot be made.
    void AttachAPrintHandler();
    // The system printer's print of the current canvas: printed through the
    // redirected handler with `command`, or previewed or saved to a file.
    bool DoChooserPrint(bool preview, bool saveToFile, long command) override;
    TNamedStdPrintHandler* GetSystemPrintHandler() const override { return fNamedPrintHandler; }
    TRedirectedPrintHandler* GetRedirectedPrintHandler() const { return fRedirectedPrintHandler; }
    short PrintThisPackageForAllImages(bool markedOnly);
    void SetPrintPackageMode(bool on);
    void SetPrintPackageModeManual(bool on);
    bool GetPrintPackageMode() const { return fPrintPackageMode; }
    TWindow* GetPrintToolbar() const { return fPrintToolbar; }
    // Before leaving the sitting: false, after telling the operator, while
    // the video recorder records.
    bool ReadyToExit();
    // Before the return to the main window: false when the operator must stay
    // (the special package did not validate).
    bool PrintSpecialPackage();
    // Before a new customer: false when printing was wanted but the package
    // did not validate.
    bool PrintSpecialPackage2();
    // Loads the next unprocessed image of the folder into the page.
    void LoadNextImage();

    // ---- Customers of a school sitting (CustomerNavigation.cpp) -----------------------------------
    // `customer` becomes current and the image list is filled again from the
    // sitting folder (only that customer's images unless all are shown); true.
    bool SetForNewCustomer(const CStr255_AC& customer);
    // The neighbouring customer by info files, in school mode outside a
    // started sitting; true when the customer changed. Past the last one
    // alert 1069 offers the first (still false).
    bool GetNextCustomer();
    bool GetPreviousCustomer();
    // The operator looks the customer up in the open student database window
    // ('ipwd'); the record shown when it is left with 'ok  ' becomes the
    // current customer (true). False when cancelled, or without the window or
    // its records.
    bool FindCustomer();
    // Opens the current customer's record (the nearest one, the last when
    // none follows) on the database window's edit tab; always false.
    bool GetCustomerAndEdit();
    // Copies the image being worked on to a customer the operator names in
    // window 1240 (with that customer's info file); false without an image.
    bool SaveCurrentWithNewName();
    // Shows the list's image of that name and brings the application forward.
    void FindImageAndLoad(const CStr255_AC& name);
    // Commands 1231-1234, 1318 and 9998; true when `command` was one of them.
    bool DoCustomerCommand(CommandNumber command);
    void SetupCustomerCommands();
    // The toolbar's item for the customer's record, enabled in school work.
    static void SetupCustomerRecordItem();

    // ---- School sittings (SchoolSitting.cpp) --------------------------------------------------------
    // Ends the current customer (backed up, the companions told) and starts
    // the customer `id` (empty: the operator is asked): his images in the
    // list, the school view reset, numbering from 1. True when the window is
    // ready for the next customer or nothing needed doing; false when the
    // change was refused or abandoned (the previous customer stays).
    bool NewSchoolPhotographySitting(const CStr255_AC& id) override;
    // The shown image into (Load) or out of (Save) the school order view
    // 'scho' of the open window 'spho'; nothing without it.
    void LoadSchoolInfo();
    void SaveSchoolInfo();
    // The finished customer leaves, before his images leave the list: the
    // order typed for the image on show is written, his images with e-mail
    // addresses go to the upload folder, and neither the order window nor
    // the e-mail dialog keeps anything of him.
    void LeaveCustomer();
    // 1197 (the next customer), 1219 (the order summary), 1221 (mark the
    // ordered images), 1228 (the school order window) and 6363 (group code
    // and rename); true when `command` was one of them.
    bool DoSchoolCommand(CommandNumber command);
    // 6363: asked "Get Groupcode and Rename files?"; on "YES" the images,
    // once linked to a group code, are renamed "<code>_<n>.<ext>"; the list
    // is emptied and the school sitting starts for the code.
    void GroupCodeAndRename();
    // Each image of the list renamed "<code>_<n>.<ext>" in its folder. A code
    // that is not one path component renames nothing; a name that is taken
    // is never overwritten. The names of the files not renamed.
    std::vector<std::string> RenameImagesToGroupCode(const CStr255_AC& code);

    // ---- The companion browser ------------------------------------------------------------------
    // Kind 0 reports a normal return; any other kind sends "StartOver" for
    // that text, else the error form with the window's sitting id.
    void SendNotification(short kind, CStr255_AC text);
    long GetSittingID() const { return fSittingNumber; }
    void SetSittingID(long sittingID) { fSittingNumber = sittingID; }

    // ---- Group codes and the production station (PreviewGroupCodes.cpp) ---------------------------
    // The group codes the group-code service (the advanced preferences'
    // address) holds for the camera handler's current ticket: an array of
    // texts, whose first becomes the current ticket; null when the reply
    // says no codes were found or no reply came.
    PlistValue FindGroupNumberWithTicketNumber();
    // School work: the ticket is asked for (or `id` taken) and the list is
    // filled with the images of every group code of the ticket. Always true.
    bool NewGroupCodeSearchSitting(const CStr255_AC& id);
    // Asks the group-code service (the barcode preferences' address) for one
    // new code for the marked images and makes it the input handler's group
    // code; false, after telling the operator, when no usable code came.
    bool LinkMarkedFilesToGroupCode();
    // The marked images in the confirmation window (view resource 1543):
    // 'canc' without marked images; after 'YESP' the checked cell's image is
    // shown and the images are linked ('YESP', or 'NOP ' when that failed);
    // otherwise the window's answer.
    IDType ShowMarkedImagesToConfirm();
    // Fills the confirmation window's view 'view' with one cell (view
    // resource 1539) per marked image, three to a row.
    void CreateViewsForMarked(TWindow* window);
    // True, after telling the operator, when the command carries a network
    // error (a failed transfer or a reply that is no XML document).
    bool DoErrorChecking(const BrennixCommand& reply);
    // Tells the production service the finished job (the current file) and
    // its background; true when both were saved.
    bool SendToServerForProductionStation();
    // Tells the production service a green-screen customer's image (its full
    // path) and background; true when both were saved, false without a
    // request when the path cannot be made.
    bool SendServerCommandWithCKTemplateAndFilePath(const FSSpec& file);

    // ---- The production line (ProductionLine.cpp) --------------------------------------------------
    // In a started sitting: the next customer of the station, confirmed by
    // the operator in window 2400, becomes the sitting's customer (his
    // images in the list, his background template loaded). Outside a sitting
    // the next production job is fetched instead. 1 when a customer was
    // loaded, else 0.
    short DoNewPageUpStuff();
    // The next production job: its data into the customer buffer and the
    // predefined texts, its image (inside the production server folder or
    // the main images folder) as the only image of the list, its background
    // template loaded.
    void DoNewPageUpStuffForProductionStation();
    // Mode 6: the page's picture copied into the production server folder
    // (verified, with its key and masks), reported, then the next customer.
    void DoNewPageDownStuff();
    // For each marked image in turn: a new group code from the group-code
    // service, then the package printed under it. False, after naming every
    // image that got no code, when the last one failed; false at once
    // without marked images. A production station's job is reported done,
    // and the next fetched, once every marked image printed.
    bool GetGroupCodeForMarkedFilesAndSetToPrinter(short package);
    // The WEXO kiosk's customer from the exchange folder's sitting file:
    // customer buffer, sitting number, student, background template, and the
    // list refilled; the kiosk is told what went wrong.
    void DoSetDefaultsForWEXOCustomer();

    // ---- E-mail entries (PreviewEmailEntry.cpp) ---------------------------------------------------
    // The customer's full-screen entry over the image on show in 'cpic'
    // (modes 1 and 4): two beeps without an image; on 'ok  ' the image is
    // left in the internet-upload folder. Idle work stops meanwhile in a
    // started sitting.
    void GotoEnterEmailWindow();
    // One address (dialog 1262, offered the last one) for every marked image.
    void EnterEmailForMarked();
    const CStr255_AC& GetEmailAddress() const { return fEmailAddress; }

    // ---- The button station's capture trigger (PreviewCaptureTrigger.cpp) -------------------------
    bool IsCaptureTriggerOn() const { return fCaptureTriggerOn; }
    // 1371 makes the board's handler when there is none and switches the
    // trigger on or off; true when `command` was it.
    bool DoCaptureTriggerCommand(CommandNumber command);
    void SetupCaptureTriggerCommand();

    // ---- State ----------------------------------------------------------------------------------
    bool IsSmallScreen() const { return fSmallScreen; }
    bool IsWideScreen() const { return fWideScreen; }
    short GetSlideIndex() const { return fSlideIndex; }
    void SetSlideIndex(short index) { fSlideIndex = index; }

    // ---- The slide show ---------------------------------------------------------------------------
    // Starts a stopped show, stops a running one.
    void GotoSlideShow();
    // One step of the normal show, only while this is the active window: the
    // next image (of the marked ones when the preferences say so and there
    // are marks) in 'cpic', in mode 2 the next two; the slide index grows.
    void ShowNextImage();
    // This is the front window that is not floating.
    bool IsActiveWindow() const;
    short GetSpecialColorItem() const { return fSpecialColorItem; }
    bool GetBarcodeMode() const { return fBarcodeMode; }
    // Barcode entry on (whatever `on` says, the field is stored): scanned ids
    // reach NewSchoolPhotographySitting through the window's key behaviour
    // 'keye', made once.
    void SetBarcodeMode(bool on);
    const FSSpec& GetDefaultFolderSpec() const { return myDefaultFolderSpec; }
    TWindow* GetBackdropWindow() const { return fBackdropWindow; }
    // The image of the first image node of the current mode's page when the
    // page holds exactly one image object; none without one or when the
    // node is empty.
    TImageFileObject* PageSingleImage() const;

private:
    TPreviewImage* ShownPreviewView() const; // 'cpic' (modes 1, 4) or 'pvim' of 'ctr1' (mode 2)
    // Before the mode's view goes: the file of the picture it shows, when it
    // shows one (in modes 3, 5 and 6 the page's only picture).
    void RememberShownImage();
    // The new view of mode 1 or 4 shows the remembered picture, found in the
    // list by its file; one that has left the list is not shown, and no
    // other takes its place.
    void ShowRememberedImage();
    TPreviewImage* SidePreview(IDType container) const;
    // The first image node of the current mode's page when the page holds
    // exactly one image object; else none.
    TPreviewImage* PageSingleNode() const;
    void SetControls(short mode);
    // The controls the mode shows in the row along the top of the window,
    // placed one after the other from the end of the button bar's mode popup;
    // the bar's folder text takes the room left after them.
    void ArrangeControlRow();
    // Mode 3 on a canvas whose template is missing: the print toolbar's
    // printer and canvas popups are enabled, so that another canvas can be
    // picked.
    void OfferAnotherCanvasWithoutTemplate();
    // Fills the drag-and-drop page of modes 3, 5 and 6 from the mode's template.
    void FillDropPage(short mode, TView* mainView);
    // The template chooser of modes 5 and 6 (dialog 2142): its answer; on
    // 'ok  ' the chosen template becomes the window's template file.
    IDType ChooseTemplateOfPage();
    // 'chtm': the template window of the mode ('cktw'), opened or brought
    // to the front.
    void OpenTemplateWindow();
    void SetModeMenus(short mode);
    void SetPackageTab(short mode);
    bool SittingHasMarkedImage() const;
    void ShowPathPopup();
    // The barcode key behaviour 'keye', once.
    void AttachKeyBehavior();
    void OpenRGBValuesWindow();
    // Makes the print toolbar of the preview preference `level` (none for
    // levels without one) and opens it.
    void CreatePrintToolbar();
    // The floating windows off the work: the toolbar in its place for the
    // mode, every other one (but the strip) moved clear of the work areas
    // (PreviewWorkAreas) and of the others.
    void KeepFloatingWindowsOffTheWork();
    // The school order window 'spho' with its customer, in customer-order work.
    void OpenSchoolWindow(TVORLFileHandler* handler);
    // One step of the capture trigger's state machine; false when the
    // trigger is no longer to be idled.
    bool StepCaptureTrigger(AccessIOHandler& device);

    // Fields: the record of the window. Where the older description of the
    // window names one differently, its name follows in brackets.
    TWindow* fThumbnailWindow { nullptr };           // 'tnwd', made by SetNumberOfFiles
    TWindow* fPrintToolbar { nullptr };              // [fPrintToolbarWindow] the print toolbar; none yet
    short fMode { 0 };                               // 4, then the start-up mode
    bool fSmallScreen { false };
    bool fPrintPackageMode { false };
    std::unique_ptr<THiddenFloatingWindows> fHiddenFloatWindows; // none unless hidden
    short fSlideIndex { 999 };                       // [fSlideShowIndex]
    FSSpec fTemplateSpec {};                         // [fCKTemplateSpec]
    // The file of the picture last on show, kept across the changes of mode
    // (each mode builds its view anew): the single-picture views of modes 1
    // and 4 show it again at once while it is still in the list.
    FSSpec fShownImageFile {};
    bool fWideScreen { false };
    bool fBarcodeMode { false };
    TEventHandler* fKeyBehavior { nullptr };         // [fKeyEventBehavior] none yet
    TView* fPrintView { nullptr };                   // the system printer's view (1009), off screen
    TNamedStdPrintHandler* fNamedPrintHandler { nullptr };         // owned by fPrintView
    TRedirectedPrintHandler* fRedirectedPrintHandler { nullptr };  // owned by the window
    FSSpec myDefaultFolderSpec { -1, -1, {} };
    long fSittingNumber { 0 };                       // [fSittingID], the service's number whole
    short fSpecialColorItem { 1 };                   // [fSepiaChoice]
    bool fPagingBusy { false };                      // [fChangingCustomer]
    std::unique_ptr<CLongintList_AC> fImagesInUse;   // [fCurrentImagesUsed]
    // The address last given to the marked images.
    CStr255_AC fEmailAddress;
    bool fCaptureTriggerOn { false };
    // While a run of package prints serves one production job (a group code
    // per marked image), a print does not report the job done: the run does,
    // once, when every print was made. fJobPrinted notes a print that would
    // have.
    bool fHoldJobReport { false };
    bool fJobPrinted { false };
    // The backdrop behind the window (view resource 1006), closed with it.
    TWindow* fBackdropWindow { nullptr };
};

// The open preview window, or null.
TPreviewImageWindow* GetPreviewImageWindow();
// Where the shown preview window's work lies on the screen: its shown
// controls and, in mode 6, those of the template window beside the page
// (its list among them); as views, mode 1's picture as drawn and the
// chroma-key page of modes 5 and 6. Floating windows keep off them.
FloatingWindowsWork PreviewWorkAreas();
// isNewOneUpMode() and IsSpecialReturnToMainPrinting belong to the print
// request (print/PreviewWindowForPrinting.h).

// The application keeps the sitting's preview window; the application's
// layer gives at start-up what a preview window calls as it goes, so that
// the application forgets it.
using PreviewWindowGoneHandler = void (*)(TPreviewImageWindow* window);
void setPreviewWindowGoneHandler(PreviewWindowGoneHandler handler);

// The thumbnail cell width and window height from the preview preferences'
// thumbnail size (1: 56 and 106, 2: 105 and 162, 3: 194 and 220; another
// size changes nothing). The application calls it before it makes the
// preview window.
void SetupGlobal4WindowSizes();

// The width of the window for a main view: with `reserve`, 282 narrower when
// that still holds the view (negative widths count as 0).
short ComputeMaxWindowWidth(CRect_AC window, CRect_AC view, bool reserve);
// Where a view is centred in the window (280 reserved on the right with
// `reserve`); negative values become 0.
CPoint_AC CenterPreviewImageView(CRect_AC window, CRect_AC view, bool reserve);

// Finds the template `name` in the category folder `category` of the
// chroma-key template folder (the chroma-key preferences' default folder
// when both are the same) and shows it in the preview window. Each must be
// one path component. False, with "No such CK template!" unless in WEXO
// mode, when there is no such template.
bool loadSelectedCKTemplate(CStr255_AC category, CStr255_AC name);
// The preview window (when open) shows `templateFile`, a template of
// `category`; an open template window 'cktw' shows the category in its
// popup 'fold' (the first item of that name, else one that differs only in
// case) and in its list 'layo'.
void ShowCKTemplateOfCategory(const FSSpec& templateFile, const CStr255_AC& category);

// The capture trigger's state, kept between idle calls; 0 whenever a preview
// window is made. A cycle runs 0, 1 (until the start button), 2, 3 (until the
// first grab signal), 4 (until the second), 5 (until the button is released),
// then 1 again; a grab the camera refused is tried again (7 the first, 6 the
// second) until it is taken. The error state is left only by a new preview
// window.
extern UInt16 gAccessIOState;
enum : UInt16 {
    kAccessIOStateStart = 1,            // waiting for the start button
    kAccessIOStateGetBarCode = 2,       // start the next customer
    kAccessIOStateWait1stGrab = 3,
    kAccessIOStateWait2ndGrab = 4,
    kAccessIOStateWaitDone = 5,         // lamps off, waiting for the button's release
    kAccessIOStateWait2ndGrabRetry = 6, // the second grab failed
    kAccessIOStateWait1stGrabRetry = 7, // the first grab failed
    kAccessIOStateHasERROR = 0x9800,    // no camera was there to grab
};
// Reads the board's input byte into `value`: 0, the board's error code when
// the read failed twice, -99 when the board could not be found again, -98
// without the board's handler.
short doReadInputPortLoop(unsigned char& value);

// Set while the video recorder reports that it records (its notifications
// set and clear it).
extern bool gCurrentlyRecording;

// The last category chosen (of graphics or chroma-key templates) is the
// category pickers' gLastCategory (editor/GraphicsCategoryPickers.h).
// Set while the colour-option popup reloads the template.
extern bool gLoadThroughSpecialColorPopup;

// The title strip's path pop-up lists the sitting folder first, then each
// folder above it; its test seam is SetPathPopupResponder.
#include "foundation/WindowPathMenu.h"

TView* _DefaultConstructor_TPreviewImageWindow();
