#pragma once
// Keying for print: one keying pass of a chroma-key image at print
// resolution through a temporary key manager, and the final composite that
// keeps the photograph inside its junk mask (the foreground's alpha channel)
// over the keyed composite. Main thread only.

#include "keyer/KeyCoef.h"

#include "base/Geometry.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

// The resolution (dots per inch) chroma-key templates are laid out at.
extern SInt16 gDefaultCKTempateDPI;

// The 8-bit weight to float table: entry i = i / 255, 0 and 255 exact.
extern float gUInt8ToFloatTable[256];
float* getUInt8ToFloatTablePtr();
void initUInt8ToFloatTable(float* table);
float convertUInt8ToFloat(unsigned char i);

// One output pixel: the foreground's colour weighted by `weight` (0..255)
// over the composite's, each channel truncated to 8 bits and stored as
// byte x 256; alpha 0.
pixeli computePixelWithJunkMask(pixeli fg, pixeli composite, unsigned char weight);
// width x height mixed pixels, each weighted by the high byte of the
// foreground pixel's alpha: 0, or -1 (nothing written) for a negative side.
int doFinalComposite(const pixeli* fg, const pixeli* composite, pixeli* out, long width, long height);
// The same over `count` pixels with the table already filled
// (initUInt8ToFloatTable): it only reads the table, so runs of one image may
// be made at once on several threads.
void finalCompositeRun(const pixeli* fg, const pixeli* composite, pixeli* out, long count);

// The scaling factor of print keying: the template resolution over the
// current canvas's (over 72 in a print preview); 1.0 without a canvas
// resolution.
float printKeyingScale();

// Keys `fg` over `bg` into `out` with the record `coef` (read only), the
// process-wide post-processing values and the image's exclusion mask placed
// like the image (as TShellKeyMgr2::SetDoExclusionMask, moved to the output's
// origin and drawn at scale 2); the foreground's alpha keeps the photograph
// when `junkRect` is not empty or `hasJunkMask`. True when the output world
// was filled: `fg` and `bg` have then been disposed of and the caller's
// pointers are null. On false both stay the caller's, intact. `out` is never
// disposed of. The seventh argument is not used.
bool doNewChromaKeying2(GWorldPtr& fg, GWorldPtr& bg, GWorldPtr out, const fixcoef* coef, CRect_AC junkRect,
                        FSSpec image, GWorldPtr ignored, CRect_AC sourceRect, CRect_AC destRect, short rotation,
                        GWorldPtr maskSource, bool hasJunkMask);
