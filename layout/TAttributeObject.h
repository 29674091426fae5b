#pragma once
// TAttributeObject ('attr'): an invisible object that carries settings of
// the layout it sits in, chiefly for chroma-key templates and the one-up
// print path: how the customer's picture is fitted into the template and
// three switches for saving the template or the picture unchanged. It is
// never drawn; a layout holds at most one.

#include "layout/TLayoutObject.h"

#include <cstddef>

struct LayoutRecordClass;

#pragma pack(push, 2)
// The attribute object's descriptor in the layout file (676 bytes).
struct CAttributeDesc {
    tLayoutInfo info;
    SInt16 ckResizeMethod { 0 };
    SInt16 saveCKTemplateAsIs { 0 };
    SInt16 saveScaledOriginalForWeb { 0 };
    SInt16 saveOriginalAsIs { 0 };
    UInt8 reserved[508] { };
};
#pragma pack(pop)
static_assert(sizeof(CAttributeDesc) == 676 && offsetof(CAttributeDesc, ckResizeMethod) == 160
              && offsetof(CAttributeDesc, saveOriginalAsIs) == 166 && offsetof(CAttributeDesc, reserved) == 168);

void swapAttributeDesc(CAttributeDesc* desc, bool swap);
void swapFromHost_CAttributeDesc(CAttributeDesc* desc, bool swap);

class TAttributeObject : public TLayoutObject {
public:
    // Fitting methods of fCKResizeMethod: 1 crops the picture to fill the
    // box, any other value resizes it to fit.
    static constexpr short kCropToFill = 1;

    static const LayoutRecordClass& RecordClass();
    static void RegisterRecordClass();

    TAttributeObject() = default;
    TAttributeObject(const TAttributeObject& other) = default;
    ~TAttributeObject() override;

    static TAttributeObject* New(const CLongRect_AC& bounds);
    static TAttributeObject* New(CAttributeDesc* desc);
    void IAttributeObject(const CLongRect_AC& bounds);

    TAttributeObject* Clone() const override;
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    void WriteToNew(CStream_AC* stream) override;
    // Opens the object's settings window (1135) for the layout view `owner`.
    void SetObjectSettings(TView* owner) override;
    PlistValue CreateObjectDictionary(CRect_AC pageRect) override;

    void Get(CAttributeDesc* desc) const;
    void Set(const CAttributeDesc* desc);

    short fCKResizeMethod { 0 };
    short fSaveCKTemplateAsIs { 0 };
    short fSaveScaledOriginalForWeb { 0 };
    short fSaveOriginalAsIs { 0 };
};
