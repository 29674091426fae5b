/*
 * Implements Resource Manager calls on top of forks kept in AppleDouble sidecars. An open file
 * holds its fork as raw bytes and, once needed, as a parsed map whose resources are loaded into
 * handles on first lookup. Changes made through handles or the map are folded back into bytes by
 * CurrentImage, while raw writes go to the bytes and drop the map. WriteFile carries either kind
 * of change to disk when a file is updated or closed or a changed resource is written. Lookups run
 * from the current file back through those opened earlier, then to built-in resources; the current
 * file and last error are process-wide state.
 */
#include "Resources.h"

#include "AppleDouble.h"
#include "ResourceFork.h"
#include "Sidecar.h"
#include "base/MacMemory.h"
#include "base/NumberFormats.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Bundle.h"
#include "system/Log.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// `entry.data` holds the bytes last taken from the image or the handle. While `changed` is set,
// the handle's bytes take precedence over it.
struct Resource {
    ResourceForkEntry entry;
    Handle handle { nullptr }; // loaded and owned by the Resource Manager
    bool changed { false };    // the handle's bytes are to be written
};

// One open file, shared by everyone who opened the same path. `image` and `resources` are two
// views of one fork: when `mapValid` is false, `resources` is empty and `image` alone counts.
struct ResFile {
    SInt16 refNum { 0 };
    std::string path;
    bool writable { false };
    int openCount { 0 };

    // The fork as it lies on disk, or as raw writes left it.
    std::vector<unsigned char> image;
    // Set when `image` holds raw writes that have not reached the sidecar.
    bool imageDirty { false };

    // The map read from `image` (parsed when first needed after a raw write).
    bool mapValid { false };
    // Set when resources were added or removed, or changed bytes were moved from a handle into
    // their entry. Edits still held in a handle are tracked by Resource::changed instead.
    bool mapDirty { false };
    UInt16 fileAttributes { 0 };
    std::vector<Resource> resources;
};

// A built-in that has been loaded once. Those found by number leave `name` empty; those found by
// name carry id 0.
struct AppResource {
    ResType type { 0 };
    SInt16 id { 0 };
    Handle handle { nullptr };
    std::string name; // named built-ins ('FMAT')
};

struct State {
    // Held by pointer so that a ResFile* stays good when the vector grows. The order decides both
    // the search chain and which file becomes current after a close.
    std::vector<std::unique_ptr<ResFile>> files; // in open order
    SInt16 current { kApplicationResFile };
    OSErr lastError { noErr };
    SInt16 nextRefNum { 2 };
    std::vector<AppResource> appResources; // loaded built-ins
};

// Lives for the whole process, as the resources it holds do.
State& S()
{
    static State* state = new State;
    return *state;
}

// Records the result for ResError and passes it through, so callers can return it directly. A
// success overwrites an earlier error too.
OSErr SetErr(OSErr err)
{
    S().lastError = err;
    return err;
}

ResFile* FindFile(SInt16 refNum)
{
    for (auto& f : S().files)
        if (f->refNum == refNum)
            return f.get();
    return nullptr;
}

// Paths are compared as exact strings, with no normalising.
ResFile* FindFileByPath(const std::string& path)
{
    for (auto& f : S().files)
        if (f->path == path)
            return f.get();
    return nullptr;
}

bool IsApplicationRef(SInt16 refNum) { return refNum == kApplicationResFile || refNum == kSystemResFile; }

// Where a handle lives: its file and index, or the application's list.
struct Home {
    // Either `file` with `index` or `app` is set, or nothing is. The index and the `app` pointer
    // go stale as soon as the list they refer to gains or loses an element, so a Home is used at
    // once and not kept.
    ResFile* file { nullptr };
    std::size_t index { 0 };
    AppResource* app { nullptr };
    explicit operator bool() const { return file != nullptr || app != nullptr; }
};

Home FindHome(Handle h)
{
    Home home;
    // Resources not loaded yet have a null handle, so searching for null would match the first of
    // them.
    if (h == nullptr)
        return home;
    for (auto& f : S().files) {
        if (!f->mapValid)
            continue;
        for (std::size_t i = 0; i < f->resources.size(); ++i) {
            if (f->resources[i].handle == h) {
                home.file = f.get();
                home.index = i;
                return home;
            }
        }
    }
    for (auto& a : S().appResources) {
        if (a.handle == h) {
            home.app = &a;
            return home;
        }
    }
    return home;
}

// Copies the handle's current contents; an empty, invalid-sized or purged handle gives an empty
// vector.
std::vector<unsigned char> HandleBytes(Handle h)
{
    const Size size = GetHandleSize(h);
    if (size <= 0 || *h == nullptr)
        return {};
    return std::vector<unsigned char>(reinterpret_cast<unsigned char*>(*h), reinterpret_cast<unsigned char*>(*h) + size);
}

Handle NewHandleWith(const std::vector<unsigned char>& bytes)
{
    Handle h = NewHandle(Size(bytes.size()));
    if (h == nullptr)
        return nullptr;
    // An empty vector may have a null data pointer, so the copy is skipped for it.
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Forgets the handles of a file's resources: they are disposed of.
void DisposeResourceHandles(ResFile& f)
{
    // Edits still held in the handles are lost here, which is why CloseResFile writes the file
    // before calling this.
    for (Resource& r : f.resources) {
        if (r.handle != nullptr) {
            HSetResourceBit(r.handle, false);
            DisposeHandle(r.handle);
            r.handle = nullptr;
        }
    }
}

// Makes sure the map of `f` is read from its image. A fork without bytes has
// no resources; a damaged one is mapReadErr.
OSErr EnsureMap(ResFile& f)
{
    if (f.mapValid)
        return noErr;
    ResourceFork fork;
    // The empty image is handled without Parse, which would answer eofErr for it.
    if (!f.image.empty()) {
        if (OSErr err = ResourceFork::Parse(f.image, fork))
            return err == eofErr ? OSErr(mapReadErr) : err;
    }
    f.resources.clear();
    // The bytes stay in the entry and no handle is made yet; LoadResource does that when a
    // resource is first asked for.
    for (ResourceForkEntry& e : fork.entries)
        f.resources.push_back(Resource { std::move(e), nullptr, false });
    f.fileAttributes = fork.fileAttributes;
    f.mapValid = true;
    f.mapDirty = false;
    return noErr;
}

bool HasChanges(const ResFile& f)
{
    if (f.mapDirty)
        return true;
    for (const Resource& r : f.resources)
        if (r.changed)
            return true;
    return false;
}

// The fork image as it would be written now.
OSErr CurrentImage(const ResFile& f, std::vector<unsigned char>& out)
{
    // An unchanged fork is returned byte for byte. Once something has changed it is laid out
    // afresh, and bytes that Serialize does not carry over, such as those between header and data,
    // come out as zero.
    if (!f.mapValid || !HasChanges(f)) {
        out = f.image;
        return noErr;
    }
    ResourceFork fork;
    fork.fileAttributes = f.fileAttributes;
    for (const Resource& r : f.resources) {
        // Works on a copy because the file is const here. An edit made through a handle counts
        // only if ChangedResource flagged it; otherwise the entry's older bytes are used.
        ResourceForkEntry e = r.entry;
        if (r.changed && r.handle != nullptr)
            e.data = HandleBytes(r.handle);
        fork.entries.push_back(std::move(e));
    }
    return fork.Serialize(out);
}

bool ItemExists(const std::string& path)
{
    // lstat looks at the item itself, so a symbolic link exists even when its target does not.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Stores the fork in the item's sidecar (atomically, keeping its other
// entries as they are on disk now).
OSErr StoreImage(const std::string& path, const std::vector<unsigned char>& image)
{
    if (!ItemExists(path))
        return fnfErr;
    AppleDouble sidecar;
    const OSErr readErr = ReadSidecarOf(path, sidecar);
    // fnfErr just means there is no sidecar yet, and the empty one built above is then filled and
    // written.
    if (readErr != noErr && readErr != fnfErr)
        return readErr; // a sidecar we cannot read is never overwritten
    // A fork of zero bytes is stored as no entry at all, which ReadForkImage later reads back as
    // an empty image.
    if (image.empty())
        sidecar.RemoveEntry(AppleDouble::kResourceForkID);
    else
        sidecar.SetEntry(AppleDouble::kResourceForkID, image);
    return WriteSidecarOf(path, sidecar);
}

OSErr WriteFile(ResFile& f)
{
    // A read-only file reports success and writes nothing.
    if (!f.writable)
        return noErr;
    // Worked out before storing, since the flags it depends on are cleared afterwards. If storing
    // fails the function returns early with the flags still set, so a later call tries again.
    const bool mapChanges = f.mapValid && HasChanges(f);
    if (!mapChanges && !f.imageDirty)
        return noErr;
    std::vector<unsigned char> image;
    if (OSErr err = CurrentImage(f, image))
        return err;
    if (OSErr err = StoreImage(f.path, image))
        return err;
    // What is on disk now is the file's image and its resources' data.
    if (mapChanges) {
        // The entry must take over the handle's bytes before `changed` is cleared. From then on
        // CurrentImage uses the entry, and the next write would otherwise bring back the old data.
        for (Resource& r : f.resources) {
            if (r.changed && r.handle != nullptr)
                r.entry.data = HandleBytes(r.handle);
            r.changed = false;
        }
        f.mapDirty = false;
    }
    f.image = std::move(image);
    f.imageDirty = false;
    return noErr;
}

// fnfErr is kept for a missing item. An item without a sidecar, or whose sidecar has no fork
// entry, succeeds with an empty image.
OSErr ReadForkImage(const std::string& path, std::vector<unsigned char>& image)
{
    image.clear();
    if (!ItemExists(path))
        return fnfErr;
    std::vector<unsigned char> bytes;
    bool present = false;
    const OSErr err = ReadAppleDoubleEntry(SidecarPathFor(path), AppleDouble::kResourceForkID, bytes, present);
    if (err == fnfErr)
        return noErr; // no sidecar: no fork
    if (err != noErr)
        return err;
    if (present)
        image = std::move(bytes);
    return noErr;
}

bool WantsWrite(SInt8 permission) { return permission != fsRdPerm; }

// Whether this process could replace the item's sidecar: the item's folder
// must be writable and the item not locked (owner write bit clear).
OSErr CheckWritable(const std::string& path)
{
    const std::string sidecar = SidecarPathFor(path);
    if (sidecar.empty())
        return paramErr;
    // The folder is the part before the last slash: "dir/x" gives "dir", "/x" gives "/", and a
    // bare "x" gives ".".
    const std::size_t slash = sidecar.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : sidecar.substr(0, slash));
    struct stat st {};
    // The two refusals stay distinct: a locked item is permErr, a folder that cannot be written is
    // wPrErr.
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0)
        return permErr;
    if (::access(folder.c_str(), W_OK) != 0)
        return wPrErr;
    return noErr;
}

// Shared by both ways of opening. With `needMap` the fork must exist and parse; without it, an
// absent or damaged fork can still be opened for raw access.
OSErr OpenAtPath(const std::string& path, SInt8 permission, bool needMap, SInt16* refNum)
{
    *refNum = kResFileNotOpened;
    if (SidecarPathFor(path).empty())
        return paramErr;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return fnfErr;
    if (S_ISDIR(st.st_mode))
        return notAFileErr;

    bool writable = false;
    // fsCurPerm falls back to read-only when the item cannot be written, while an explicit request
    // to write fails with the reason.
    if (permission == fsCurPerm)
        writable = CheckWritable(path) == noErr;
    else if (WantsWrite(permission)) {
        if (OSErr err = CheckWritable(path))
            return err;
        writable = true;
    }

    // A second open shares the existing ResFile and its reference number, so the file sees one set
    // of handles and pending changes. Each open has to be matched by a CloseResFile.
    if (ResFile* open = FindFileByPath(path)) {
        if (needMap) {
            // An empty image is acceptable if a map already exists, because resources may have
            // been added to it and not written yet.
            if (open->image.empty() && !open->mapValid)
                return eofErr;
            if (OSErr err = EnsureMap(*open))
                return err;
        }
        // Write access can be gained by a later open but is not taken away by one, and it applies
        // to all who share the number.
        open->writable = open->writable || writable;
        ++open->openCount;
        *refNum = open->refNum;
        return noErr;
    }

    // The new file joins the list as the last step, so a failed read or parse leaves no half-open
    // entry behind.
    auto f = std::make_unique<ResFile>();
    f->path = path;
    f->writable = writable;
    f->openCount = 1;
    if (OSErr err = ReadForkImage(path, f->image))
        return err;
    if (needMap) {
        if (f->image.empty())
            return eofErr;
        if (OSErr err = EnsureMap(*f))
            return err;
    }
    // A free reference number above the application's.
    SInt16 candidate = S().nextRefNum;
    // Numbers run from 2 to 0x7FFF. Stepping past 0x7FFF makes the 16-bit candidate negative, and
    // the test below brings it back to 2; the loop has enough tries to visit them all.
    for (int tries = 0; tries < 0x7FFF; ++tries) {
        if (candidate < 2)
            candidate = 2;
        if (FindFile(candidate) == nullptr)
            break;
        ++candidate;
    }
    // The loop also ends when it runs out of tries, so the candidate is tested once more.
    if (FindFile(candidate) != nullptr)
        return tmfoErr;
    f->refNum = candidate;
    // Moving on from the number just given keeps a closed file's number from being reused straight
    // away.
    S().nextRefNum = SInt16(candidate == 0x7FFF ? 2 : candidate + 1);
    *refNum = candidate;
    S().files.push_back(std::move(f));
    return noErr;
}

// The application's built-in resources ------------------------------------

Handle LoadApplicationPicture(SInt16 id)
{
    // The PNG is copied into one offscreen world and then drawn into a second one while a picture
    // is being recorded. The recording is what gets returned.
    const std::string path = GetBundleResourcesPath() + "/pictures/" + std::to_string(id) + ".png";
    QImage image;
    if (!image.load(QString::fromStdString(path), "PNG") || image.isNull())
        return nullptr;
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Rect coordinates are signed 16-bit values, so a larger image could not be described by
    // `bounds`.
    if (image.width() > 0x7FFF || image.height() > 0x7FFF)
        return nullptr;
    const Rect bounds { 0, 0, SInt16(image.height()), SInt16(image.width()) };

    GWorldPtr source = nullptr;
    GWorldPtr target = nullptr;
    if (NewGWorld(&source, 32, &bounds, nullptr, nullptr, 0) != noErr)
        return nullptr;
    if (NewGWorld(&target, 32, &bounds, nullptr, nullptr, 0) != noErr) {
        DisposeGWorld(source);
        return nullptr;
    }
    // The world's memory order is alpha, red, green, blue.
    PixMapHandle pixels = GetGWorldPixMap(source);
    // Rows are stepped by rowBytes and not by 4 * width, since a pixel map's rows may be padded.
    unsigned char* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pixels));
    const SInt32 rowBytes = GetPixRowBytes(pixels);
    for (int y = 0; y < image.height(); ++y) {
        // QRgb packs its channels into a native integer; taking them out with qAlpha and the
        // others gives the same byte order on any host.
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        unsigned char* row = base + std::ptrdiff_t(y) * rowBytes;
        for (int x = 0; x < image.width(); ++x) {
            row[4 * x] = UInt8(qAlpha(line[x]));
            row[4 * x + 1] = UInt8(qRed(line[x]));
            row[4 * x + 2] = UInt8(qGreen(line[x]));
            row[4 * x + 3] = UInt8(qBlue(line[x]));
        }
    }

    // Recording needs `target` as the current port, so the caller's port and device are saved here
    // and put back below.
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(target, nullptr);
    OpenCPicParams params {};
    params.srcRect = bounds;
    params.hRes = 0x00480000;
    params.vRes = 0x00480000;
    params.version = -2;
    PicHandle picture = OpenCPicture(&params);
    if (picture != nullptr) {
        // With a picture open, this drawing call is what puts the pixels into it.
        CopyBits(GetPortBitMapForCopyBits(source), GetPortBitMapForCopyBits(target), &bounds, &bounds, srcCopy,
                 nullptr);
        ClosePicture();
        // A recording that failed part way is thrown away, and the caller gets null as for a
        // missing image.
        if (PictureError() != noErr) {
            KillPicture(picture);
            picture = nullptr;
        }
    }
    // The saved port comes back before the worlds are disposed of, because `target` is still the
    // current port until then.
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(source);
    DisposeGWorld(target);
    return reinterpret_cast<Handle>(picture);
}

Handle LoadBuiltInItl4()
{
    std::vector<unsigned char> bytes(BuiltInItl4Size());
    BuiltInItl4(bytes.data());
    return NewHandleWith(bytes);
}

// Looks the name up in the JSON object, turns the text into a Pascal string, compiles it with the
// built-in number parts and returns the record's bytes in a new handle. Each failure gives null.
Handle LoadNamedFormat(const std::string& name)
{
    QFile file(QString::fromStdString(GetBundleResourcesPath() + "/formats.json"));
    // Files over 1 << 20 = 1,048,576 bytes are not read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20))
        return nullptr;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        NSLog("formats.json: %s", qUtf8Printable(error.errorString()));
        return nullptr;
    }
    const QJsonValue value = document.object().value(QString::fromStdString(name));
    // A name that is absent yields an undefined value, which is not a string and ends here as
    // well.
    if (!value.isString())
        return nullptr;
    const std::string format = value.toString().toStdString();
    // The length has to fit the single length byte of a Str255.
    if (format.size() > 255)
        return nullptr;
    std::vector<unsigned char> itl4(BuiltInItl4Size());
    BuiltInItl4(itl4.data());
    NumberParts parts {};
    NumberPartsFromItl4(itl4.data(), itl4.size(), &parts);
    Str255 source;
    source[0] = UInt8(format.size());
    std::memcpy(source + 1, format.data(), format.size());
    NumFormatString record {};
    if (StringToFormatRec(source, &parts, &record) != fFormatOK) {
        NSLog("formats.json: the format \"%s\" of %s cannot be used", format.c_str(), name.c_str());
        return nullptr;
    }
    // The record is copied as it lies in memory, so the handle is exactly sizeof(NumFormatString)
    // bytes long.
    const auto* raw = reinterpret_cast<const unsigned char*>(&record);
    return NewHandleWith(std::vector<unsigned char>(raw, raw + sizeof record));
}

Handle GetApplicationResource(ResType type, SInt16 id)
{
    // Repeated requests return the same handle until it is released or detached. A failed load is
    // not remembered and is tried again next time.
    for (AppResource& a : S().appResources)
        if (a.type == type && a.id == id)
            return a.handle;
    Handle h = nullptr;
    if (type == MakeOSType("PICT"))
        h = LoadApplicationPicture(id);
    else if (type == MakeOSType("itl4") && id == 0)
        h = LoadBuiltInItl4();
    if (h == nullptr)
        return nullptr;
    HSetResourceBit(h, true);
    // Growing the list may move its elements, so pointers into it must not be held across this
    // call.
    S().appResources.push_back(AppResource { type, id, h, {} });
    return h;
}

// Named built-ins: 'FMAT' <name> is the number format "<name>" of
// Resources/formats.json ({ "GeneralFormat": "###0.00" }), compiled with the
// system's number parts table into its 256-byte record.
Handle GetApplicationNamedResource(ResType type, const std::string& name)
{
    if (type != MakeOSType("FMAT"))
        return nullptr;
    for (AppResource& a : S().appResources)
        if (a.type == type && a.name == name)
            return a.handle;
    Handle h = LoadNamedFormat(name);
    if (h == nullptr)
        return nullptr;
    HSetResourceBit(h, true);
    S().appResources.push_back(AppResource { type, 0, h, name });
    return h;
}

// Lookups in one file ------------------------------------------------------

Handle LoadResource(Resource& r)
{
    // The handle is made once and then reused, so later lookups of the resource see edits made
    // through it.
    if (r.handle == nullptr) {
        r.handle = NewHandleWith(r.entry.data);
        if (r.handle == nullptr)
            return nullptr;
        HSetResourceBit(r.handle, true);
    }
    return r.handle;
}

// Looks in one file; on return `err` is noErr (found), resNotFound, or the
// file's map error.
Handle FindInFile(SInt16 refNum, ResType type, const std::function<bool(const ResourceForkEntry&)>& match, OSErr& err)
{
    // The caller's predicate picks by id or by name, and the first match in map order wins.
    err = resNotFound;
    // The application has no ResFile; its built-ins are looked up separately by the callers.
    if (IsApplicationRef(refNum))
        return nullptr;
    ResFile* f = FindFile(refNum);
    if (f == nullptr) {
        err = resFNotFound;
        return nullptr;
    }
    if (OSErr mapErr = EnsureMap(*f)) {
        err = mapErr;
        return nullptr;
    }
    for (Resource& r : f->resources) {
        if (r.entry.type == type && match(r.entry)) {
            Handle h = LoadResource(r);
            err = h != nullptr ? noErr : memFullErr;
            return h;
        }
    }
    return nullptr;
}

// The search chain: the current file, the files opened before it (newest
// first), then the application's resources.
std::vector<SInt16> SearchChain()
{
    // With files 2, 3 and 4 opened in that order and 3 current, the chain is 3, 2: file 4 is newer
    // than the current one and is passed over. When the application is current the chain is empty.
    std::vector<SInt16> chain;
    const SInt16 current = S().current;
    if (IsApplicationRef(current))
        return chain;
    bool started = false;
    for (auto it = S().files.rbegin(); it != S().files.rend(); ++it) {
        if ((*it)->refNum == current)
            started = true;
        if (started)
            chain.push_back((*it)->refNum);
    }
    return chain;
}

std::string PascalToString(ConstStr255Param name)
{
    // The first byte is the length. A null name becomes an empty string, the same as a name of
    // length 0.
    if (name == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

bool NameMatches(const ResourceForkEntry& e, const std::string& name)
{
    // Testing hasName keeps an empty search string from matching unnamed resources. The comparison
    // is exact, including case.
    return e.hasName && e.name == name;
}

} // namespace

// ---- Opening and closing -----------------------------------------------------

SInt16 OpenResFileAtPath(const std::string& path, SInt8 permission)
{
    SInt16 refNum = kResFileNotOpened;
    if (SetErr(OpenAtPath(path, permission, true, &refNum)) != noErr)
        return kResFileNotOpened;
    // Opening through the map makes the file current, even if it was open already.
    // OpenResourceForkAtPath leaves the current file as it is.
    S().current = refNum;
    return refNum;
}

SInt16 FSpOpenResFile(const FSSpec* fileSpec, SInt8 permission)
{
    if (fileSpec == nullptr) {
        SetErr(paramErr);
        return kResFileNotOpened;
    }
    std::string path;
    if (SetErr(FSSpecToPath(*fileSpec, path)) != noErr)
        return kResFileNotOpened;
    return OpenResFileAtPath(path, permission);
}

OSErr OpenResourceForkAtPath(const std::string& path, SInt8 permission, SInt16* refNum)
{
    if (refNum == nullptr)
        return SetErr(paramErr);
    return SetErr(OpenAtPath(path, permission, false, refNum));
}

namespace {

// Gives an existing item an empty fork; dupFNErr when it has one.
OSErr CreateForkAtPath(const std::string& path)
{
    // The open file is asked first because its unsaved resources are not on disk yet. The sidecar
    // is then checked in any case.
    if (ResFile* open = FindFileByPath(path)) {
        // An open fork is its own judge of whether it holds anything.
        std::vector<unsigned char> image;
        if (CurrentImage(*open, image) == noErr && !image.empty())
            return dupFNErr;
    }
    std::vector<unsigned char> image;
    if (OSErr err = ReadForkImage(path, image))
        return err;
    if (!image.empty())
        return dupFNErr;
    const std::vector<unsigned char> empty = ResourceFork::EmptyImage();
    if (OSErr err = StoreImage(path, empty))
        return err;
    // Brings an open ResFile into line with what was just stored. Its handles must be disposed of
    // before `resources` is cleared, as nothing else would still refer to them.
    if (ResFile* open = FindFileByPath(path)) {
        open->image = empty;
        open->imageDirty = false;
        DisposeResourceHandles(*open);
        open->resources.clear();
        open->mapValid = false;
        open->mapDirty = false;
    }
    return noErr;
}

} // namespace

void FSpCreateResFile(const FSSpec* fileSpec, OSType creator, OSType fileType, SInt16 scriptTag)
{
    if (fileSpec == nullptr) {
        SetErr(paramErr);
        return;
    }
    // A missing file is what an FSSpec made for a new resource file names:
    // create it with its type and creator, then give it the empty map.
    std::string path;
    // The path is not looked up again after FSpCreate, so it has to be filled in here even when
    // the answer is fnfErr.
    OSErr err = FSSpecToPath(*fileSpec, path);
    if (err == fnfErr || (err == noErr && !ItemExists(path)))
        err = FSpCreate(fileSpec, creator, fileType, scriptTag);
    if (err != noErr) {
        SetErr(err);
        return;
    }
    SetErr(CreateForkAtPath(path));
}

void UseResFile(SInt16 refNum)
{
    if (!IsApplicationRef(refNum) && FindFile(refNum) == nullptr) {
        SetErr(resFNotFound);
        return;
    }
    // The system's number is turned into the application's, so `current` is either
    // kApplicationResFile or the number of an open file.
    S().current = IsApplicationRef(refNum) ? SInt16(kApplicationResFile) : refNum;
    SetErr(noErr);
}

SInt16 CurResFile() { return S().current; }

void UpdateResFile(SInt16 refNum)
{
    if (IsApplicationRef(refNum)) {
        SetErr(noErr);
        return;
    }
    ResFile* f = FindFile(refNum);
    if (f == nullptr) {
        SetErr(resFNotFound);
        return;
    }
    SetErr(WriteFile(*f));
}

void CloseResFile(SInt16 refNum)
{
    if (IsApplicationRef(refNum)) {
        SetErr(noErr);
        return;
    }
    ResFile* f = FindFile(refNum);
    if (f == nullptr) {
        SetErr(resFNotFound);
        return;
    }
    // Changes are written at each close, not just the last one. A failed write does not keep the
    // file open; its error is reported at the end.
    const OSErr err = WriteFile(*f);
    if (--f->openCount > 0) {
        SetErr(err);
        return;
    }
    DisposeResourceHandles(*f);
    auto& files = S().files;
    // Finds the file's place in the list, which is needed both for its predecessor and for the
    // erase.
    auto it = std::find_if(files.begin(), files.end(), [f](const auto& p) { return p.get() == f; });
    // The file opened just before this one becomes current: with 2, 3 and 4 open, closing a
    // current 3 selects 2, and closing a current 2 selects the application. This must happen
    // before the erase, which destroys `f` and invalidates `it`.
    if (S().current == refNum)
        S().current = it == files.begin() ? SInt16(kApplicationResFile) : (*(it - 1))->refNum;
    files.erase(it);
    SetErr(err);
}

OSErr ResError() { return S().lastError; }

// ---- Lookups ------------------------------------------------------------------

Handle Get1Resource(ResType type, SInt16 id)
{
    const SInt16 current = S().current;
    // Looks in one place only: the built-ins when the application is current, otherwise the
    // current file without falling back.
    if (IsApplicationRef(current)) {
        Handle h = GetApplicationResource(type, id);
        SetErr(h != nullptr ? noErr : resNotFound);
        return h;
    }
    OSErr err = noErr;
    Handle h = FindInFile(current, type, [id](const ResourceForkEntry& e) { return e.id == id; }, err);
    SetErr(err);
    return h;
}

Handle GetResource(ResType type, SInt16 id)
{
    OSErr firstErr = noErr;
    for (SInt16 refNum : SearchChain()) {
        OSErr err = noErr;
        Handle h = FindInFile(refNum, type, [id](const ResourceForkEntry& e) { return e.id == id; }, err);
        if (h != nullptr) {
            SetErr(noErr);
            return h;
        }
        // A file whose map cannot be read does not end the search. Its error is kept and reported
        // only if no later file or built-in has the resource.
        if (err != resNotFound && firstErr == noErr)
            firstErr = err;
    }
    Handle h = GetApplicationResource(type, id);
    SetErr(h != nullptr ? OSErr(noErr) : (firstErr != noErr ? firstErr : OSErr(resNotFound)));
    return h;
}

Handle GetNamedResource(ResType type, ConstStr255Param name)
{
    // Follows the same chain and error rule as GetResource, but compares names; the built-ins are
    // tried last by name.
    const std::string wanted = PascalToString(name);
    OSErr firstErr = noErr;
    for (SInt16 refNum : SearchChain()) {
        OSErr err = noErr;
        Handle h = FindInFile(refNum, type, [&](const ResourceForkEntry& e) { return NameMatches(e, wanted); }, err);
        if (h != nullptr) {
            SetErr(noErr);
            return h;
        }
        if (err != resNotFound && firstErr == noErr)
            firstErr = err;
    }
    if (Handle h = GetApplicationNamedResource(type, wanted)) {
        SetErr(noErr);
        return h;
    }
    SetErr(firstErr != noErr ? firstErr : OSErr(resNotFound));
    return nullptr;
}

SInt16 Count1Resources(ResType type)
{
    const SInt16 current = S().current;
    // Built-ins are loaded on request and not listed, so the count for the application is 0.
    if (IsApplicationRef(current)) {
        SetErr(noErr);
        return 0;
    }
    ResFile* f = FindFile(current);
    if (f == nullptr) {
        SetErr(resFNotFound);
        return 0;
    }
    if (OSErr err = EnsureMap(*f)) {
        SetErr(err);
        return 0;
    }
    const long n = std::count_if(f->resources.begin(), f->resources.end(),
                                 [type](const Resource& r) { return r.entry.type == type; });
    SetErr(noErr);
    // The result is 16 bits wide, so 40,000 resources would be reported as 32,767.
    return SInt16(std::min<long>(n, 0x7FFF));
}

PicHandle GetPicture(SInt16 pictureID)
{
    return reinterpret_cast<PicHandle>(GetResource(MakeOSType("PICT"), pictureID));
}

// ---- Changes -------------------------------------------------------------------

void AddResource(Handle data, ResType type, SInt16 id, ConstStr255Param name)
{
    const SInt16 current = S().current;
    ResFile* f = IsApplicationRef(current) ? nullptr : FindFile(current);
    // Bit 0x20 of the handle state marks a resource handle. Together with FindHome it refuses a
    // handle that already belongs to a resource, which would otherwise end up with two owners.
    if (data == nullptr || f == nullptr || !f->writable || FindHome(data) || (HGetState(data) & 0x20) != 0) {
        SetErr(addResFailed);
        return;
    }
    if (OSErr err = EnsureMap(*f)) {
        SetErr(err);
        return;
    }
    // Parse rejects a fork with the same type and id twice, so a duplicate must not get into the
    // map.
    for (const Resource& r : f->resources) {
        if (r.entry.type == type && r.entry.id == id) {
            SetErr(addResFailed);
            return;
        }
    }
    Resource r;
    r.entry.type = type;
    r.entry.id = id;
    r.entry.hasName = name != nullptr && name[0] > 0;
    r.entry.name = PascalToString(name);
    r.entry.data = HandleBytes(data);
    // The caller's handle itself becomes the resource's handle and is disposed of with the file.
    // As `changed` is set, edits made to it before the next write are included.
    r.handle = data;
    r.changed = true;
    HSetResourceBit(data, true);
    f->resources.push_back(std::move(r));
    f->mapDirty = true;
    SetErr(noErr);
}

void RemoveResource(Handle resource)
{
    const Home home = FindHome(resource);
    if (!home) {
        SetErr(resNotFound);
        return;
    }
    if (home.app != nullptr || !home.file->writable) {
        SetErr(rmvResFailed);
        return;
    }
    ResFile& f = *home.file;
    // The handle is not disposed of; it goes back to the caller as an ordinary handle. The
    // resource leaves the disk at the file's next write.
    HSetResourceBit(resource, false);
    f.resources.erase(f.resources.begin() + std::ptrdiff_t(home.index));
    f.mapDirty = true;
    SetErr(noErr);
}

void ChangedResource(Handle resource)
{
    const Home home = FindHome(resource);
    if (!home) {
        SetErr(resNotFound);
        return;
    }
    if (home.app != nullptr || !home.file->writable) {
        SetErr(resAttrErr);
        return;
    }
    // Only the flag is set. The bytes are read from the handle when the image is built, so edits
    // made between this call and the write are stored too.
    home.file->resources[home.index].changed = true;
    SetErr(noErr);
}

void WriteResource(Handle resource)
{
    const Home home = FindHome(resource);
    if (!home) {
        SetErr(resNotFound);
        return;
    }
    if (home.app != nullptr || !home.file->resources[home.index].changed) {
        SetErr(noErr);
        return;
    }
    // The fork is stored as a whole, so other pending changes in the same file are written along
    // with this resource.
    SetErr(WriteFile(*home.file));
}

namespace {

// Takes a handle out of the Resource Manager's care: an application resource
// is forgotten; a file's resource keeps the changes made through the handle
// for the file. False when the handle is no resource.
bool ForgetResourceHandle(Handle resource)
{
    const Home home = FindHome(resource);
    if (!home)
        return false;
    if (home.app != nullptr) {
        auto& list = S().appResources;
        // `home.app` points into the vector, so subtracting its start gives the element's index.
        list.erase(list.begin() + (home.app - list.data()));
    } else {
        Resource& r = home.file->resources[home.index];
        // CurrentImage cannot read a handle that is gone, so flagged bytes move into the entry and
        // `mapDirty` takes over from `changed`. Edits that were never flagged are not kept for the
        // file.
        if (r.changed) {
            r.entry.data = HandleBytes(resource);
            home.file->mapDirty = true;
            r.changed = false;
        }
        // The resource itself stays in the map; the next lookup makes a new handle from the
        // entry's data.
        r.handle = nullptr;
    }
    HSetResourceBit(resource, false);
    return true;
}

} // namespace

void ReleaseResource(Handle resource)
{
    if (!ForgetResourceHandle(resource)) {
        SetErr(resNotFound);
        return;
    }
    // The difference from DetachResource, which leaves the handle alive and in the caller's hands.
    DisposeHandle(resource);
    SetErr(noErr);
}

void DetachResource(Handle resource)
{
    SetErr(ForgetResourceHandle(resource) ? noErr : resNotFound);
}

// ---- Raw fork bytes ----------------------------------------------------------

namespace {

// Makes the image current (folding in changes made through the map) and
// drops the map, which is read again from the bytes when next needed.
OSErr TakeImageForWriting(ResFile& f)
{
    // Pending changes must be folded in before the map is dropped, since they exist nowhere else.
    // If that fails, the file is left as it was.
    if (f.mapValid && HasChanges(f)) {
        std::vector<unsigned char> image;
        if (OSErr err = CurrentImage(f, image))
            return err;
        f.image = std::move(image);
    }
    // Handles of the old map become ordinary handles of their holders.
    for (Resource& r : f.resources)
        if (r.handle != nullptr)
            HSetResourceBit(r.handle, false);
    // After this the old handles are no longer found by FindHome, so calls such as ChangedResource
    // answer resNotFound for them.
    f.resources.clear();
    f.mapValid = false;
    f.mapDirty = false;
    f.imageDirty = true;
    return noErr;
}

constexpr long kMaxForkLength = 0x7FFFFFFF;

} // namespace

OSErr GetResourceForkLength(SInt16 refNum, long* length)
{
    ResFile* f = FindFile(refNum);
    if (f == nullptr || length == nullptr)
        return SetErr(f == nullptr ? OSErr(rfNumErr) : OSErr(paramErr));
    // Uses the image as it would be written now, so unsaved resources count towards the length
    // although nothing is stored.
    std::vector<unsigned char> image;
    if (OSErr err = CurrentImage(*f, image))
        return SetErr(err);
    *length = long(image.size());
    return SetErr(noErr);
}

OSErr SetResourceForkLength(SInt16 refNum, long length)
{
    ResFile* f = FindFile(refNum);
    if (f == nullptr)
        return SetErr(rfNumErr);
    if (!f->writable)
        return SetErr(wrPermErr);
    if (length < 0 || length > kMaxForkLength)
        return SetErr(paramErr);
    if (OSErr err = TakeImageForWriting(*f))
        return SetErr(err);
    // Growing adds zero bytes and shrinking cuts the end off. A length of 0 makes the next write
    // remove the fork from the sidecar.
    f->image.resize(std::size_t(length), 0);
    return SetErr(noErr);
}

OSErr ReadResourceForkBytes(SInt16 refNum, long offset, void* buffer, long* count)
{
    ResFile* f = FindFile(refNum);
    if (f == nullptr || count == nullptr)
        return SetErr(f == nullptr ? OSErr(rfNumErr) : OSErr(paramErr));
    if (offset < 0 || *count < 0 || (buffer == nullptr && *count > 0)) {
        *count = 0;
        return SetErr(offset < 0 ? OSErr(posErr) : OSErr(paramErr));
    }
    std::vector<unsigned char> image;
    if (OSErr err = CurrentImage(*f, image)) {
        *count = 0;
        return SetErr(err);
    }
    // Clamping the start first keeps the next subtraction from wrapping. In a 286-byte image,
    // offset 280 with a count of 10 reads 6 bytes and answers eofErr; an offset past the end reads
    // none.
    const std::size_t from = std::min(std::size_t(offset), image.size());
    const std::size_t n = std::min(std::size_t(*count), image.size() - from);
    if (n > 0)
        std::memcpy(buffer, image.data() + from, n);
    // Compared before `*count` is replaced by the number of bytes read.
    const bool shortRead = long(n) < *count;
    *count = long(n);
    return SetErr(shortRead ? OSErr(eofErr) : OSErr(noErr));
}

OSErr WriteResourceForkBytes(SInt16 refNum, long offset, const void* buffer, long* count)
{
    ResFile* f = FindFile(refNum);
    if (f == nullptr || count == nullptr)
        return SetErr(f == nullptr ? OSErr(rfNumErr) : OSErr(paramErr));
    if (!f->writable) {
        *count = 0;
        return SetErr(wrPermErr);
    }
    // The limit is tested by subtraction so that offset + count cannot overflow; a negative offset
    // has already ended the condition by then.
    if (offset < 0 || *count < 0 || (buffer == nullptr && *count > 0) || *count > kMaxForkLength - offset) {
        *count = 0;
        return SetErr(offset < 0 ? OSErr(posErr) : OSErr(paramErr));
    }
    if (OSErr err = TakeImageForWriting(*f)) {
        *count = 0;
        return SetErr(err);
    }
    const std::size_t end = std::size_t(offset) + std::size_t(*count);
    // A write past the end fills the gap with zeros: 10 bytes at offset 200 of a 100-byte image
    // make it 210 bytes long, with 100 to 199 zero.
    if (f->image.size() < end)
        f->image.resize(end, 0);
    // The bytes change in memory only; they reach the sidecar through UpdateResFile or
    // CloseResFile. On success `*count` keeps the requested number.
    if (*count > 0)
        std::memcpy(f->image.data() + offset, buffer, std::size_t(*count));
    return SetErr(noErr);
}
