// Ports, offscreen worlds, devices and the port state (colours, pen, text,
// clip, origin).

#include "graphics/QDInternal.h"

#include "base/MacErrors.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

using qd::Port;

// Keeps the registry of live ports, the list of display devices and the drawing state held in each
// port. MakePort gives a port its 32-bit pixel buffer and registers it by its own address, its
// pixel map and its pixel map handle; calls that take a port look it up there before touching it.
// Devices are built on first use from the Qt screens or from given rectangles, and each gets its
// screen port when first needed. With no current port set, the main screen port is used. Handing
// out or unlocking pixels marks areas as changed, and QDTakePortChangedArea collects and clears
// them.
struct Device {
    GDevice record;
    // The address of this pointer is the device's GDHandle. It points into the same object, so a
    // Device must not be copied or moved.
    GDevice* master { &record };
    Port* screenPort { nullptr };
    // False for a display that has gone. The entry stays in place so that handles to it still
    // resolve.
    bool listed { true };
};

struct State {
    // Membership here is what makes a port pointer valid; see qd::Checked.
    std::unordered_set<Port*> ports;
    std::unordered_map<const PixMap*, Port*> pixMaps;
    std::unordered_map<PixMapHandle, Port*> handles;
    std::deque<Device> devices;   // stable addresses: handles stay valid
    bool devicesBuilt { false };
    // Null means the main screen port, which qd::Current fills in on demand.
    Port* current { nullptr };
    GDHandle currentDevice { nullptr };
};

// Never destroyed: ports may outlive every other static object.
State& S()
{
    static State* state = new State;
    return *state;
}

constexpr std::size_t kMaxBufferBytes = std::size_t(2) << 30; // 2 GB, as the Memory Manager's limit

SInt32 RowBytesFor(int width)
{
    // Four bytes a pixel, rounded up to a multiple of 16: a width of 5 needs 20 bytes and gets 32,
    // a width of 4 gets exactly 16.
    return SInt32(((std::size_t(width) * 4 + 15) / 16) * 16);
}

// A buffer for bounds, zero-filled, or left as it comes when the caller
// writes every byte; null when too large or out of memory. It starts on a
// cache line (a large block from malloc starts 16 bytes into a page, and
// the pixel loops then read lines they use only in part); `allocation` is
// the block to free.
constexpr std::size_t kBufferAlignment = 64;

UInt8* AllocateBuffer(const Rect& bounds, SInt32& rowBytes, void*& allocation, bool zeroed = true)
{
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    rowBytes = RowBytesFor(width);
    // Width and height must be positive here; MakePort and UpdateGWorld turn away empty bounds
    // before calling.
    const std::size_t bytes = std::size_t(rowBytes) * std::size_t(height);
    if (bytes == 0 || bytes > kMaxBufferBytes)
        return nullptr;
    // The spare 63 bytes leave room to move the start up to the next boundary without losing any
    // pixels at the end.
    const std::size_t total = bytes + kBufferAlignment - 1;
    allocation = zeroed ? std::calloc(total, 1) : std::malloc(total);
    if (!allocation)
        return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(allocation);
    // An address 16 bytes past a boundary moves on by 48. The outer remainder turns 64 into 0 for
    // an address already on one.
    return static_cast<UInt8*>(allocation) + (kBufferAlignment - address % kBufferAlignment) % kBufferAlignment;
}

// Gives the port a new buffer and takes ownership of its block. The old block is freed first, so
// pixels to be kept must have been copied out before the call.
void AttachBuffer(Port& port, UInt8* buffer, void* allocation, SInt32 rowBytes, const Rect& bounds)
{
    std::free(port.allocation);
    port.allocation = allocation;
    port.buffer = buffer;
    port.pixMap.baseAddr = reinterpret_cast<Ptr>(buffer);
    port.pixMap.rowBytes = rowBytes;
    port.pixMap.bounds = bounds;
    port.pixMap.pixelType = 16;
    port.pixMap.pixelSize = 32;
    port.pixMap.cmpCount = 3;
    port.pixMap.cmpSize = 8;
    port.pixMap.pixelFormat = MakeOSType("ARGB");
    // The port rectangle is reset to the whole buffer, whatever part of it was in use before.
    port.portRect = bounds;
    port.MarkAllChanged();
}

// Creates and registers a port. On failure it returns null with the reason in err, and nothing has
// been registered.
Port* MakePort(QDPortKind kind, const Rect& bounds, OSErr& err, bool zeroed = true)
{
    if (bounds.bottom <= bounds.top || bounds.right <= bounds.left) {
        err = paramErr;
        return nullptr;
    }
    SInt32 rowBytes = 0;
    void* allocation = nullptr;
    UInt8* buffer = AllocateBuffer(bounds, rowBytes, allocation, zeroed);
    if (!buffer) {
        err = memFullErr;
        return nullptr;
    }
    auto* port = new Port;
    port->kind = kind;
    AttachBuffer(*port, buffer, allocation, rowBytes, bounds);
    // The clip starts without limits; qd::Drawable cuts it down to the pixels that exist.
    port->clip = qd::WideOpen();
    State& s = S();
    s.ports.insert(port);
    // These keys are addresses of members inside the port, so they hold as long as the port does
    // and must be removed before it is deleted. ForgetPort does that.
    s.pixMaps[&port->pixMap] = port;
    s.handles[&port->pixMapMaster] = port;
    err = noErr;
    return port;
}

// Runs once. If QDSetDisplayRects was called earlier it has set the flag, and the Qt screens are
// not consulted.
void BuildDevices()
{
    State& s = S();
    if (s.devicesBuilt)
        return;
    s.devicesBuilt = true;
    std::vector<Rect> rects;
    // Without a GUI application there are no screens to ask, and the default rectangle below is
    // used.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QList<QScreen*> screens = QGuiApplication::screens();
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary) {
            // The primary screen goes to the front because the first device is treated as the main
            // one.
            screens.removeAll(primary);
            screens.prepend(primary);
            // Global coordinates start at the primary screen's corner. With the primary at x 1920
            // and another screen at x 0, the other one's left becomes -1920.
            const QPoint origin = primary->geometry().topLeft();
            for (QScreen* screen : screens) {
                const QRect g = screen->geometry().translated(-origin);
                if (!g.isEmpty())
                    rects.push_back(qd::ToRect(g));
            }
        }
    }
    // Rect lists top, left, bottom, right, so this display is 1024 wide and 768 high.
    if (rects.empty())
        rects.push_back(Rect { 0, 0, 768, 1024 });
    QDSetDisplayRects(rects);
}

// Compares addresses without following gd, so a handle that belongs to no device simply gives
// null.
Device* DeviceOf(GDHandle gd)
{
    for (Device& d : S().devices)
        if (&d.master == gd)
            return &d;
    return nullptr;
}

// The screen port of a device, made on first use.
Port* ScreenPort(Device& d)
{
    if (!d.screenPort) {
        OSErr err = noErr;
        d.screenPort = MakePort(QDPortKind::screen, d.record.gdRect, err);
        if (!d.screenPort) // a display too large to hold: a small stand-in keeps a current port
            d.screenPort = MakePort(QDPortKind::screen, Rect { 0, 0, 1, 1 }, err);
        // The device record shares the port's pixel map handle; ForgetPort clears it when the port
        // goes.
        d.record.gdPMap = &d.screenPort->pixMapMaster;
    }
    return d.screenPort;
}

Port* MainScreenPort()
{
    BuildDevices();
    // The list has at least one entry once built, because an empty set of displays is replaced by
    // a default one.
    return ScreenPort(S().devices.front());
}

} // namespace

// ---- Lookup -------------------------------------------------------------------

qd::Port* qd::Current()
{
    State& s = S();
    if (!s.current)
        s.current = MainScreenPort();
    return s.current;
}

qd::Port* qd::Checked(GrafPtr port)
{
    if (!port)
        return nullptr;
    // Only the pointer's value is looked up, so a port already disposed of is turned down without
    // being read.
    return S().ports.count(port) ? port : nullptr;
}

qd::Port* qd::PortOfPixMap(const PixMap* pm)
{
    auto it = S().pixMaps.find(pm);
    return it == S().pixMaps.end() ? nullptr : it->second;
}

qd::Port* qd::PortOfHandle(PixMapHandle pm)
{
    auto it = S().handles.find(pm);
    return it == S().handles.end() ? nullptr : it->second;
}

// The area is in buffer coordinates, counted from 0, 0 at the first pixel, not in the port's local
// coordinates.
void qd::MarkPixMapChanged(const PixMap* pm, const QRect& buffer)
{
    Port* p = PortOfPixMap(pm);
    if (!p)
        return;
    const QRect r = buffer & QRect(0, 0, p->Width(), p->Height());
    // One rectangle is kept, not a region: two small marks in opposite corners make the whole port
    // count as changed.
    if (!r.isEmpty())
        p->changed = p->changed.isEmpty() ? r : p->changed.united(r);
}

QRegion qd::WideOpen()
{
    // Covers -32768 up to, but not including, 32767 on both axes, so its edges still fit the
    // 16-bit fields of a Rect.
    return QRegion(-32768, -32768, 65535, 65535);
}

Rect qd::ToRect(const QRect& r)
{
    if (r.isEmpty())
        return Rect { 0, 0, 0, 0 };
    // QRect's own right and bottom name the last pixel inside, while a Rect's lie one past it, so
    // size is added instead: x 10, y 20, 5 wide, 4 high gives 20, 10, 24, 15.
    return Rect { SInt16(r.top()), SInt16(r.left()), SInt16(r.top() + r.height()), SInt16(r.left() + r.width()) };
}

QRegion qd::Drawable(const Port& port)
{
    return port.clip & QRegion(port.PixelRect());
}

// Returns the port that records this one's drawing, or null, after copying the drawing state
// across. The copy is made on each call, so the recorder's own pen, colours, text settings and
// clip are overwritten, while its origin and bounds stay its own.
qd::Port* qd::RecordingTarget(Port* port)
{
    Port* rec = Checked(port->recording);
    // A port recording into itself would be drawn to twice, so it counts as not recording.
    if (!rec || rec == port)
        return nullptr;
    rec->fore = port->fore;
    rec->back = port->back;
    rec->op = port->op;
    rec->pnLoc = port->pnLoc;
    rec->pnSize = port->pnSize;
    rec->pnMode = port->pnMode;
    rec->pnPat = port->pnPat;
    rec->bkPat = port->bkPat;
    rec->pnVis = port->pnVis;
    rec->txFont = port->txFont;
    rec->txFace = port->txFace;
    rec->txSize = port->txSize;
    rec->txMode = port->txMode;
    rec->clip = port->clip;
    return rec;
}

// Removes the references the registry, other ports and the devices hold to a port. It does not
// delete the port; the caller does that afterwards.
void qd::ForgetPort(Port* port)
{
    State& s = S();
    s.ports.erase(port);
    s.pixMaps.erase(&port->pixMap);
    s.handles.erase(&port->pixMapMaster);
    // Other ports that recorded into this one stop recording, so none keeps a pointer to it.
    for (Port* other : s.ports)
        if (other->recording == port)
            other->recording = nullptr;
    for (Device& d : s.devices)
        if (d.screenPort == port) {
            // The device stays and makes a new screen port when one is next asked for.
            d.screenPort = nullptr;
            d.record.gdPMap = nullptr;
        }
    if (s.current == port)
        s.current = nullptr; // the main screen port on next use
}

// ---- Ports ----------------------------------------------------------------------

void GetPort(GrafPtr* port)
{
    if (port)
        *port = qd::Current();
}

void SetPort(GrafPtr port)
{
    // An unknown port is ignored and the current one stays. The current device is not changed
    // here; SetGWorld sets both.
    if (qd::Port* p = qd::Checked(port))
        S().current = p;
}

GrafPtr GetQDGlobalsThePort()
{
    return qd::Current();
}

Rect* GetPortBounds(CGrafPtr port, Rect* rect)
{
    if (!rect)
        return rect;
    qd::Port* p = qd::Checked(port);
    *rect = p ? p->portRect : Rect { 0, 0, 0, 0 };
    return rect;
}

PixMapHandle GetPortPixMap(CGrafPtr port)
{
    qd::Port* p = qd::Checked(port);
    return p ? &p->pixMapMaster : nullptr;
}

const BitMap* GetPortBitMapForCopyBits(CGrafPtr port)
{
    qd::Port* p = qd::Checked(port);
    return p ? &p->pixMap : nullptr;
}

// Renames the coordinates without moving a pixel: after SetOrigin(100, 0) on a port starting at 0,
// the leftmost pixel has h 100. The clip is not shifted, so it covers different pixels afterwards.
void SetOrigin(short h, short v)
{
    qd::Port* p = qd::Current();
    const int dh = h - p->portRect.left;
    const int dv = v - p->portRect.top;
    auto move = [&](Rect& r) {
        r.left = SInt16(r.left + dh);
        r.right = SInt16(r.right + dh);
        r.top = SInt16(r.top + dv);
        r.bottom = SInt16(r.bottom + dv);
    };
    // Both rectangles shift by the same amount, so the port rectangle keeps its place within the
    // buffer.
    move(p->portRect);
    move(p->pixMap.bounds);
}

void LocalToGlobal(Point* pt)
{
    if (!pt)
        return;
    qd::Port* p = qd::Current();
    // The corner of the pixel map lies at globalPos: with bounds starting at 100 and a global h of
    // 40, local 110 becomes 50.
    pt->h = SInt16(pt->h - p->pixMap.bounds.left + p->globalPos.h);
    pt->v = SInt16(pt->v - p->pixMap.bounds.top + p->globalPos.v);
}

void GlobalToLocal(Point* pt)
{
    if (!pt)
        return;
    qd::Port* p = qd::Current();
    // The exact reverse of LocalToGlobal: 50 becomes 110 again in the same port.
    pt->h = SInt16(pt->h - p->globalPos.h + p->pixMap.bounds.left);
    pt->v = SInt16(pt->v - p->globalPos.v + p->pixMap.bounds.top);
}

Boolean QDDone(GrafPtr)
{
    return true;
}

void ClipRect(const Rect* r)
{
    if (r)
        qd::Current()->clip = QRegion(qd::ToQRect(*r));
}

void GetClip(RgnHandle rgn)
{
    // QRegion has value semantics, so later changes to the port's clip do not show in the caller's
    // region.
    if (rgn)
        rgn->rgn = qd::Current()->clip;
}

void SetClip(RgnHandle rgn)
{
    if (rgn)
        qd::Current()->clip = rgn->rgn;
}

RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle rgn)
{
    // For an unknown port the caller's region keeps its earlier contents and is still returned.
    if (qd::Port* p = qd::Checked(port); p && rgn)
        rgn->rgn = p->clip;
    return rgn;
}

void SetPortClipRegion(CGrafPtr port, RgnHandle rgn)
{
    if (qd::Port* p = qd::Checked(port); p && rgn)
        p->clip = rgn->rgn;
}

// ---- Colours --------------------------------------------------------------------

void RGBForeColor(const RGBColor* color)
{
    if (color)
        qd::Current()->fore = *color;
}

void RGBBackColor(const RGBColor* color)
{
    if (color)
        qd::Current()->back = *color;
}

void GetForeColor(RGBColor* color)
{
    if (color)
        *color = qd::Current()->fore;
}

void GetBackColor(RGBColor* color)
{
    if (color)
        *color = qd::Current()->back;
}

RGBColor* GetPortForeColor(CGrafPtr port, RGBColor* color)
{
    // The caller's colour is left as it was when the port is unknown, so set it beforehand if that
    // matters.
    if (qd::Port* p = qd::Checked(port); p && color)
        *color = p->fore;
    return color;
}

RGBColor* GetPortBackColor(CGrafPtr port, RGBColor* color)
{
    if (qd::Port* p = qd::Checked(port); p && color)
        *color = p->back;
    return color;
}

static RGBColor ClassicColor(long color)
{
    switch (color) {
    case whiteColor: return { 0xFFFF, 0xFFFF, 0xFFFF };
    case yellowColor: return { 0xFC00, 0xF37D, 0x052F };
    case magentaColor: return { 0xF2D7, 0x0856, 0x84EC };
    case redColor: return { 0xDD6B, 0x08C2, 0x06A2 };
    case cyanColor: return { 0x0241, 0xAB54, 0xEAFF };
    case greenColor: return { 0x0000, 0x8000, 0x11B0 };
    case blueColor: return { 0x0000, 0x0000, 0xD400 };
    default: return { 0, 0, 0 }; // blackColor and unknown values
    }
}

void ForeColor(long color)
{
    qd::Current()->fore = ClassicColor(color);
}

void BackColor(long color)
{
    qd::Current()->back = ClassicColor(color);
}

void OpColor(const RGBColor* color)
{
    if (color)
        qd::Current()->op = *color;
}

// ---- Patterns -------------------------------------------------------------------

static Pattern* SetPattern(Pattern* pat, UInt8 even, UInt8 odd)
{
    // Each byte is one row of eight pixels. 0xAA and 0x55 in turn shift the set bits by one from
    // row to row, which gives a checkerboard.
    if (pat)
        for (int i = 0; i < 8; ++i)
            pat->pat[i] = (i & 1) ? odd : even;
    return pat;
}

Pattern* GetQDGlobalsBlack(Pattern* pat) { return SetPattern(pat, 0xFF, 0xFF); }
Pattern* GetQDGlobalsWhite(Pattern* pat) { return SetPattern(pat, 0x00, 0x00); }
Pattern* GetQDGlobalsGray(Pattern* pat) { return SetPattern(pat, 0xAA, 0x55); }

Pattern* GetQDGlobalsLightGray(Pattern* pat)
{
    // Rows run 0x88, 0x00, 0x22, 0x00 and repeat, which sets 8 of the 64 bits, staggered between
    // the filled rows.
    if (pat)
        for (int i = 0; i < 8; ++i)
            pat->pat[i] = (i & 1) ? 0x00 : ((i & 2) ? 0x22 : 0x88);
    return pat;
}

Pattern* GetQDGlobalsDarkGray(Pattern* pat)
{
    // The exact inverse of the light gray pattern, with 56 of 64 bits set.
    if (pat)
        for (int i = 0; i < 8; ++i)
            pat->pat[i] = (i & 1) ? 0xFF : ((i & 2) ? 0xDD : 0x77);
    return pat;
}

// ---- Pen ------------------------------------------------------------------------

void PenNormal()
{
    // The pen's location and its hide count are left as they are.
    qd::Port* p = qd::Current();
    p->pnSize = Point { 1, 1 };
    p->pnMode = patCopy;
    GetQDGlobalsBlack(&p->pnPat);
}

void PenSize(short width, short height)
{
    // Point holds the vertical value first, hence the swapped order.
    qd::Current()->pnSize = Point { height, width };
}

void PenMode(short mode)
{
    qd::Current()->pnMode = mode;
}

void PenPat(const Pattern* pat)
{
    if (pat)
        qd::Current()->pnPat = *pat;
}

void BackPat(const Pattern* pat)
{
    if (pat)
        qd::Current()->bkPat = *pat;
}

// Saves location, size, mode and pattern. The hide count is not part of the state, so SetPenState
// does not undo a HidePen.
void GetPenState(PenState* state)
{
    if (!state)
        return;
    qd::Port* p = qd::Current();
    state->pnLoc = p->pnLoc;
    state->pnSize = p->pnSize;
    state->pnMode = p->pnMode;
    state->pnPat = p->pnPat;
}

void SetPenState(const PenState* state)
{
    if (!state)
        return;
    qd::Port* p = qd::Current();
    p->pnLoc = state->pnLoc;
    p->pnSize = state->pnSize;
    p->pnMode = state->pnMode;
    p->pnPat = state->pnPat;
}

void HidePen()
{
    // A count, not a flag: two calls to HidePen need two calls to ShowPen. Both act on the current
    // port, so a pair must not be split by a change of port.
    --qd::Current()->pnVis;
}

void ShowPen()
{
    ++qd::Current()->pnVis;
}

void GetPen(Point* pt)
{
    if (pt)
        *pt = qd::Current()->pnLoc;
}

// ---- Text state -------------------------------------------------------------------

void TextFont(short font) { qd::Current()->txFont = font; }
void TextFace(StyleParameter face) { qd::Current()->txFace = face; }
void TextSize(short size) { qd::Current()->txSize = size; }
void TextMode(short mode) { qd::Current()->txMode = mode; }

short GetPortTextFont(CGrafPtr port)
{
    qd::Port* p = qd::Checked(port);
    return p ? p->txFont : 0;
}

StyleParameter GetPortTextFace(CGrafPtr port)
{
    qd::Port* p = qd::Checked(port);
    return p ? p->txFace : 0;
}

short GetPortTextSize(CGrafPtr port)
{
    qd::Port* p = qd::Checked(port);
    return p ? p->txSize : 0;
}

short GetPortTextMode(CGrafPtr port)
{
    qd::Port* p = qd::Checked(port);
    // Without a valid port the answer is srcOr, while the other text getters answer 0.
    return p ? p->txMode : short(srcOr);
}

// ---- Picture recording ----------------------------------------------------------

void QDSetPortRecordingWorld(GrafPtr port, GWorldPtr world)
{
    // A null or unknown world ends the recording, since Checked turns it into null.
    if (qd::Port* p = qd::Checked(port))
        p->recording = qd::Checked(world);
}

GWorldPtr QDGetPortRecordingWorld(GrafPtr port)
{
    qd::Port* p = qd::Checked(port);
    return p ? p->recording : nullptr;
}

// ---- Devices --------------------------------------------------------------------

GDHandle GetMainDevice()
{
    BuildDevices();
    Device& d = S().devices.front();
    // The screen port is made before the handle is given out, so that the record's gdPMap is
    // filled in for the caller.
    ScreenPort(d);
    return &d.master;
}

GDHandle GetGDevice()
{
    State& s = S();
    // A current device that is unset or unknown is replaced by the main one, and the replacement
    // is remembered.
    if (!s.currentDevice || !DeviceOf(s.currentDevice))
        s.currentDevice = GetMainDevice();
    return s.currentDevice;
}

void SetGDevice(GDHandle gd)
{
    // An unknown handle is ignored. The current port stays as it is.
    if (Device* d = DeviceOf(gd)) {
        ScreenPort(*d);
        S().currentDevice = gd;
    }
}

GDHandle GetDeviceList()
{
    return GetMainDevice();
}

GDHandle GetNextDevice(GDHandle gd)
{
    BuildDevices();
    bool found = false;
    for (Device& d : S().devices) {
        // The test comes before the match below, so a device is not returned as its own successor.
        // Displays that have gone are skipped, yet a handle to one still works as a starting
        // point.
        if (found && d.listed) {
            ScreenPort(d);
            return &d.master;
        }
        if (&d.master == gd)
            found = true;
    }
    return nullptr;
}

// Fits the device list to a new set of displays, matching them by position. The first rectangle
// becomes the main device, and an empty set is replaced by one default display.
void QDSetDisplayRects(const std::vector<Rect>& displays)
{
    State& s = S();
    s.devicesBuilt = true;
    std::vector<Rect> rects = displays;
    if (rects.empty())
        rects.push_back(Rect { 0, 0, 768, 1024 });
    // The list grows but does not shrink. Surplus entries are only unlisted below, which keeps
    // their handles valid.
    if (s.devices.size() < rects.size())
        s.devices.resize(rects.size());
    for (std::size_t i = 0; i < s.devices.size(); ++i) {
        Device& d = s.devices[i];
        d.listed = i < rects.size();
        if (!d.listed)
            continue;
        const Rect& r = rects[i];
        // A display that has merely moved keeps its buffer and its pixels.
        const bool sameSize = d.record.gdRect.right - d.record.gdRect.left == r.right - r.left
            && d.record.gdRect.bottom - d.record.gdRect.top == r.bottom - r.top;
        d.record.gdRect = r;
        if (d.screenPort && !sameSize) {
            GWorldPtr port = d.screenPort;
            // With no flags the port gets a fresh zero-filled buffer and the old picture is
            // dropped. The port's address stays the same, so pointers to it remain good.
            UpdateGWorld(&port, 32, &r, nullptr, nullptr, 0);
        }
        if (d.screenPort) {
            QDSetPortGlobalPosition(d.screenPort, r.left, r.top);
            // The screen port's local coordinates are global ones.
            d.screenPort->pixMap.bounds = d.screenPort->portRect = r;
        }
    }
}

// ---- Offscreen worlds -------------------------------------------------------------

void GetGWorld(CGrafPtr* port, GDHandle* gdh)
{
    if (port)
        *port = qd::Current();
    if (gdh)
        *gdh = GetGDevice();
}

// A valid port becomes current together with the given device, or the main device if that one is
// unknown. Without a valid port, the device's own screen port is used.
void SetGWorld(CGrafPtr port, GDHandle gdh)
{
    Device* device = gdh ? DeviceOf(gdh) : nullptr;
    if (qd::Port* p = qd::Checked(port)) {
        S().current = p;
        S().currentDevice = device ? gdh : GetMainDevice();
        return;
    }
    if (!device) {
        GetMainDevice();
        device = &S().devices.front();
    }
    S().current = ScreenPort(*device);
    S().currentDevice = &device->master;
}

namespace {

} // namespace

// Creates an offscreen world. The result is set to null before the other arguments are checked, so
// a failed call does not leave an old pointer behind. Depths other than 0 and 32 are refused.
QDErr qd::MakeWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect, GWorldFlags flags,
                    WorldFill fill, const RGBColor* colour)
{
    if (!offscreenGWorld)
        return paramErr;
    *offscreenGWorld = nullptr;
    if (!boundsRect || (pixelDepth != 0 && pixelDepth != 32) || (fill == WorldFill::erased && !colour))
        return paramErr;
    OSErr err = noErr;
    // Only the zeroed fill pays for clearing the buffer. For an erased world the clearing would be
    // wasted, since EraseWorldBytes writes each byte itself.
    Port* port = MakePort(QDPortKind::offscreen, *boundsRect, err, fill == WorldFill::zeroed);
    if (!port)
        return err;
    if (fill == WorldFill::erased)
        EraseWorldBytes(*port, *colour);
    if (flags & pixPurge)
        port->pixState |= pixelsPurgeable;
    *offscreenGWorld = port;
    return noErr;
}

void qd::EraseWorldBytes(Port& port, const RGBColor& colour)
{
    // Every byte written once: the colour with a zero alpha byte, as
    // erasing a zero-filled world leaves it, and zero padding.
    const UInt8 bytes[4] = { kErasedAlpha, qd::Hi(colour.red), qd::Hi(colour.green), qd::Hi(colour.blue) };
    UInt32 word;
    // Packing the four bytes into one word by memcpy keeps their order in memory the same on any
    // byte order.
    std::memcpy(&word, bytes, 4);
    const std::size_t width = std::size_t(port.Width());
    const std::size_t rowBytes = std::size_t(port.pixMap.rowBytes);
    for (int y = 0; y < port.Height(); ++y) {
        UInt8* row = port.buffer + std::size_t(y) * rowBytes;
        for (std::size_t x = 0; x < width; ++x)
            std::memcpy(row + 4 * x, &word, 4);
        // Clears the padding at the end of the row: a width of 5 has 32 bytes a row, 20 of them
        // pixels, so 12 are cleared here.
        std::memset(row + 4 * width, 0, rowBytes - 4 * width);
    }
}

QDErr NewGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect, CTabHandle, GDHandle,
                GWorldFlags flags)
{
    return qd::MakeWorld(offscreenGWorld, pixelDepth, boundsRect, flags, qd::WorldFill::zeroed, nullptr);
}

QDErr NewGWorldErased(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect, const RGBColor& colour)
{
    return qd::MakeWorld(offscreenGWorld, pixelDepth, boundsRect, 0, qd::WorldFill::erased, &colour);
}

void DisposeGWorld(GWorldPtr offscreenGWorld)
{
    qd::Port* p = qd::Checked(offscreenGWorld);
    if (!p)
        return;
    // Must come before the delete, because it reads the port's members to find its registry
    // entries.
    qd::ForgetPort(p);
    delete p;
}

// Gives a world new bounds while its address stays the same. It returns gwFlagErr and changes
// nothing if an argument is bad or memory runs out. The clip region is not adjusted in either
// case.
GWorldFlags UpdateGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect, CTabHandle,
                         GDHandle, GWorldFlags flags)
{
    qd::Port* p = offscreenGWorld ? qd::Checked(*offscreenGWorld) : nullptr;
    if (!p || !boundsRect || (pixelDepth != 0 && pixelDepth != 32) || boundsRect->bottom <= boundsRect->top
        || boundsRect->right <= boundsRect->left)
        return gwFlagErr;
    const Rect& nb = *boundsRect;
    const int newW = nb.right - nb.left;
    const int newH = nb.bottom - nb.top;
    // For an unchanged size only the coordinates move; the buffer stays, and so do base addresses
    // already handed out.
    if (newW == p->Width() && newH == p->Height()) {
        const int dh = nb.left - p->pixMap.bounds.left;
        const int dv = nb.top - p->pixMap.bounds.top;
        p->pixMap.bounds = nb;
        OffsetRect(&p->portRect, SInt16(dh), SInt16(dv));
        return flags & (clipPix | stretchPix);
    }
    SInt32 rowBytes = 0;
    void* allocation = nullptr;
    // The new buffer is obtained before the old one is given up, so a failure leaves the world as
    // it was. It comes zero-filled, which covers whatever the copying below does not reach.
    UInt8* buffer = AllocateBuffer(nb, rowBytes, allocation);
    if (!buffer)
        return gwFlagErr;
    const int oldW = p->Width();
    const int oldH = p->Height();
    const UInt8* old = p->buffer;
    const std::size_t oldRow = std::size_t(p->pixMap.rowBytes);
    // Stretching takes precedence when both flags are set. With neither, the old pixels are not
    // carried over.
    if (flags & stretchPix) {
        for (int y = 0; y < newH; ++y) {
            // Picks the source row by proportion, without blending: from 2 rows to 4, rows 0 to 3
            // read 0, 0, 1, 1. The 64-bit product cannot overflow.
            const int sy = int(std::int64_t(y) * oldH / newH);
            for (int x = 0; x < newW; ++x) {
                const int sx = int(std::int64_t(x) * oldW / newW);
                std::memcpy(buffer + std::size_t(y) * std::size_t(rowBytes) + std::size_t(x) * 4,
                            old + std::size_t(sy) * oldRow + std::size_t(sx) * 4, 4);
            }
        }
    } else if (flags & clipPix) {
        // Only the overlap is copied, lined up at the top left of both buffers, whatever the
        // coordinates of the old and new bounds.
        const int w = std::min(oldW, newW);
        const int h = std::min(oldH, newH);
        for (int y = 0; y < h; ++y)
            std::memcpy(buffer + std::size_t(y) * std::size_t(rowBytes), old + std::size_t(y) * oldRow, std::size_t(w) * 4);
    }
    // Frees the old buffer, so it has to follow the copying, which still reads through old.
    AttachBuffer(*p, buffer, allocation, rowBytes, nb);
    return reallocPix | (flags & (clipPix | stretchPix));
}

PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld)
{
    return GetPortPixMap(offscreenGWorld);
}

GDHandle GetGWorldDevice(GWorldPtr)
{
    return GetMainDevice();
}

Boolean LockPixels(PixMapHandle pm)
{
    qd::Port* p = qd::PortOfHandle(pm);
    if (!p)
        return false;
    // Locking is a single bit, not a count: one UnlockPixels ends any number of locks.
    p->pixState |= pixelsLocked;
    return true;
}

namespace {

// The pixels were unlocked: what was written through a handed-out base
// address is done.
void PixelsUnlocked(qd::Port& p)
{
    // Marks the port once more at unlocking, because writes through the base address may have come
    // after the last time the changed area was taken.
    if (p.pixelsOut) {
        p.pixelsOut = false;
        p.MarkAllChanged();
    }
}

} // namespace

void UnlockPixels(PixMapHandle pm)
{
    if (qd::Port* p = qd::PortOfHandle(pm)) {
        p->pixState &= ~UInt32(pixelsLocked);
        PixelsUnlocked(*p);
    }
}

GWorldFlags GetPixelsState(PixMapHandle pm)
{
    qd::Port* p = qd::PortOfHandle(pm);
    return p ? p->pixState : 0;
}

void SetPixelsState(PixMapHandle pm, GWorldFlags state)
{
    if (qd::Port* p = qd::PortOfHandle(pm)) {
        // Other bits in the given state are dropped. Clearing the lock bit this way counts as
        // unlocking, hence the call below.
        p->pixState = state & (pixelsLocked | pixelsPurgeable);
        if (!(p->pixState & pixelsLocked))
            PixelsUnlocked(*p);
    }
}

void NoPurgePixels(PixMapHandle pm)
{
    if (qd::Port* p = qd::PortOfHandle(pm))
        p->pixState &= ~UInt32(pixelsPurgeable);
}

void AllowPurgePixels(PixMapHandle pm)
{
    if (qd::Port* p = qd::PortOfHandle(pm))
        p->pixState |= pixelsPurgeable;
}

Ptr GetPixBaseAddr(PixMapHandle pm)
{
    if (qd::Port* p = qd::PortOfHandle(pm)) {
        // Writes through the returned pointer cannot be seen, so the whole port counts as changed
        // from here on.
        p->MarkAllChanged();
        // While locked, the caller may go on writing, so the port is remembered as having its
        // pixels out until it is unlocked.
        if (p->pixState & pixelsLocked)
            p->pixelsOut = true;
    }
    // The address is read through the handle itself, so a pixel map that belongs to no port works
    // too, only without change tracking.
    return (pm && *pm) ? (*pm)->baseAddr : nullptr;
}

SInt32 GetPixRowBytes(PixMapHandle pm)
{
    return (pm && *pm) ? (*pm)->rowBytes : 0;
}

Rect* GetPixBounds(PixMapHandle pm, Rect* bounds)
{
    if (bounds)
        *bounds = (pm && *pm) ? (*pm)->bounds : Rect { 0, 0, 0, 0 };
    return bounds;
}

short GetPixDepth(PixMapHandle pm)
{
    return (pm && *pm) ? (*pm)->pixelSize : 0;
}

// Makes a zero-filled port of the given kind. On failure the caller's pointer is null and the
// error says whether the bounds or the memory were at fault.
QDErr QDNewPort(GrafPtr* port, QDPortKind kind, const Rect* boundsRect)
{
    if (!port)
        return paramErr;
    *port = nullptr;
    if (!boundsRect)
        return paramErr;
    OSErr err = noErr;
    *port = MakePort(kind, *boundsRect, err);
    return err;
}

QDPortKind QDGetPortKind(GrafPtr port)
{
    qd::Port* p = qd::Checked(port);
    return p ? p->kind : QDPortKind::offscreen;
}

void QDSetPortGlobalPosition(GrafPtr port, short h, short v)
{
    if (qd::Port* p = qd::Checked(port))
        p->globalPos = Point { v, h };
}

void QDSetPortRefCon(GrafPtr port, void* refCon)
{
    if (qd::Port* p = qd::Checked(port))
        p->refCon = refCon;
}

void* QDGetPortRefCon(GrafPtr port)
{
    qd::Port* p = qd::Checked(port);
    return p ? p->refCon : nullptr;
}

bool QDIsValidPort(GrafPtr port)
{
    return qd::Checked(port) != nullptr;
}

// Returns the changed area as one rectangle and clears it, so each change is reported once, and a
// second call straight after gives an empty rectangle unless pixels are still out.
Rect QDTakePortChangedArea(GrafPtr port)
{
    qd::Port* p = qd::Checked(port);
    if (!p)
        return Rect { 0, 0, 0, 0 };
    // While a base address is out, each call reports the whole port, since writes may be going on.
    // The flag is left set for unlocking to clear.
    if (p->pixelsOut)
        p->MarkAllChanged();
    const Rect changed = qd::ToRect(p->changed);
    p->changed = QRect();
    return changed;
}

void QDMarkPortChanged(GrafPtr port, const Rect* area)
{
    qd::Port* p = qd::Checked(port);
    if (!p)
        return;
    // A null area stands for the whole port.
    if (area)
        p->MarkChanged(qd::ToQRect(*area));
    else
        p->MarkAllChanged();
}
