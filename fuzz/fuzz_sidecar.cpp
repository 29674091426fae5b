// A fuzzed sidecar beside a real file: the Finder info, dates and comment
// calls, the single-entry reader, and the Resource Manager opening the
// resource fork the sidecar holds, reading its resources and its raw bytes,
// and writing a change back.
#include "FuzzSupport.h"

#include "base/MacMemory.h"
#include "files/AppleDouble.h"
#include "files/FinderInfo.h"
#include "files/Files.h"
#include "files/ResourceFork.h"
#include "files/Resources.h"
#include "files/Sidecar.h"
#include "files/FileForks.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Path, item file and folder are set up once per process; only the sidecar changes from input
    // to input.
    static const std::string folder = vorlfuzz::Home() + "/sidecar";
    static const std::string item = folder + "/item";
    static const bool made = [] {
        std::filesystem::create_directories(folder);
        vorlfuzz::WriteFile(item, reinterpret_cast<const uint8_t*>("data"), 4);
        return true;
    }();
    (void)made;
    // The sidecar has to be on disk before the calls below, since they find it through the item's
    // path.
    const std::string sidecarPath = SidecarPathFor(item);
    vorlfuzz::WriteFile(sidecarPath, data, size);

    unsigned char finderInfo[32];
    ReadFinderInfoBytes(item, finderInfo);
    FSSpec itemSpec {};
    // These calls take an FSSpec, so they are skipped when the path cannot be turned into one.
    // Their results go unchecked: the input only has to be survived.
    if (PathToFSSpec(item, &itemSpec) == noErr) {
        FInfo info;
        FSpGetFInfo(&itemSpec, &info);
        FXInfo xinfo;
        FSpGetFXInfo(&itemSpec, &xinfo);
        Str255 comment;
        FSpDTGetComment(&itemSpec, comment);
    }
    unsigned long seconds = 0;
    GetItemCreationDate(item, &seconds);
    GetItemModificationDate(item, &seconds);
    std::string comment;
    GetItemComment(item, comment);
    std::vector<unsigned char> entry;
    bool present = false;
    ReadAppleDoubleEntry(sidecarPath, AppleDouble::kResourceForkID, entry, present, 1 << 20);

    // The resources the fork says it holds, looked up through the Resource
    // Manager (which reads the sidecar itself).
    ResourceFork fork;
    // Without a resource fork entry `fork` stays empty and the loop below looks nothing up, but
    // the file is still opened and given a new resource.
    if (present)
        ResourceFork::Parse(entry, fork);
    SInt16 ref = OpenResFileAtPath(item, fsRdWrPerm);
    if (ref != kResFileNotOpened) {
        Handle changed = nullptr;
        // At most 64 entries are looked up, which bounds the time spent on a map that lists very
        // many.
        for (std::size_t i = 0; i < fork.entries.size() && i < 64; ++i) {
            const ResourceForkEntry& e = fork.entries[i];
            Count1Resources(e.type);
            Handle h = Get1Resource(e.type, e.id);
            if (h && e.hasName) {
                Str255 name;
                // A Str255 holds its length in byte 0 and the characters from byte 1.
                name[0] = UInt8(e.name.size());
                std::memcpy(name + 1, e.name.data(), e.name.size());
                GetNamedResource(e.type, name);
            }
            // The first handle found is kept, to be marked as changed below; its bytes stay as
            // they were read.
            if (h && !changed)
                changed = h;
        }
        long length = 0;
        if (GetResourceForkLength(ref, &length) == noErr && length > 0) {
            // The buffer is capped at 65,536 bytes: a fork of 100,000 bytes has only its first
            // 65,536 asked for.
            std::vector<unsigned char> bytes(std::size_t(std::min<long>(length, 1 << 16)));
            long count = long(bytes.size());
            ReadResourceForkBytes(ref, 0, bytes.data(), &count);
        }
        if (changed)
            ChangedResource(changed);
        Handle added = NewHandleClear(8);
        AddResource(added, MakeOSType("fuzz"), 128, nullptr);
        // ResError tells about the latest Resource Manager call, so it is read straight after
        // AddResource. Once added, the handle belongs to the resource file and goes when that
        // closes; if adding failed it is still ours to dispose of.
        if (ResError() != noErr)
            DisposeHandle(added);
        UpdateResFile(ref);
        CloseResFile(ref);
    }
    vorlfuzz::RemoveFile(sidecarPath);
    return 0;
}
