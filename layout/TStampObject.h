#pragma once
// The stamp ('stmp'): job data printed on the page. Its type (`fNumber`)
// chooses what: the sitting's date or time, the current image's file name
// (formatted) or one "_"-separated part of it, the sitting folder's name or
// a part of it, the package being printed, its quantity and number of
// prints, the total number of sheets or the sitting's group code. The text
// is worked out afresh for every drawing from the input handler and the
// print state; the editor and the previews show stand-ins for the values
// that exist only while printing.
//
// Main thread only.

#include "layout/TBaseTextObject.h"

#include <cstddef>

class CList_AC;
struct LayoutRecordClass;

// Stamp types.
inline constexpr short kDateStamp = 1;
inline constexpr short kTimeStamp = 2;
inline constexpr short kFileNameStamp = 3;
inline constexpr short kFolderNameStamp = 4;
inline constexpr short kPackageNameStamp = 5;
inline constexpr short kPackageQuantityStamp = 6;
inline constexpr short kPackageItemsStamp = 7;
inline constexpr short kTotalSheetsStamp = 8;
inline constexpr short kCustomFileNameStamp = 9;
inline constexpr short kGroupCodeStamp = 10;

#pragma pack(push, 2)
// The stamp's descriptor in the layout file (700 bytes).
struct CStampDesc {
    tLayoutInfo info;
    Str255 text { 0 }; // written from fFileName; read into fText
    tTextInfo style;
    SInt16 rotation { 0 };
    SInt16 stampType { 0 };
    SInt16 hideExtension { 0 };
    SInt16 hideImageNumber { 0 };
    SInt16 dateFormat { 0 };
    SInt16 swapNames { 0 };
    SInt16 folderNamePart { 0 };
    SInt16 fileNamePart { 0 };
    SInt16 spacesToReturns { 0 };
    SInt16 noPrintToFile { 0 };
    SInt16 separator { 0 };
    SInt16 extra { 0 };
    SInt16 codeType { 0 };
    UInt8 reserved[244] { };
};
#pragma pack(pop)
static_assert(sizeof(CStampDesc) == 700 && offsetof(CStampDesc, text) == 160 && offsetof(CStampDesc, style) == 416
              && offsetof(CStampDesc, rotation) == 430 && offsetof(CStampDesc, stampType) == 432
              && offsetof(CStampDesc, separator) == 450 && offsetof(CStampDesc, codeType) == 454
              && offsetof(CStampDesc, reserved) == 456);

void swapStampDesc(CStampDesc* desc, bool swap);
void swapFromHost_CStampDesc(CStampDesc* desc, bool swap);

// The date and time texts a stamp prints, from the application object:
// those of the started sitting, else the clock's; `dateFormat` 1 or 2 gives
// the date in the system's long or abbreviated form. False when there is
// no application object; the stamp then prints empty texts.
using StampDateTimeSource = bool (*)(CStr31_AC& date, CStr31_AC& time, short dateFormat);
void setStampDateTimeSource(StampDateTimeSource source);

// True when the first file-name stamp of the list has no image object at
// or before its place (the stamp would print no image's name); false
// without such a stamp.
bool FindUnrelatedStampObject(const CList_AC* objects);

class TStampObject : public TBaseTextObject {
public:
    static const LayoutRecordClass& RecordClass();
    static void RegisterRecordClass();

    TStampObject();
    TStampObject(const TStampObject& other) = default;
    ~TStampObject() override;

    static TStampObject* New(const CLongRect_AC& bounds);
    static TStampObject* New(CStampDesc* desc);
    void IStampObject(const CLongRect_AC& bounds);

    // The drop view's image file name for the next page; "No File" stands
    // for none.
    void SetFileName(CStr255_AC name) { fFileName = name; }
    // The dictionary's "type" of the stamp.
    CStr255_AC GetStampType() const;
    // The text printed now.
    CStr255_AC GetStringToDraw4Printing();
    // `name` formatted as the file-name stamp prints it. Swapping names
    // turns both hide options on, for good.
    CStr255_AC GetFileNameStampString(CStr255_AC name);
    // The text the editor, the previews and the drop view show.
    CStr255_AC GetStringToDrawForPreview() override;
    // The drop view's printing: as Draw4Printing, but a file-name stamp
    // prints fFileName ("No File": nothing; empty: the current image's),
    // and upright text is not fitted.
    bool Draw4DragAndDropPrinting(GWorldPtr dest, short resolution);
    // The text of the job: the printed text as the record's text.
    void ResolveTextForJob();

    TStampObject* Clone() const override;
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    void DrawContent(TScalableView* view) override;
    void Invalidate(TScalableView* view) override;
    bool Draw4Printing(OpaqueGrafPtr* port, short resolution, TPrintView* printView) override;
    void Draw4Preview(OpaqueGrafPtr* port) override;
    void WriteToNew(CStream_AC* stream) override;
    PlistValue CreateObjectDictionary(CRect_AC pageRect) override;
    // Opens the stamp settings window (1109) for this stamp in `owner`.
    void SetObjectSettings(TView* owner) override;

    void Get(CStampDesc* desc) const;
    void Set(const CStampDesc* desc);

    CStr255_AC fFileName;
    bool fHideExtension { false };
    bool fHideImageNumber { false };
    short fDateFormat { 0 };
    short fSwapNames { 0 };
    short fFolderNamePart { 1 };
    short fFileNamePart { 1 };
    short fSpacesToReturns { 0 };
    short fStampNoPrintToFile { 1 };
    short fSeparator { 0 };

private:
    // The text of the type; `fileName` is what a file-name stamp formats.
    CStr255_AC PrintedString(const CStr255_AC& fileName);
    // The name formatted without the space replacement.
    CStr255_AC FormattedFileName(CStr255_AC name);
    bool DrawPrinted(GWorldPtr dest, short resolution, const CStr255_AC& text, bool fit);
};
