#include "dropview/ExternalVideoMonitors.h"

#include "dropview/TDropView.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/CropGeometry.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/OffscreenCopying.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/StringUtilities.h"
#include "imaging/Offscreen.h"
#include "imaging/OffscreenPicture.h"
#include "imaging/Resampler.h"
#include "preview/TPreviewImageWindow.h"
#include "print/PreviewWindowForPrinting.h"
#include "sittings/ExternalMonitors.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CLongintList_AC.h"
#include "files/Files.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "graphics/TextBox.h"
#include "system/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

TExternalVideoWindowServer* gExternalVideoWindowServer = nullptr;
SittingFolderStrings gSittingFolderStrings = nullptr;

const IDType kSlideShowViewID = MakeOSType("ssvw");
const IDType kDropPageViewID = MakeOSType("view");
constexpr short kWaitProgressWindowID = 9003;

// The identifier of four characters held in `id`.
IDType IdOf(const char* id)
{
    return IDType(static_cast<unsigned char>(id[0])) << 24 | IDType(static_cast<unsigned char>(id[1])) << 16
        | IDType(static_cast<unsigned char>(id[2])) << 8 | IDType(static_cast<unsigned char>(id[3]));
}

// A record freed on every path of the call that took it.
using OwnedInfo = std::unique_ptr<TExternalWindowInfo>;

void CopyPascal(Str255 destination, const CStr255_AC& text)
{
    const std::size_t length = std::min<std::size_t>(text.Length(), 255);
    destination[0] = static_cast<unsigned char>(length);
    std::memcpy(destination + 1, text.Bytes().data(), length);
}

CRect_AC BoundsOf(GWorldPtr world)
{
    Rect r { 0, 0, 0, 0 };
    if (world)
        GetPortBounds(world, &r);
    return CRect_AC(r);
}

bool IsLandscape(int width, int height)
{
    return width > height;
}

// Saves the current port, device and colours; restores them when it ends.
class PortState {
public:
    PortState()
    {
        GetGWorld(&fPort, &fDevice);
        GetForeColor(&fFore);
        GetBackColor(&fBack);
    }
    ~PortState()
    {
        SetGWorld(fPort, fDevice);
        RGBForeColor(&fFore);
        RGBBackColor(&fBack);
    }
    PortState(const PortState&) = delete;
    PortState& operator=(const PortState&) = delete;

private:
    CGrafPtr fPort { nullptr };
    GDHandle fDevice { nullptr };
    RGBColor fFore {};
    RGBColor fBack {};
};

} // namespace

// ---- Displays --------------------------------------------------------------------------

TQDDevice::TQDDevice()
{
    FindAllQDDevices();
}

void TQDDevice::FindAllQDDevices()
{
    std::fill(std::begin(fDevices), std::end(fDevices), nullptr);
    fCount = 0;
    fMainDevice = GetMainDevice();
    fDeviceList = GetDeviceList();
    if (!fMainDevice)
        return;
    fDevices[fCount++] = fMainDevice;
    for (GDHandle device = fDeviceList ? GetNextDevice(fDeviceList) : nullptr; device && fCount < kMaxQDDevices;
         device = GetNextDevice(device))
        fDevices[fCount++] = device;
}

GDHandle TQDDevice::GGetPreviewDevice(short i) const
{
    if (i < 0)
        i = 0;
    return i < fCount ? fDevices[i] : nullptr;
}

// ---- What a monitor shows ----------------------------------------------------------------

TExternalWindowInfo* NewTExternalWindowInfoPtr()
{
    return new (std::nothrow) TExternalWindowInfo();
}

// ---- Stamp geometry ------------------------------------------------------------------------

bool computeExtVideoRects(short width, short height, short size, extVideoRects* rects)
{
    if (!rects)
        return false;
    const short s = short(size + 5);
    const short t = rects->base.top;
    const short l = rects->base.left;
    rects->top = CRect_AC(l, t, short(l + width), short(t + s));
    rects->bottom = rects->top;
    rects->bottom.Offset(0, short(height - s));
    rects->left = CRect_AC(l, t, short(l + s), short(t + height));
    rects->right = rects->left;
    rects->right.Offset(short(width - s - 5), 0);
    rects->longBand = CRect_AC(l, t, short(l + height), short(t + s));
    return true;
}

CRect_AC getDrawBox(const extVideoRects& rects, const tMonitorStamp* stamp)
{
    const bool toTop = stamp && stamp->alignToTop == 1;
    switch (stamp ? stamp->rotation : 3) {
    case 2: return toTop ? rects.left : rects.right;
    case 1: return toTop ? rects.right : rects.left;
    default: return toTop ? rects.top : rects.bottom;
    }
}

bool checkIfNeedDrawBox(const tMonitorStamp* stamp)
{
    return stamp && stamp->rotation != 3;
}

CStr255_AC StampedText(const tMonitorStamp* stamp, const CStr255_AC& text)
{
    if (!stamp || stamp->type != kStampFileName || stamp->hideExtension == 0)
        return text;
    CStr255_AC name = text;
    const short dot = FindPosInReverse(CStr255_AC("."), name);
    return dot > 0 ? CStr255_AC::FromBytes(name.Bytes().substr(0, std::size_t(dot - 1))) : name;
}

int drawTextInRect(GWorldPtr world, CRect_AC rect, const CStr255_AC& text, const tMonitorStamp* stamp)
{
    if (!world)
        return -1;
    if (!stamp)
        return -2;
    if (text.Length() == 0)
        return 0;
    PortState saved;
    SetGWorld(world, nullptr);
    const short font = GetPortTextFont(world);
    const StyleParameter face = GetPortTextFace(world);
    const short size = GetPortTextSize(world);
    PenNormal();
    TextFont(stamp->textStyle.font);
    TextFace(StyleParameter(stamp->textStyle.face & 0xFF));
    TextSize(stamp->textStyle.size);
    const RGBColor colour { stamp->textStyle.red, stamp->textStyle.green, stamp->textStyle.blue };
    RGBForeColor(&colour);
    OldTextBox_AC(text.Bytes().data(), long(text.Length()), &rect, stamp->textStyle.justification, false);
    TextFont(font);
    TextFace(face);
    TextSize(size);
    return 0;
}

// ---- The monitor window ---------------------------------------------------------------------

TExternalVideoWindow::TExternalVideoWindow(const TExternalVideoWindow& other)
    : TAlignWindow(other)
    , fDrawOffscreen(nullptr)
    , fWindowRect(other.fWindowRect)
    , fMatchOrientation(other.fMatchOrientation)
    , fOrientationRotation(other.fOrientationRotation)
    , fDrawInfo(other.fDrawInfo)
    , fShowServerImage(other.fShowServerImage)
{
}

TExternalVideoWindow::~TExternalVideoWindow()
{
    fDrawOffscreen = myDisposeGWorld(fDrawOffscreen, false);
}

void TExternalVideoWindow::DoPostCreate(TDocument* itsDocument)
{
    // No saved place: the server puts the window on its display.
    TWindow::DoPostCreate(itsDocument);
}

CRect_AC TExternalVideoWindow::ExtentRect() const
{
    const CLongRect_AC extent = GetExtent();
    return CRect_AC(0, 0, short(extent.Width()), short(extent.Height()));
}

GWorldPtr TExternalVideoWindow::SetDrawOffscreen(GWorldPtr source)
{
    fDrawOffscreen = myDisposeGWorld(fDrawOffscreen, false);
    if (!source)
        return nullptr;
    if (!IsShown())
        Open();
    const CRect_AC s = BoundsOf(source);
    CRect_AC box(0, 0, short(s.Width()), short(s.Height()));
    const bool windowLandscape = IsLandscape(fWindowRect.right - fWindowRect.left, fWindowRect.bottom - fWindowRect.top);
    const bool turn = fMatchOrientation && fOrientationRotation != 3
        && IsLandscape(s.Width(), s.Height()) != windowLandscape;
    if (turn)
        box = CRect_AC(0, 0, short(s.Height()), short(s.Width()));
    const CRect_AC fitted = CalculateMaximumRect(ExtentRect(), box, true);
    if (fitted.IsEmpty())
        return nullptr;
    Rect sourceRect = s;
    GWorldPtr result = nullptr;
    if (!turn) {
        Rect bounds = fitted;
        result = myNewGWorld(&bounds);
        if (result && !betterResizeGworldToGworld(source, sourceRect, result, bounds, kScaleLinear, false))
            result = myDisposeGWorld(result, false);
    } else {
        Rect upright { 0, 0, short(fitted.Width()), short(fitted.Height()) };
        GWorldPtr scaled = myNewGWorld(&upright);
        if (scaled && !betterResizeGworldToGworld(source, sourceRect, scaled, upright, kScaleLinear, false))
            scaled = myDisposeGWorld(scaled, false);
        if (scaled) {
            GWorldPtr turned = rotateGWorld90Degrees(fOrientationRotation == 1 ? 1 : 2, scaled);
            result = turned;
            if (turned != scaled) {
                // The turned copy is placed where the picture lies in the window.
                Rect at = fitted;
                GWorldPtr placed = myNewGWorld(&at);
                Rect from = BoundsOf(turned);
                if (placed && myCopyBits(turned, placed, &from, &at, srcCopy, nullptr)) {
                    myDisposeGWorld(turned, false);
                    result = placed;
                } else {
                    myDisposeGWorld(placed, false);
                }
            }
        }
    }
    if (result)
        protectTheGworld(result);
    fDrawOffscreen = result;
    return fDrawOffscreen;
}

void TExternalVideoWindow::SetDrawOffscreenNew(GWorldPtr world)
{
    if (world == fDrawOffscreen)
        return;
    myDisposeGWorld(fDrawOffscreen, false);
    fDrawOffscreen = world;
}

void TExternalVideoWindow::SetDrawInfo(const TExternalWindowInfo* info)
{
    if (info)
        fDrawInfo = *info;
}

void TExternalVideoWindow::AdjustWindowRect()
{
    SetFrame(CLongRect_AC(fWindowRect.left, fWindowRect.top, fWindowRect.right, fWindowRect.bottom), false);
    DoInvalidateRect(nullptr);
}

void TExternalVideoWindow::DoInvalidateRect(const Rect* rect)
{
    if (!GetMacWindow())
        return;
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    if (rect)
        InvalidateWindowRect(CLongRect_AC(rect->left, rect->top, rect->right, rect->bottom));
    else
        ForceRedraw();
    UpdateWindow();
    SetGWorld(port, device);
}

void TExternalVideoWindow::Draw(const CLongRect_AC& area)
{
    TAlignWindow::Draw(area);
    if (!fDrawOffscreen || !fShowServerImage || !Focus())
        return;
    PortState saved;
    const CRect_AC bounds = BoundsOf(fDrawOffscreen);
    Rect place = CalculateMaximumRect(ExtentRect(), bounds, true);
    CopyWorldBits(fDrawOffscreen, GetMacWindow(), &place);
    DrawString(bounds, getMyExternalVideoPref());
}

void TExternalVideoWindow::DrawString(const CRect_AC& bounds, const tExternalVideoPrefStruct* prefs)
{
    if (!prefs)
        return;
    for (int k = 1; k <= 4; ++k) {
        const tMonitorStamp& stamp = prefs->stamps[k];
        if (stamp.use == 0)
            continue;
        const int type = stamp.type >= 0 && stamp.type <= 5 ? stamp.type : 0;
        DrawStamp(&stamp, bounds, CStr255_AC(static_cast<const unsigned char*>(fDrawInfo.text[type])));
    }
}

void TExternalVideoWindow::DrawStamp(const tMonitorStamp* stamp, const CRect_AC& bounds, CStr255_AC text)
{
    WindowPtr port = GetMacWindow();
    if (!stamp || !port)
        return;
    const CRect_AC base = stamp->relativeToMonitor == 1 ? ExtentRect() : CalculateMaximumRect(ExtentRect(), bounds, true);
    drawStampInBase(port, base, stamp, text);
}

void drawStampInBase(GWorldPtr port, const CRect_AC& base, const tMonitorStamp* stamp, CStr255_AC text)
{
    if (!stamp || !port)
        return;
    text = StampedText(stamp, text);
    extVideoRects rects;
    rects.base = base;
    computeExtVideoRects(short(base.Width()), short(base.Height()), stamp->textStyle.size, &rects);
    const CRect_AC box = getDrawBox(rects, stamp);
    if (!checkIfNeedDrawBox(stamp)) {
        drawTextInRect(port, box, text, stamp);
        return;
    }
    if (text.Length() == 0 || box.IsEmpty())
        return;
    // The port's pixels of the band, turned so that the text runs along
    // it, written on and turned back.
    Rect local { 0, 0, short(box.Height()), short(box.Width()) };
    GWorldPtr band = myNewGWorld(&local);
    if (!band)
        return;
    Rect from = box;
    myCopyBits(port, band, &from, &local, srcCopy, nullptr);
    const short there = stamp->rotation == 1 ? 1 : 2;
    const short back = there == 1 ? 2 : 1;
    band = rotateGWorld90Degrees(there, band);
    drawTextInRect(band, BoundsOf(band), text, stamp);
    band = rotateGWorld90Degrees(back, band);
    Rect turned = BoundsOf(band);
    Rect to = box;
    myCopyBits(band, port, &turned, &to, srcCopy, nullptr);
    myDisposeGWorld(band, false);
}

void TExternalVideoWindow::TakeBackFromSlideShow()
{
    if (TView* slideShow = FindSubView(kSlideShowViewID)) {
        RemoveSubView(slideShow);
        delete slideShow;
    }
    fShowServerImage = true;
}

void TMonitorChooserWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit && IsPosing())
        if (auto* button = dynamic_cast<TView*>(source); button && button->GetWindow() == this)
            Dismiss(button->GetIdentifier());
    TWindow::DoEvent(eventNumber, source, event);
}

// ---- The server ------------------------------------------------------------------------------

TExternalVideoWindowServer* getTExternalVideoWindowServer()
{
    return gExternalVideoWindowServer;
}

void setTExternalVideoWindowServer(TExternalVideoWindowServer* server)
{
    gExternalVideoWindowServer = server;
}

bool useExternalVideoMonitors()
{
    const TExternalVideoWindowServer* server = getTExternalVideoWindowServer();
    return server && getMyExternalVideoPref()->useExternalVideoMonitors != 0 && server->GetNumberOfExternalDevices() > 0;
}

TExternalVideoWindowServer::TExternalVideoWindowServer()
{
    ReadPreferences();
    setTExternalVideoWindowServer(this);
}

TExternalVideoWindowServer::~TExternalVideoWindowServer()
{
    // A window the framework freed already (at the program's end) is left alone.
    const std::vector<TWindow*> open = GetWindowList();
    for (TExternalVideoWindow*& window : fWindows) {
        if (window && std::find(open.begin(), open.end(), window) != open.end())
            window->Close();
        window = nullptr;
    }
    if (getTExternalVideoWindowServer() == this)
        setTExternalVideoWindowServer(nullptr);
}

void TExternalVideoWindowServer::ReadPreferences()
{
    const tExternalVideoPrefStruct* prefs = getMyExternalVideoPref();
    fShiftDirection = prefs->doShiftImageDirection;
    fUseExternalWindows = prefs->useExternalVideoMonitors != 0;
    fMatchOrientation = prefs->doMatchOrientation != 0;
    fRotationMode = UInt8(prefs->doRotationMode);
}

TExternalVideoWindow* TExternalVideoWindowServer::GetWindow(short slot) const
{
    return slot >= 0 && slot <= kMaxExternalMonitors ? fWindows[slot] : nullptr;
}

void TExternalVideoWindowServer::DoInit()
{
    if (!fUseExternalWindows || fNumberOfMonitors > 0 || fWindows[0])
        return;
    const short displays = std::min<short>(fDevices.GGetTotalDeviceCount(), kMaxExternalMonitors + 1);
    for (short i = 0; i < displays; ++i) {
        GDHandle device = fDevices.GGetPreviewDevice(i);
        if (!device)
            continue;
        TExternalVideoWindow* window = nullptr;
        try {
            window = dynamic_cast<TExternalVideoWindow*>(NewTemplateWindow(kExternalVideoWindowID, nullptr));
        } catch (const std::exception& error) {
            NSLog("TExternalVideoWindowServer::DoInit: window %d cannot be made (%s)", int(kExternalVideoWindowID),
                  error.what());
            return;
        }
        if (!window)
            continue;
        window->SetWindowRect((*device)->gdRect);
        // The displays are listed in the devices' order; a second X screen
        // has the main screen's rectangle, so the window goes by its place
        // in the list.
        window->SetDisplayIndex(i);
        fWindows[i] = window;
    }
    fNumberOfMonitors = short(std::clamp(displays - 1, 0, int(kMaxExternalMonitors)));
    for (short i = 1; i <= fNumberOfMonitors; ++i) {
        TExternalVideoWindow* window = fWindows[i];
        if (!window)
            continue;
        window->AdjustWindowRect();
        window->SetDoMatchOrientation(fMatchOrientation);
        window->SetOrientationRotation(fRotationMode);
        window->Open();
    }
}

void TExternalVideoWindowServer::TakeNewImage(TExternalVideoWindow* window, const TExternalWindowInfo* info)
{
    window->SetDoMatchOrientation(fMatchOrientation);
    window->SetOrientationRotation(fRotationMode);
    window->SetDrawOffscreen(info->image);
    window->SetDrawInfo(info);
    window->SetShowServerImage(true);
    window->DoInvalidateRect(nullptr);
}

void TExternalVideoWindowServer::TakeNeighbour(TExternalVideoWindow* window, TExternalVideoWindow* from)
{
    // The neighbour's picture is already fitted to a monitor: it is copied
    // as it is.
    GWorldPtr picture = from && from->GetDrawOffscreen() ? myDuplicateGWorld(from->GetDrawOffscreen()) : nullptr;
    window->SetDrawOffscreenNew(picture);
    if (from)
        window->SetDrawInfo(&from->GetDrawInfo());
    window->DoInvalidateRect(nullptr);
}

short TExternalVideoWindowServer::DisplayImage(TExternalWindowInfo* info)
{
    OwnedInfo owned(info);
    if (!owned)
        return -1;
    if (fNumberOfMonitors < 1)
        return 0;
    ReadPreferences();
    if (!fUseExternalWindows)
        return 0;
    if (fShiftDirection == 3)
        return PromptAndDisplayImage(owned.release());
    for (short i = 1; i <= fNumberOfMonitors; ++i)
        if (fWindows[i])
            fWindows[i]->TakeBackFromSlideShow();
    return ShiftImages(owned.release());
}

short TExternalVideoWindowServer::ShiftImages(TExternalWindowInfo* info)
{
    OwnedInfo owned(info);
    if (!owned)
        return -1;
    ReadPreferences();
    if (!fUseExternalWindows)
        return 0;
    if (fShiftDirection == 1)
        ShiftImagesLeft(owned.get());
    else
        ShiftImagesRight(owned.get());
    return 0;
}

short TExternalVideoWindowServer::ShiftImagesLeft(const TExternalWindowInfo* info)
{
    if (!info)
        return -1;
    for (short i = 1; i <= fNumberOfMonitors; ++i) {
        TExternalVideoWindow* window = fWindows[i];
        if (!window)
            continue;
        if (i == fNumberOfMonitors)
            TakeNewImage(window, info);
        else
            TakeNeighbour(window, fWindows[i + 1]);
    }
    return 0;
}

short TExternalVideoWindowServer::ShiftImagesRight(const TExternalWindowInfo* info)
{
    if (!info)
        return -1;
    for (short i = fNumberOfMonitors; i >= 1; --i) {
        TExternalVideoWindow* window = fWindows[i];
        if (!window)
            continue;
        if (i == 1)
            TakeNewImage(window, info);
        else
            TakeNeighbour(window, fWindows[i - 1]);
    }
    return 0;
}

short TExternalVideoWindowServer::SetImage(TExternalVideoWindow* window, const TExternalWindowInfo* info)
{
    if (!window)
        return -1;
    if (!info)
        return -2;
    TakeNewImage(window, info);
    return 0;
}

short TExternalVideoWindowServer::SetImageToMonitor(const TExternalWindowInfo* info, short monitor)
{
    if (!info)
        return -1;
    if (fNumberOfMonitors < 1)
        return 0;
    if (monitor < 1) {
        DisplayNormalMessage("TExternalVideoWindowServer::SetImageToMonitor: bad monitor number");
        return -3;
    }
    monitor = std::min(monitor, fNumberOfMonitors);
    ReadPreferences();
    if (fUseExternalWindows && fWindows[monitor])
        SetImage(fWindows[monitor], info);
    return 0;
}

short TExternalVideoWindowServer::PromptAndDisplayImage(TExternalWindowInfo* info)
{
    OwnedInfo owned(info);
    if (!owned)
        return -1;
    if (fNumberOfMonitors < 1)
        return 0;
    ReadPreferences();
    if (!fUseExternalWindows)
        return 0;
    short chosen = 1;
    if (fNumberOfMonitors > 1) {
        chosen = 0;
        TWindow* chooser = nullptr;
        try {
            chooser = NewTemplateWindow(kMonitorChooserWindowID, nullptr);
        } catch (const std::exception& error) {
            NSLog("PromptAndDisplayImage: window %d cannot be made (%s)", int(kMonitorChooserWindowID), error.what());
        }
        if (chooser) {
            auto picture = [chooser](const char* id, GWorldPtr world) {
                if (auto* view = dynamic_cast<TOffscreenPicture*>(chooser->FindSubView(IdOf(id)))) {
                    view->SetDoDisposeOffscreen(false);
                    view->SetOffscreen(world);
                }
            };
            picture("imgA", owned->image);
            const tExternalVideoPrefStruct* prefs = getMyExternalVideoPref();
            for (short k = 1; k <= 5; ++k) {
                char id[5];
                std::snprintf(id, sizeof id, "img%d", int(k));
                if (k <= fNumberOfMonitors)
                    picture(id, fWindows[k] ? fWindows[k]->GetDrawOffscreen() : nullptr);
                std::snprintf(id, sizeof id, "mon%d", int(k));
                auto* button = dynamic_cast<TButton*>(chooser->FindSubView(IdOf(id)));
                if (!button)
                    continue;
                if (k <= fNumberOfMonitors) {
                    button->SetText(CStr255_AC(static_cast<const unsigned char*>(prefs->labels[k])), false);
                } else {
                    button->SetText(CStr255_AC("Not Available"), false);
                    button->ViewEnable(false, false);
                    button->DimState(true, false);
                }
            }
            const IDType answer = chooser->PoseModally();
            chooser->Close();
            for (short k = 1; k <= fNumberOfMonitors; ++k) {
                char id[5];
                std::snprintf(id, sizeof id, "mon%d", int(k));
                if (answer == IdOf(id))
                    chosen = k;
            }
        }
    }
    if (chosen < 1)
        return 0;
    for (short i = 1; i <= fNumberOfMonitors; ++i)
        if (fWindows[i])
            fWindows[i]->TakeBackFromSlideShow();
    return SetImageToMonitor(owned.get(), chosen);
}

short TExternalVideoWindowServer::ClearImage()
{
    ReadPreferences();
    if (!fUseExternalWindows)
        return 0;
    for (short i = 1; i <= fNumberOfMonitors; ++i) {
        TExternalVideoWindow* window = fWindows[i];
        if (!window)
            continue;
        if (i < fNumberOfMonitors && fWindows[i + 1]) {
            GWorldPtr next = fWindows[i + 1]->GetDrawOffscreen();
            window->SetDrawOffscreenNew(next ? myDuplicateGWorld(next) : nullptr);
        } else {
            window->SetDrawOffscreenNew(nullptr);
        }
        window->DoInvalidateRect(nullptr);
    }
    return 0;
}

// ---- Texts -------------------------------------------------------------------------------------

void setSittingFolderStringsSource(SittingFolderStrings source)
{
    gSittingFolderStrings = source;
}

void FillStampTexts(Str255 (&text)[6], TImageFileObject* image)
{
    CStr31_AC date;
    CStr31_AC time;
    CStr255_AC folder;
    if (gSittingFolderStrings)
        gSittingFolderStrings(date, time, folder);
    CopyPascal(text[kStampDate], CStr255_AC(date));
    CopyPascal(text[kStampTime], CStr255_AC(time));
    CopyPascal(text[kStampFolderName], folder);
    if (image) {
        CopyPascal(text[kStampFileName], image->GetFileName());
        CopyPascal(text[kStampFolderName], image->GetFolderName());
    }
    if (TVORLFileHandler* handler = getCurrentInputHandler()) {
        CStr255_AC package;
        handler->GetPackageName(package);
        CopyPascal(text[kStampPackageName], package);
    }
}

TExternalWindowInfo* CreateDisplayImageInfo(GWorldPtr picture, TImageFileObject* image)
{
    if (!picture)
        return nullptr;
    TExternalWindowInfo* info = NewTExternalWindowInfoPtr();
    if (!info)
        return nullptr;
    info->image = picture;
    FillStampTexts(info->text, image);
    return info;
}

// ---- The monitors' template ---------------------------------------------------------------------

GWorldPtr doPreviewWithExternalVideoGraphic(short orientation)
{
    const char* name = orientation == 1 ? ":externalDisplayTemplate:TemplateLS" : ":externalDisplayTemplate:TemplatePRT";
    const CStr255_AC path(name);
    FSSpec file {};
    if (FSMakeFSSpec(gTemplateFSSpec2.vRefNum, gTemplateFSSpec2.parID, path.Data(), &file) == dirNFErr
        || !IsExistingFileIgnoringCase(&file))
        return nullptr;
    auto* preview = dynamic_cast<PreviewWindowForPrinting*>(FindWindowWithIdentifier(kPreviewWindowIdentifier));
    if (!preview)
        return nullptr;
    TView* main = preview->GetPreviewMainView(preview->GetMode());
    if (!main)
        return nullptr;
    TView* built = nullptr;
    try {
        built = DoCreateViews(nullptr, main, kExternalVideoTemplateViews);
    } catch (const std::exception& error) {
        NSLog("doPreviewWithExternalVideoGraphic: view %d cannot be made (%s)", int(kExternalVideoTemplateViews),
              error.what());
        return nullptr;
    }
    if (built) {
        const CLongRect_AC frame = built->GetFrame();
        built->SetFrame(CLongRect_AC(0, 0, frame.Width(), frame.Height()), false);
    }
    auto* page = built ? dynamic_cast<TDropView*>(built->FindSubView(kDropPageViewID)) : nullptr;
    auto* current = dynamic_cast<TDropView*>(main->FindSubView(kDropPageViewID));
    if (current == page)
        current = nullptr; // the page just built is not the shown one
    if (!page || !current) {
        if (built) {
            main->RemoveSubView(built);
            delete built;
        }
        return nullptr;
    }
    const std::unique_ptr<CLongintList_AC> images(current->GetCurrentImagesUsed());
    page->DrawViews(CRect_AC(0, 0, 100, 100), file, true);
    page->SetCurrentImagesUsed(images.get());
    if (gProgressIndicator) {
        gProgressIndicator->Start(-1, kWaitProgressWindowID, CStr255_AC("Please Wait - Preparing CK Template For Preview"),
                                  0);
        gProgressIndicator->SetText1(CStr255_AC("Preparing for External monitor..."));
    }
    const tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
    GWorldPtr result = page->Draw4CKPrinting(prefs->dpiForCKPreview != 0 ? prefs->dpiForCKPreview : short(72));
    if (gProgressIndicator)
        gProgressIndicator->Stop();
    main->RemoveSubView(built);
    delete built;
    return result;
}

// ---- The monitor test ------------------------------------------------------------------------------

void TestMulipleDevice()
{
    const TQDDevice devices;
    char text[64];
    std::snprintf(text, sizeof text, "Total Number of Monitors: %i", int(devices.GGetTotalDeviceCount()));
    DisplayNormalMessage(text);
}

// ---- Registration and connections -------------------------------------------------------------------

void RegisterExternalVideoWindowClasses()
{
    RegisterViewClass<TExternalVideoWindow>("TExternalVideoWindow");
    RegisterViewClass<TMonitorChooserWindow>("TMonitorChooserWindow");
}

namespace {

bool ServerExists()
{
    return getTExternalVideoWindowServer() != nullptr;
}

bool UseSwitchOn()
{
    return getMyExternalVideoPref()->useExternalVideoMonitors != 0;
}

short ShowImage(GWorldPtr picture, TImageFileObject* image, const unsigned char* fileName)
{
    TExternalVideoWindowServer* server = getTExternalVideoWindowServer();
    if (!server)
        return 0;
    TExternalWindowInfo* info = CreateDisplayImageInfo(picture, image);
    if (info && fileName)
        CopyPascal(info->text[kStampFileName], CStr255_AC(fileName));
    return server->DisplayImage(info);
}

bool PreviewOnMonitorsOnly()
{
    return getMyExternalVideoPref()->previewOnExternalMonitorsOnly != 0;
}

RGBColor BackColor()
{
    return getMyExternalVideoPref()->backColor;
}

short ClearImage()
{
    TExternalVideoWindowServer* server = getTExternalVideoWindowServer();
    return server ? server->ClearImage() : 0;
}

} // namespace

void ConnectExternalVideoMonitors()
{
    setExternalMonitorServices({ ServerExists, UseSwitchOn, ShowImage, doPreviewWithExternalVideoGraphic,
                                 useExternalVideoMonitors, PreviewOnMonitorsOnly, BackColor, ClearImage });
}
