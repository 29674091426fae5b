/*
 * Keeps the single process-wide slide-show record and supplies what the preference store needs to
 * default, check, stream and export it. Numbers() fixes the order of the first fourteen fields,
 * and the writer, the reader and the export all walk that one list, so they stay in step. The
 * streaming object has no data of its own: WriteTo and ReadFrom work on the shared record, which
 * is why temporaries are enough in RegisterSlideShowPreferenceGroup. Validation depends on the
 * current screen, because the largest grid is worked out from its size.
 */
#include "dropview/SlideShowPrefs.h"

#include "dropview/SlideShowPage.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "framework/Window.h"
#include "system/PlistValue.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Its numbers start at 0, which is out of range for the delay and the grid until the factory
// defaults or validateSlideShowPref have run.
tSlideShowPrefStruct gSlideShowSettings;

// The block after the chroma-key preview switch: the reserved bytes, then
// zeros to 128 bytes.
constexpr std::size_t kTrailingBlockSize = 128;

// The fourteen numbers at the head of the record, in record order.
std::array<SInt16*, 14> Numbers(tSlideShowPrefStruct& p)
{
    // This order is the stored format, and the index also selects the name in kNumberNames. Moving
    // an entry here alone would load old blocks into the wrong fields and export values under the
    // wrong names.
    return { &p.delay,           &p.showSlideControlWindow,  &p.enableExpertMode,   &p.useHighResImages,
             &p.resizeMode,      &p.resizeModeForUpsizing,   &p.jumpToLastSlide,    &p.slideShowOfMarkedImages,
             &p.autoStartSlideShow, &p.autoStartSeconds,     &p.rows,               &p.cols,
             &p.imageSize,       &p.slideShowOnExternalMonitor };
}

// The export names of the fourteen numbers, in record order.
constexpr const char* kNumberNames[14] = { "delay",
                                     "showSlideControlWindow",
                                     "enableExpertMode",
                                     "useHighResImages",
                                     "resizeMode",
                                     "resizeModeForUpsizing",
                                     "jumpToLastSlide",
                                     "slideShowOfMarkedImages",
                                     "autoStartSlideShow",
                                     "autoStartSeconds",
                                     "rows",
                                     "cols",
                                     "imageSize",
                                     "slideShowOnExternalMonitor" };

} // namespace

tSlideShowPrefStruct* getMySlideShowPrefs()
{
    return &gSlideShowSettings;
}

bool setMySlideShowPrefToFactoryDefaults(tSlideShowPrefStruct* record)
{
    if (!record)
        return false;
    // Whatever is not set below stays 0, so all the switches are off by default.
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    tSlideShowPrefStruct& p = *record;
    // Ticks, at 60 to the second: 240 is four seconds.
    p.delay = 240;
    p.resizeMode = 2;
    p.resizeModeForUpsizing = 2;
    p.autoStartSeconds = 120;
    p.rows = 1;
    p.cols = 1;
    p.imageSize = 1;
    for (tMonitorStamp& stamp : p.stamps)
        setMonitorStampToFactoryDefaults(&stamp);
    // After the loop, so that these two types replace whatever the common stamp defaults put
    // there.
    p.stamps[1].type = kStampFileName;
    p.stamps[2].type = kStampFolderName;
    return true;
}

short SlideShowGridLimit(long extent)
{
    // n cells need n + 1 margins, so one margin comes off first and each cell then takes 64 + 5 =
    // 69 pixels. A width of 640 gives 635 / 69 = 9 columns, a height of 480 gives 475 / 69 = 6
    // rows. An extent too small for one cell still answers 1.
    const long cells = (extent - kSlideShowCellMargin) / (kSlideShowMinimumCell + kSlideShowCellMargin);
    return short(std::clamp<long>(cells, 1, 32767));
}

void SlideShowGridLimits(short* rows, short* cols)
{
    const std::vector<CLongRect_AC> displays = GetDisplayRects();
    // Without a reported display the limits are those of a 640 x 480 screen, 6 rows and 9 columns,
    // so callers get usable numbers in that case too.
    const CLongRect_AC screen = displays.empty() ? CLongRect_AC(0, 0, 640, 480) : displays.front();
    if (rows)
        *rows = SlideShowGridLimit(screen.Height());
    if (cols)
        *cols = SlideShowGridLimit(screen.Width());
}

void validateSlideShowPref(tSlideShowPrefStruct* record)
{
    if (!record)
        return;
    tSlideShowPrefStruct& p = *record;
    constexpr SInt16 kTicksPerSecond = 60;
    // A delay of 0 becomes 60 ticks and one of 5000 becomes 1800.
    p.delay = std::clamp<SInt16>(p.delay, kTicksPerSecond, 30 * kTicksPerSecond);
    for (SInt16* flag : { &p.showSlideControlWindow, &p.enableExpertMode, &p.useHighResImages, &p.jumpToLastSlide,
                          &p.slideShowOfMarkedImages, &p.autoStartSlideShow, &p.slideShowOnExternalMonitor,
                          &p.showCKImagePreview })
        *flag = *flag != 0 ? 1 : 0;
    if (p.resizeMode < 1 || p.resizeMode > 2)
        p.resizeMode = 2;
    if (p.resizeModeForUpsizing < 1 || p.resizeModeForUpsizing > 3)
        p.resizeModeForUpsizing = 2;
    if (p.imageSize < 0 || p.imageSize > 2)
        p.imageSize = 1;
    p.autoStartSeconds = std::max<SInt16>(p.autoStartSeconds, 1);
    short rows = 1, cols = 1;
    SlideShowGridLimits(&rows, &cols);
    // The limit is never below 1, which std::clamp needs for its bounds to be in order. A grid
    // chosen on a large screen shrinks when validated on a smaller one: 8 x 12 becomes 6 x 9 at
    // 640 x 480.
    p.rows = std::clamp<SInt16>(p.rows, 1, rows);
    p.cols = std::clamp<SInt16>(p.cols, 1, cols);
}

PlistValue myConvertSlideShowPrefs(const tSlideShowPrefStruct* record)
{
    if (!record)
        return {};
    // Numbers() hands out writable pointers, so the const record is copied first.
    tSlideShowPrefStruct p = *record;
    PlistValue d = PlistValue::Dictionary();
    const auto numbers = Numbers(p);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        d.insert(QString::fromLatin1(kNumberNames[i]), PlistValue::Integer(*numbers[i]));
    for (int k = 1; k <= 4; ++k)
        d.insert(QStringLiteral("Stamp %1").arg(k), myConvertMonitorStamp(&p.stamps[k]));
    d.insert(QStringLiteral("showCKImagePreview"), PlistValue::Integer(p.showCKImagePreview));
    return d;
}

void TSlideShowPrefObject::WriteStamp(CStream_AC* stream, const tMonitorStamp* stamp)
{
    // The stamp layout is shared with the external video preferences; a change to it there changes
    // this group's stored block too.
    TExternalVideoPrefObject::WriteStamp(stream, stamp);
}

void TSlideShowPrefObject::ReadStamp(CStream_AC* stream, tMonitorStamp* stamp)
{
    TExternalVideoPrefObject::ReadStamp(stream, stamp);
}

void TSlideShowPrefObject::WriteTo(CStream_AC* stream) const
{
    tSlideShowPrefStruct& p = gSlideShowSettings;
    // ReadFrom takes the items in this same sequence, and nothing in the stream marks where a
    // field begins, so both must change together.
    for (const SInt16* field : Numbers(p))
        stream->WriteInteger(*field);
    for (const tMonitorStamp& stamp : p.stamps)
        WriteStamp(stream, &stamp);
    stream->WriteInteger(p.showCKImagePreview);
    unsigned char block[kTrailingBlockSize] {};
    std::memcpy(block, p.reserved, sizeof p.reserved);
    stream->WriteBytes(block, sizeof block);
}

void TSlideShowPrefObject::ReadFrom(CStream_AC* stream)
{
    // Straight into the record, item by item: a block of an older, shorter
    // layout loads as far as it goes (the store ends the reading quietly
    // where the block ends), and the later fields keep their values.
    tSlideShowPrefStruct& p = gSlideShowSettings;
    for (SInt16* field : Numbers(p))
        *field = stream->ReadInteger();
    for (tMonitorStamp& stamp : p.stamps)
        ReadStamp(stream, &stamp);
    p.showCKImagePreview = stream->ReadInteger();
    unsigned char block[kTrailingBlockSize];
    // All 128 bytes are consumed though 96 are kept, which leaves the stream at the end of the
    // record. Reading into a local block keeps the reserved bytes unchanged if the stream stops
    // here.
    stream->ReadBytes(block, sizeof block);
    std::memcpy(p.reserved, block, sizeof p.reserved);
}

MStreamable_AC* TSlideShowPrefObject::Clone() const
{
    return new TSlideShowPrefObject(*this);
}

void myWriteSlideShowPref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kSlideShowPrefKey), synchronize);
}

void myReadSlideShowPref()
{
    myReadPreferenceGroup(QString::fromLatin1(kSlideShowPrefKey));
}

void RegisterSlideShowPreferenceGroup()
{
    tPreferenceGroup group;
    group.name = "tSlideShowPrefStruct";
    group.key = kSlideShowPrefKey;
    // The lambdas capture nothing and ask for the record when they are called.
    group.record = [] { return static_cast<void*>(getMySlideShowPrefs()); };
    group.recordSize = sizeof(tSlideShowPrefStruct);
    group.writeTo = [](CStream_AC* stream) { TSlideShowPrefObject().WriteTo(stream); };
    group.readFrom = [](CStream_AC* stream) { TSlideShowPrefObject().ReadFrom(stream); };
    group.setToFactoryDefaults = [] { return setMySlideShowPrefToFactoryDefaults(getMySlideShowPrefs()); };
    group.factoryStep = "setMySlideShowPrefToFactoryDefaults";
    group.validate = [] { validateSlideShowPref(getMySlideShowPrefs()); };
    group.dumpKey = "slideShowPrefs";
    group.convertToDictionary = [] { return myConvertSlideShowPrefs(getMySlideShowPrefs()); };
    RegisterPreferenceGroup(group);
}
