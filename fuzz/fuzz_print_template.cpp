// Templates from memory read into a print view, with a recording class
// registered for every record tag. The view answers 0 (read) or 101 and
// keeps no object of a template it refused; it never crashes, leaks or
// lets a failure out.
#include "FuzzSupport.h"

#include "layout/LayoutFile.h"
#include "print/view/TPrintView.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"

#include "support/RecordingLayoutClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        vorlfuzz::Home();
        vorltest::RegisterRecordingLayoutClasses();
        gWarn4InvalidObject = false;
        return true;
    }();
    (void)registered;

    TPrintView view;
    view.DoPostCreate(nullptr);
    CBufferStream_AC stream(data, long(size));
    const short result = view.ReadObjects(&stream);
    if (result != kPrintViewTemplateRead && result != kPrintViewNotLayoutFile)
        __builtin_trap();
    if (result == kPrintViewNotLayoutFile && view.GetObjectList()->GetSize() != 0)
        __builtin_trap();
    // A clone shares the objects: both views going must free them once.
    delete view.Clone();
    return 0;
}
