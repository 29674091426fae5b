#pragma once
// The static text ('text') and the editable text ('edtx') of a layout.
//
// A static text prints its own words; an editable text prints the current
// predefined text of its number (1 to 20, layout/PredefinedStrings.h), so
// one template prints different words without being edited: the text is
// loaded when the object is made or read, fetched afresh for every print,
// and its previews show the predefined text's label instead. Either may
// print as a QR code or a Code 128 barcode (the editable text's record does
// not keep the code type, so one read from a file prints plain text).
//
// A number outside 1 to 20 read from a file is kept as it is (and written
// back so), and reads as an empty text.
//
// Main thread only.

#include "layout/TBaseTextObject.h"

#include <cstddef>

struct LayoutRecordClass;

#pragma pack(push, 2)
// The static text's descriptor in the layout file (688 bytes).
struct CTextDesc {
    tLayoutInfo info;
    Str255 text { 0 };
    tTextInfo style;
    SInt16 rotation { 0 };
    SInt16 noPrintToFile { 0 };
    SInt16 extra { 0 };
    SInt16 codeType { 0 };
    UInt8 reserved[250] { };
};

// The editable text's descriptor (692 bytes).
struct CEditTextDesc {
    tLayoutInfo info;
    Str255 text { 0 };  // the text when written; not read
    tTextInfo style;
    SInt16 rotation { 0 };
    SInt16 stringNumber { 0 };
    SInt16 loadOption { 0 };
    SInt16 noPrintToFile { 0 };
    UInt8 reserved[254] { };
};
#pragma pack(pop)
static_assert(sizeof(CTextDesc) == 688 && offsetof(CTextDesc, text) == 160 && offsetof(CTextDesc, style) == 416
              && offsetof(CTextDesc, rotation) == 430 && offsetof(CTextDesc, codeType) == 436
              && offsetof(CTextDesc, reserved) == 438);
static_assert(sizeof(CEditTextDesc) == 692 && offsetof(CEditTextDesc, style) == 416
              && offsetof(CEditTextDesc, stringNumber) == 432 && offsetof(CEditTextDesc, noPrintToFile) == 436
              && offsetof(CEditTextDesc, reserved) == 438);

void swapTextDesc(CTextDesc* desc, bool swap);
void swapFromHost_CTextDesc(CTextDesc* desc, bool swap);
void swapEditTextDesc(CEditTextDesc* desc, bool swap);
void swapFromHost_CEditTextDesc(CEditTextDesc* desc, bool swap);

class TTextObject : public TBaseTextObject {
public:
    static const LayoutRecordClass& RecordClass();
    static void RegisterRecordClass();

    TTextObject();
    TTextObject(const TTextObject& other) = default;
    ~TTextObject() override;

    static TTextObject* New(const CLongRect_AC& bounds);
    static TTextObject* New(CTextDesc* desc);
    void ITextObject(const CLongRect_AC& bounds);

    // The text drawn in the editor (forPrinting false) and on the page.
    virtual void GetStringToDraw(CStr255_AC& out, bool forPrinting);
    // The text drawn in previews (asked with true).
    virtual void GetStringToDraw4Preview(CStr255_AC& out, bool forPreview);
    CStr255_AC GetStringToDrawForPreview() override;

    TTextObject* Clone() const override;
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    // Codes show their placeholder picture; turned text is copied from the
    // cached image, white leaving the window; upright text is fitted.
    void DrawContent(TScalableView* view) override;
    // Renders the turned text again when the cached image no longer has the
    // object's size in the view, then invalidates the bounds and a margin.
    void Invalidate(TScalableView* view) override;
    // The code, or the text fitted in the page rectangle at `resolution`;
    // turned text copies only the pixels of exactly the text colour. True.
    bool Draw4Printing(OpaqueGrafPtr* port, short resolution, TPrintView* printView) override;
    // At 72 dots per inch, not fitted.
    void Draw4Preview(OpaqueGrafPtr* port) override;
    void WriteToNew(CStream_AC* stream) override;
    PlistValue CreateObjectDictionary(CRect_AC pageRect) override;
    // Opens the text settings window (1111) for this object in `owner`.
    void SetObjectSettings(TView* owner) override;

    void Get(CTextDesc* desc) const;
    void Set(const CTextDesc* desc);

protected:
    // The stream form after the base's: text, style and rotation, then
    // `number` when given, then the padding.
    void ReadTextFields(CStream_AC* stream, short* number);
    void WriteTextFields(CStream_AC* stream, const short* number) const;
};

class TEditTextObject : public TTextObject {
public:
    static const LayoutRecordClass& RecordClass();
    static void RegisterRecordClass();

    TEditTextObject();
    TEditTextObject(const TEditTextObject& other) = default;
    ~TEditTextObject() override;

    static TEditTextObject* New(const CLongRect_AC& bounds);
    // The text stored in the record is replaced by the current predefined text.
    static TEditTextObject* New(CEditTextDesc* desc);
    void IEditTextObject(const CLongRect_AC& bounds);

    void GetStringToDraw(CStr255_AC& out, bool forPrinting) override;
    void GetStringToDraw4Preview(CStr255_AC& out, bool forPreview) override;

    TEditTextObject* Clone() const override;
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    void WriteToNew(CStream_AC* stream) override;
    PlistValue CreateObjectDictionary(CRect_AC pageRect) override;
    // Opens the editable-text settings window (1119) for this object.
    void SetObjectSettings(TView* owner) override;

    // The text of the job: the current predefined text as the object's own.
    void ResolveTextForJob();

    void Get(CEditTextDesc* desc) const;
    void Set(const CEditTextDesc* desc);

    short fLoadOption { 0 };
};
