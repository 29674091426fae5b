/*
 * Blends foreground and composite pixels by an 8-bit weight, and runs chroma keying for printing
 * on whole graphics worlds. The blending path goes from doFinalComposite through a run of pixels
 * to the mix of single channels, and depends on a shared lookup table that must be filled first.
 * The keying path checks the worlds, configures a TShellKeyMgr2 and lets it render into the output
 * world.
 */
#include "chromakey/PrintKeying.h"

#include "chromakey/ChromaKeySettings.h"
#include "chromakey/ShellKeyMgr.h"

#include "foundation/Messages.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "graphics/QuickDraw.h"

#include <memory>

SInt16 gDefaultCKTempateDPI = 300;
float gUInt8ToFloatTable[256] {};

float* getUInt8ToFloatTablePtr()
{
    return gUInt8ToFloatTable;
}

// The end points are set directly so that weights 0 and 255 select one input exactly.
void initUInt8ToFloatTable(float* table)
{
    table[0] = 0.0f;
    for (int i = 1; i < 255; ++i)
        table[i] = float(i) / 255.0f;
    table[255] = 1.0f;
}

float convertUInt8ToFloat(unsigned char i)
{
    return gUInt8ToFloatTable[i];
}

// Uses the high byte of each 16-bit channel and drops the low one. With foreground 200, composite
// 100 and weight 128, the factor is about 0.502 and the sum 150.2, stored as 150 in the high byte.
// The result's alpha is 0.
pixeli computePixelWithJunkMask(pixeli fg, pixeli composite, unsigned char weight)
{
    const float f = convertUInt8ToFloat(weight);
    auto mix = [f](uint16_t a16, uint16_t b16) {
        const float a = float(a16 >> 8);
        const float b = float(b16 >> 8);
        const auto v = float(double(a * f) + (1.0 - double(f)) * double(b));
        return uint16_t((unsigned(long(v)) & 0xFF) << 8);
    };
    return pixeli { mix(fg.r, composite.r), mix(fg.g, composite.g), mix(fg.b, composite.b), 0 };
}

// The weight is the high byte of the foreground's alpha. Each pixel is read before it is written,
// so `out` may be the same buffer as either input.
void finalCompositeRun(const pixeli* fg, const pixeli* composite, pixeli* out, long count)
{
    for (long i = 0; i < count; ++i)
        out[i] = computePixelWithJunkMask(fg[i], composite[i], static_cast<unsigned char>(fg[i].a >> 8));
}

int doFinalComposite(const pixeli* fg, const pixeli* composite, pixeli* out, long width, long height)
{
    if (width < 0 || height < 0)
        return -1;
    initUInt8ToFloatTable(gUInt8ToFloatTable);
    // Treats the image as one continuous run, so the rows must follow each other without padding.
    finalCompositeRun(fg, composite, out, width * height);
    return 0;
}

// Relates the default template resolution to the one in use. At the default of 300, a preview
// gives 300/72, about 4.17, and a 600 dpi canvas gives 0.5; a missing canvas or a dpi of 0 or less
// gives 1.
float printKeyingScale()
{
    if (keyingInPrintPreview())
        return float(gDefaultCKTempateDPI) / 72.0f;
    const tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    const SInt16 dpi = canvas ? canvas->templateInfo.dpi : SInt16(0);
    if (dpi <= 0)
        return 1.0f;
    return float(gDefaultCKTempateDPI) / float(dpi);
}

bool doNewChromaKeying2(GWorldPtr& fg, GWorldPtr& bg, GWorldPtr out, const fixcoef* coef, CRect_AC junkRect,
                        FSSpec image, GWorldPtr, CRect_AC sourceRect, CRect_AC destRect, short rotation,
                        GWorldPtr maskSource, bool hasJunkMask)
{
    // Without an output world of the photograph's size nothing could be
    // filled: refused before the worlds are consumed.
    if (!out || !fg) {
        DisplayNormalMessage(kKeyMapMessages, kKeyWorldMissing);
        return false;
    }
    // Only the sizes have to agree; the two worlds may have different origins.
    Rect fgBounds {}, outBounds {};
    GetPortBounds(fg, &fgBounds);
    GetPortBounds(out, &outBounds);
    if (fgBounds.right - fgBounds.left != outBounds.right - outBounds.left
        || fgBounds.bottom - fgBounds.top != outBounds.bottom - outBounds.top) {
        DisplayNormalMessage(kKeyMapMessages, kKeyWorldSizeMismatch);
        return false;
    }
    auto manager = std::make_unique<TShellKeyMgr2>();
    manager->SetParameters(*coef);
    manager->SetFGGWorldPtr(fg);
    manager->SetBGGWorldPtr(bg);
    if (manager->InitializeNew() != 0) {
        DisplayNormalMessage("Not enough memory availabe to do Chroma Keying!");
        manager->CleanMemory();
        return false;
    }
    // The manager has disposed of both worlds.
    fg = nullptr;
    bg = nullptr;
    manager->SetOutGWorldPtr(out);
    const CRect_AC noJunk;
    // Either a junk rectangle that differs from the default or the explicit flag turns on the
    // external mask.
    if (junkRect != noJunk || hasJunkMask)
        manager->SetDoExternalMask(1);
    manager->SetDoExclusionMask(image, maskSource, sourceRect, destRect, rotation, false, 2.0f);
    // All settings must be in place before DisplayImage, which does the rendering.
    manager->SetScalingFactor(printKeyingScale());
    manager->SetDefocusValues(gDefocusValue, gInwardFlag, gShrinkValue);
    manager->DisplayImage();
    return true;
}
