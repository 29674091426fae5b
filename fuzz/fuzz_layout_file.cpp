// Layout files from memory through the list reader, the header reader and
// the layout view's reader,
// with a recording class registered for every record tag, so that every
// record kind and both old-record conversions are reached. A reader may
// refuse the file or end it with a failure, never crash, leak or run long.
#include "FuzzSupport.h"

#include "layout/LayoutFile.h"
#include "layout/TLayoutView.h"

#include "printers/canvases/CanvasRecord.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/MacException_AC.h"

#include "support/RecordingLayoutClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        vorlfuzz::Home();
        vorltest::RegisterRecordingLayoutClasses();
        return true;
    }();
    (void)registered;

    CList_AC list;
    {
        CBufferStream_AC stream(data, long(size));
        try {
            const short result = checkIfNewLayoutFileAddToList(&stream, &list);
            if (result != kLayoutFileRead && result != kLayoutFileRefused)
                __builtin_trap();
            if (result == kLayoutFileRefused && list.GetSize() != 0)
                __builtin_trap();
        } catch (const CMacException_AC&) {
        }
    }
    vorltest::FreeLayoutObjects(list);

    // The view takes the objects only when the whole file was read.
    {
        TLayoutView view;
        CBufferStream_AC stream(data, long(size));
        try {
            view.ReadObjects(&stream);
        } catch (const CMacException_AC&) {
            if (view.GetLayoutObjects()->GetSize() != 0)
                __builtin_trap();
        }
    }

    templateInfo info;
    CBufferStream_AC stream(data, long(size));
    try {
        const short result = checkForNewLayoutFile(&stream, &info);
        if (result == kLayoutFileNotLayoutFile && stream.GetPosition() != 0)
            __builtin_trap();
        if (result != kLayoutFileRead && info.paperWidthInPixels != 0)
            __builtin_trap();
    } catch (const CMacException_AC&) {
        if (info.paperWidthInPixels != 0 || info.paperWidth != 0)
            __builtin_trap();
    }
    return 0;
}
