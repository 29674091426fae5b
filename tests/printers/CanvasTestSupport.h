#pragma once
// Small helpers of the canvas tests: the text of a length-prefixed field and
// tables prepared with names and used canvases.

#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/CStr255_AC.h"

#include <initializer_list>
#include <string>

namespace canvastest {

inline std::string Text(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

inline void SetText(Str31 field, const std::string& text)
{
    CopyCanvasString(field, CStr31_AC::FromBytes(text));
}

// Every canvas of the type's table reset to the default canvas and named
// `prefix` followed by its table index; only the canvases `used` in use.
inline tNewCanvasSizesVersion14* PrepareTable(short type, const std::string& prefix, std::initializer_list<short> used)
{
    tNewCanvasSizesVersion14* table = getThePrinterCanvas(type);
    for (short n = 1; n <= kCanvasesPerTable; ++n) {
        initializeCanvasStruct(&table[n - 1]);
        SetText(table[n - 1].name, prefix + std::to_string(n));
    }
    for (short index : used)
        table[index - 1].useCanvas = 1;
    return table;
}

} // namespace canvastest
