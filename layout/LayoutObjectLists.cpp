// Layouts read without an editor: a layout file's objects into a plain list,
// its page size into a canvas's template record, and the counts the print
// request takes of a template before it prints.
#include "layout/TemplateThumbnails.h"
#include "base/CLocaleText.h"

#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "layout/LayoutFile.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TLayoutObject.h"
#include "layout/TNodeViewObject.h"
#include "layout/TTextObject.h"
#include "printers/canvases/CanvasRecord.h"

#include "base/ByteOrder.h"
#include "base/CList_AC.h"
#include "base/CLongintList_AC.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "files/CFileStream_AC.h"
#include "files/TFile.h"
#include "system/Log.h"

#include <cctype>
#include <set>
#include <string>
#include <tuple>

namespace {

constexpr OSType kTemplateKind = MakeOSType("tmpl");
constexpr OSType kNodeKind = MakeOSType("trpr");
// A caller's perText table needs this many entries; numbers from 0 to 49 fit.
constexpr int kPerTextEntries = 50;

// A layout file's data fork opened read-only with a stream on it; closed
// when the object goes.
class LayoutFileReading {
public:
    LayoutFileReading()
        : fFile(kTemplateKind, kVorlCreator)
        , fStream(&fFile)
    {
        fFile.SetUsesDataFork(true);
        fFile.SetUsesRsrcFork(false);
        fFile.SetPermissions(fsRdPerm, fsRdPerm);
    }
    ~LayoutFileReading() { fFile.CloseFile(); }
    // A copy's stream would still point at the original's file object, so copying is ruled out.
    LayoutFileReading(const LayoutFileReading&) = delete;
    LayoutFileReading& operator=(const LayoutFileReading&) = delete;

    OSErr Open(const FSSpec& file)
    {
        if (OSErr err = fFile.Specify(file))
            return err;
        return fFile.OpenFile();
    }
    CStream_AC* Stream() { return &fStream; }

private:
    // fStream keeps a pointer to fFile, so fFile must be declared first: it is then built before
    // the stream and destroyed after it.
    TFile fFile;
    CFileStream_AC fStream;
};

// Takes the first byte as the highest, whatever the host's byte order: 00 00 02 64 gives 612.
SInt32 ReadBigEndian32(CStream_AC* stream)
{
    UInt8 bytes[4];
    stream->ReadBytes(bytes, 4);
    return SInt32(ReadBE32(bytes));
}

// The node files being read by one count, so that a node file holding
// itself (directly or through other nodes) is not read again.
using NodeFileKey = std::tuple<short, long, std::string>;
using NodeFileChain = std::set<NodeFileKey>;

// Reads the node's file into a new list and hands it to `count`; a file
// already being read counts nothing.
template <typename Count>
void CountInNodeFile(TLayoutObject* object, NodeFileChain& chain, Count count)
{
    auto* node = dynamic_cast<TNodeViewObject*>(object);
    if (!node)
        return;
    FSSpec file = node->fNodeFile;
    if (!IsExistingNodeFile(&file)) {
        NSLog("an error occured file does not exist");
        return;
    }
    NodeFileKey key { file.vRefNum, long(file.parID), NodeFileName(file) };
    if (chain.count(key)) {
        NSLog("The node file \"%s\" holds itself; it is counted once", NodeFileName(file).c_str());
        return;
    }
    // A file that breaks off still gives the objects read so far, because the reader catches its
    // own failures.
    auto* nodeObjects = new CList_AC;
    ReadLayoutObjectsFromFileToList(file, nodeObjects);
    // The key stays in the chain only while this file's objects are counted, so the chain is the
    // path from the outer node to the inner one. With A holding B and B holding A, the second A
    // finds its key and stops; two nodes side by side that both name A are each counted in full.
    chain.insert(key);
    count(nodeObjects);
    chain.erase(key);
    DeleteLayoutObjectList(nodeObjects);
}

TLayoutObject* ObjectAt(CList_AC* list, long index)
{
    return static_cast<TLayoutObject*>(list->At(index));
}

// Adds to the count passed in, so one total runs through all levels of node files; a negative
// count starts at 0. perText may be null; its entries are raised but not cleared here.
void CountOfType(CList_AC* list, unsigned long tag, short& count, short* perText, NodeFileChain& chain)
{
    if (count < 0)
        count = 0;
    if (!list)
        return;
    for (long i = 1; i <= list->GetSize(); ++i) {
        TLayoutObject* object = ObjectAt(list, i);
        if (!object)
            continue;
        const OSType objectTag = object->GetObjectType();
        if (objectTag == tag) {
            ++count;
            if (tag == kEditTextObjectTag) {
                if (const auto* text = dynamic_cast<const TEditTextObject*>(object)) {
                    // Takes back the count just added: a text with a load option other than 0 is
                    // left out of the total, yet its perText entry still goes up below.
                    if (text->fLoadOption != 0)
                        --count;
                    // The number comes from the file: one outside the table
                    // counts nowhere.
                    if (perText && text->fNumber >= 0 && text->fNumber < kPerTextEntries)
                        ++perText[text->fNumber];
                }
            } else if (tag == kFileOverlayObjectTag) {
                // Kinds 1 and 3 are taken back out, so three overlays of kinds 0, 1 and 3 count as
                // one.
                if (const auto* overlay = dynamic_cast<const TFileOverlayObject*>(object))
                    if ((overlay->fOverlayKind == 1 || overlay->fOverlayKind == 3) && count > 0)
                        --count;
            }
        }
        // Tested apart from the tag match, so that a count of node objects takes in the node
        // itself and also those inside its file.
        if (objectTag == kNodeViewObjectTag)
            CountInNodeFile(object, chain,
                            [&](CList_AC* nodeObjects) { CountOfType(nodeObjects, tag, count, perText, chain); });
    }
}

// Counts a group photo even when its name gives no number, but only numbers above 0 go to
// `numbers`. The total may therefore be larger than the amount of numbers handed over.
void CountGroupPhotos(CList_AC* list, short& count, CLongintList_AC* numbers, NodeFileChain& chain)
{
    if (count < 0)
        count = 0;
    if (!list)
        return;
    for (long i = 1; i <= list->GetSize(); ++i) {
        TLayoutObject* object = ObjectAt(list, i);
        if (!object)
            continue;
        if (object->GetObjectType() == kGroupPhotoObjectTag) {
            ++count;
            const auto* photo = dynamic_cast<const TGroupPhotoObject*>(object);
            const long number = photo ? GroupNumberFromGroupPhotoName(photo->fGraphicFile.name) : 0;
            if (numbers && number > 0)
                numbers->Insert(number);
        } else if (object->GetObjectType() == kNodeViewObjectTag) {
            CountInNodeFile(object, chain,
                            [&](CList_AC* nodeObjects) { CountGroupPhotos(nodeObjects, count, numbers, chain); });
        }
    }
}

} // namespace

// Answers 1 whenever there is a list, even if the file could not be opened or broke off; a failure
// shows only in what the list holds.
short ReadLayoutObjectsFromFileToList(FSSpec file, CList_AC* list)
{
    if (!list)
        return 0;
    LayoutFileReading reading;
    try {
        if (reading.Open(file) == noErr)
            checkIfNewLayoutFileAddToList(reading.Stream(), list);
    } catch (...) {
        // The objects read until the failure stay in the list.
    }
    return 1;
}

short ReadLayoutObjectsFromFileToList(unsigned long kind, FSSpec file, CList_AC* list)
{
    if (!list)
        return 0;
    bool exists = false;
    if (kind == kTemplateKind)
        exists = IsExistingTemplateFile(&file);
    else if (kind == kNodeKind)
        exists = IsExistingNodeFile(&file);
    else
        exists = IsExistingFile(&file);
    if (!exists) {
        NSLog("an error occured file does not exist");
        return 0;
    }
    return ReadLayoutObjectsFromFileToList(file, list);
}

short ReadObjects(FSSpec file, templateInfo* info, CList_AC* list)
{
    if (!info || !list)
        return -1;
    LayoutFileReading reading;
    if (OSErr err = reading.Open(file))
        return err;
    try {
        checkIfNewLayoutFileAddToList(reading.Stream(), list);
    } catch (...) {
        // Objects appended before the failure remain in the list, so the caller has to dispose of
        // them even after -1.
        return -1;
    }
    return 0;
}

short ReadObjects(FSSpec file, templateInfo* info)
{
    if (!info)
        return -1;
    LayoutFileReading reading;
    if (OSErr err = reading.Open(file))
        return err;
    try {
        CStream_AC* stream = reading.Stream();
        const short result = checkForNewLayoutFile(stream, info);
        if (result != kLayoutFileNotLayoutFile)
            return 0;
        // The oldest files have no signature: the page values stand at the
        // start, written by big-endian Macs.
        stream->SetPosition(0);
        // Height comes before width in the first pair, width before height in the second.
        // Everything is read before `info` is touched, so a file that ends too early leaves it
        // unchanged.
        const SInt32 pageHeight = ReadBigEndian32(stream);
        const SInt32 pageWidth = ReadBigEndian32(stream);
        const float widthInches = BitsToFloat(UInt32(ReadBigEndian32(stream)));
        const float heightInches = BitsToFloat(UInt32(ReadBigEndian32(stream)));
        UInt8 resolution[2];
        stream->ReadBytes(resolution, 2);
        info->paperWidth = widthInches;
        info->paperHeight = heightInches;
        info->paperWidthInPixels = SInt16(pageWidth);
        info->paperHeightInPixels = SInt16(pageHeight);
    } catch (...) {
        return -1;
    }
    return 0;
}

// Frees the objects as well as the list, each object before its entry is removed. The null answer
// lets a caller clear its pointer in the same statement.
CList_AC* DeleteLayoutObjectList(CList_AC* list)
{
    if (!list)
        return nullptr;
    while (list->GetSize() > 0) {
        delete ObjectAt(list, 1);
        list->AtDelete(1);
    }
    delete list;
    return nullptr;
}

// The caller sets `count` and clears `perText` beforehand, since both are only added to.
void GetNumberOfSpecificObjectType(CList_AC* list, unsigned long tag, short& count, short* perText)
{
    NodeFileChain chain;
    CountOfType(list, tag, count, perText, chain);
}

short FindAllFileOverlayOnTemplate(CList_AC* list)
{
    short count = 0;
    GetNumberOfSpecificObjectType(list, kFileOverlayObjectTag, count, nullptr);
    return count;
}

short FindAllEditableTextOnTemplate(CList_AC* list, short* perText)
{
    short count = 0;
    GetNumberOfSpecificObjectType(list, kEditTextObjectTag, count, perText);
    return count;
}

short getNumberOfOverlayGroupPhotoObjectType(CList_AC* list, short& count, CLongintList_AC* numbers)
{
    NodeFileChain chain;
    CountGroupPhotos(list, count, numbers, chain);
    return count;
}

// Reads the number from a length-prefixed name such as "Group Photo 12.jpg": the prefix matches in
// either case, the 12th character is passed over unchecked, and the digits give 12. "GROUP PHOTO
// 123" also gives 12, since at most two digits are read. 0 stands for no number.
long GroupNumberFromGroupPhotoName(const unsigned char* name)
{
    if (!name)
        return 0;
    const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
    static constexpr char kPrefix[] = "GROUP PHOTO";
    constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
    if (text.size() < kPrefixLength + 2)
        return 0;
    for (std::size_t i = 0; i < kPrefixLength; ++i)
        if (AsciiUpper(text[i]) != kPrefix[i])
            return 0;
    // The number stands at the 13th character, one or two digits long.
    long number = 0;
    for (std::size_t i = kPrefixLength + 1; i < text.size() && i < kPrefixLength + 3; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            break;
        number = number * 10 + (text[i] - '0');
    }
    return number;
}
