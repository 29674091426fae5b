#pragma once
// The database field ('dtbs'): a text that prints one field (1 to 20) of
// the record of the customer whose image is being printed, from the loaded
// student database or, without one, from the customer's info file beside
// the image. The editor shows "Database Field " and the number; the drop
// view shows nothing. It draws, fits, turns and exports as a static text;
// its record keeps no code type, so one read from a file prints plain text.
//
// A field number outside 1 to 20 read from a file is kept as it is (and
// written back so), and prints an empty value.
//
// Main thread only.

#include "layout/TTextObject.h"

#include <cstddef>

#pragma pack(push, 2)
// The database field's descriptor in the layout file (692 bytes).
struct CDatabaseDesc {
    tLayoutInfo info;
    Str255 text { 0 };
    tTextInfo style;
    SInt16 rotation { 0 };
    SInt16 fieldNumber { 0 };
    SInt16 noPrintToFile { 0 };
    UInt8 reserved[256] { };
};
#pragma pack(pop)
static_assert(sizeof(CDatabaseDesc) == 692 && offsetof(CDatabaseDesc, style) == 416
              && offsetof(CDatabaseDesc, fieldNumber) == 432 && offsetof(CDatabaseDesc, noPrintToFile) == 434
              && offsetof(CDatabaseDesc, reserved) == 436);

void swapDatabaseDesc(CDatabaseDesc* desc, bool swap);
void swapFromHost_CDatabaseDesc(CDatabaseDesc* desc, bool swap);

class TDatabaseObject : public TTextObject {
public:
    static const LayoutRecordClass& RecordClass();
    static void RegisterRecordClass();

    TDatabaseObject();
    TDatabaseObject(const TDatabaseObject& other) = default;
    ~TDatabaseObject() override;

    static TDatabaseObject* New(const CLongRect_AC& bounds);
    static TDatabaseObject* New(CDatabaseDesc* desc);
    void IDatabaseObject(const CLongRect_AC& bounds);

    // The editor's "Database Field <n>"; when printing, field n of the
    // current image's customer (fText is emptied first). `out` stays as it
    // was when there is no value.
    void GetStringToDraw(CStr255_AC& out, bool forPrinting) override;
    // Nothing: the drop view shows no database fields.
    CStr255_AC GetStringToDrawForPreview() override;
    // The text of the job: the customer's value as the object's text.
    void ResolveTextForJob();

    TDatabaseObject* Clone() const override;
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    void WriteToNew(CStream_AC* stream) override;
    // Opens the database field settings window (1134) for this object.
    void SetObjectSettings(TView* owner) override;

    void Get(CDatabaseDesc* desc) const;
    void Set(const CDatabaseDesc* desc);

    short fFieldNoPrintToFile { 0 };
};
