#include "app/TFloatWindowHandler.h"
#include "foundation/WindowBases.h"

#include "prefs/PreferenceBlocks.h"

#include "system/PlistValue.h"
#include "system/UserDefaults.h"

namespace {

TFloatWindowHandler* gFloatWindowHandler = nullptr;

constexpr OSType kFreeEntry = MakeOSType("0000");
// Identifier and the four coordinates.
constexpr int kStoredEntryBytes = 20;

constexpr OSType kInitialWindows[] = { MakeOSType("wind"), MakeOSType("swmd"), MakeOSType("rgbw"),
                                       MakeOSType("ddtw"), MakeOSType("cams"), MakeOSType("prpv") };

bool SameFrame(const CLongRect_AC& a, const CLongRect_AC& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

QString floatWindowKey(int index)
{
    return QStringLiteral("floatWindow  %1").arg(index, 2, 10, QLatin1Char('0'));
}

void myReadFloatWindowPref(tFloatWindows* table)
{
    for (int i = 0; i < TFloatWindowHandler::kNumFloatWindows; ++i) {
        const QByteArray block = ReadFromMyUserDefaults(floatWindowKey(i)).toData();
        // The writer always stores the whole buffer; a value too short to
        // hold an entry is not one of ours and leaves the entry as it was.
        if (block.size() < kStoredEntryBytes)
            continue;
        CBufferStream_AC stream(block.constData(), block.size());
        stream.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
        tFloatWindows& entry = table[i];
        entry.id = stream.ReadUnsignedLong();
        entry.frame.left = static_cast<SInt32>(stream.ReadLong());
        entry.frame.top = static_cast<SInt32>(stream.ReadLong());
        entry.frame.right = static_cast<SInt32>(stream.ReadLong());
        entry.frame.bottom = static_cast<SInt32>(stream.ReadLong());
    }
}

void myWriteFloatWindowPref(const tFloatWindows* table, bool synchronize)
{
    for (int i = 0; i < TFloatWindowHandler::kNumFloatWindows; ++i) {
        const tFloatWindows& entry = table[i];
        const QByteArray block = MakePreferenceBlock(TFloatWindowHandler::kFloatWindowBlockSize, [&](CStream_AC* s) {
            s->WriteUnsignedLong(static_cast<unsigned long>(entry.id & 0xFFFFFFFFul));
            s->WriteLong(entry.frame.left);
            s->WriteLong(entry.frame.top);
            s->WriteLong(entry.frame.right);
            s->WriteLong(entry.frame.bottom);
        });
        WriteToMyUserDefaults(PlistValue(block), floatWindowKey(i), synchronize);
    }
}

TFloatWindowHandler::TFloatWindowHandler()
{
    for (int i = 0; i < kNumFloatWindows; ++i) {
        InitializeFloatWindowToDefault(&fFloatWindows[i]);
        if (i < int(std::size(kInitialWindows)))
            fFloatWindows[i].id = kInitialWindows[i];
    }
    ReadFloatWindowsFromResource();
}

void TFloatWindowHandler::InitializeFloatWindowToDefault(tFloatWindows* entry)
{
    entry->id = kFreeEntry;
    entry->frame = CLongRect_AC();
}

bool TFloatWindowHandler::GetFrame4Window(unsigned long id, CLongRect_AC& frame) const
{
    for (const tFloatWindows& entry : fFloatWindows) {
        if (entry.id == id) {
            frame = entry.frame;
            return true;
        }
    }
    return false;
}

void TFloatWindowHandler::SetFrame4Window(unsigned long id, CLongRect_AC frame)
{
    for (tFloatWindows& entry : fFloatWindows) {
        if (entry.id != id && entry.id != kFreeEntry)
            continue;
        // Hidden again at the same place: nothing to store.
        if (entry.id == id && SameFrame(entry.frame, frame))
            return;
        entry.id = id;
        entry.frame = frame;
        WriteFloatWindowsToResource();
        return;
    }
    // Every entry belongs to another window: this one opens at its default place.
}

void TFloatWindowHandler::ResetAllFloatWindowLocations()
{
    for (tFloatWindows& entry : fFloatWindows)
        entry.frame = CLongRect_AC();
    WriteFloatWindowsToResource();
    // The open aligned windows go back to the places their choices give.
    AlignFloatWindowsForChoice();
}

void TFloatWindowHandler::ReadFloatWindowsFromResource()
{
    myReadFloatWindowPref(fFloatWindows);
}

void TFloatWindowHandler::WriteFloatWindowsToResource()
{
    // The frames change each time a floating window is hidden: they reach the
    // disk with the next save of the defaults, not at once.
    myWriteFloatWindowPref(fFloatWindows, false);
}

TFloatWindowHandler* getFloatWindowHandler()
{
    return gFloatWindowHandler;
}

void setFloatWindowHandler(TFloatWindowHandler* handler)
{
    gFloatWindowHandler = handler;
}
