/*
 * Mixes each keyed pixel with the background by its 16-bit alpha and spreads that alpha over a
 * grey matte, working through the rows in bands.
 */
#include "keyer/Composite.h"

#include "keyer/KeyBands.h"

namespace {

void compositeRun(const pixeli* keyed, const pixeli* bg, pixeli* composite, pixeli* matte, size_t first, size_t end)
{
    for (size_t i = first; i < end; ++i) {
        const pixeli& k = keyed[i];
        const uint16_t m = k.a;
        // Both end values bypass the float mix, so they copy a whole pixel without rounding.
        if (m == 0) {
            composite[i] = bg[i];
        } else if (m == 65535) {
            composite[i] = k;
        } else {
            // The factor is 1 / 65535. With m at 32768, reds of 60000 over 20000 truncate to
            // 40000.
            const float x = float(m) * 0.0000152590219f;
            const float y = 1.0f - x;
            composite[i].r = uint16_t(float(k.r) * x + float(bg[i].r) * y);
            composite[i].g = uint16_t(float(k.g) * x + float(bg[i].g) * y);
            composite[i].b = uint16_t(float(k.b) * x + float(bg[i].b) * y);
        }
        matte[i].r = m;
        matte[i].g = m;
        matte[i].b = m;
    }
}

} // namespace

int doComposite(const pixeli* keyed, const pixeli* bg, pixeli* composite, pixeli* matte, int width, int height)
{
    if (keyed == nullptr || bg == nullptr || composite == nullptr || matte == nullptr || width <= 0 || height <= 0)
        return 0;
    // Widened first so that row times width is not computed in int.
    const size_t w = size_t(width);
    runKeyBands(long(height), [&](long first, long last) {
        compositeRun(keyed, bg, composite, matte, size_t(first) * w, size_t(last) * w);
    });
    return 1;
}
