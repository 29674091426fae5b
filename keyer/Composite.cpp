#include "keyer/Composite.h"

int doComposite(const pixeli* keyed, const pixeli* bg, pixeli* composite, pixeli* matte, int width, int height)
{
    if (keyed == nullptr || bg == nullptr || composite == nullptr || matte == nullptr || width <= 0 || height <= 0)
        return 0;
    const size_t n = size_t(width) * size_t(height);
    for (size_t i = 0; i < n; ++i) {
        const pixeli& k = keyed[i];
        const uint16_t m = k.a;
        if (m == 0) {
            composite[i] = bg[i];
        } else if (m == 65535) {
            composite[i] = k;
        } else {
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
    return 1;
}
