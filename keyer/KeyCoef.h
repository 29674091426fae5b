#pragma once
// The keying engine's data model: 16-bit pixels, the coefficient record that
// holds one key, the static shell geometry shared by every key, and the
// engine's allocator pair.
//
// A key is one flat record so that it can be copied with one memory copy and
// stored as raw bytes inside the chroma-key settings: its layout is a file
// format, checked offset by offset below.

#include <cstddef>
#include <cstdint>

// One pixel of the engine's 16-bit maps: R, G, B 0..65535 and A (the matte in
// keyed output: 0 backing, 65535 foreground).
struct pixeli {
    uint16_t r;
    uint16_t g;
    uint16_t b;
    uint16_t a;
};
static_assert(sizeof(pixeli) == 8);

// The same four channels as floats in the same scale.
struct pixelf {
    float r;
    float g;
    float b;
    float a;
};

struct fixplane {
    float k;
    float l;
    float m;
    float n;
};

struct rtplus_entry {
    float base;
    float key;
    float col;
};

#pragma pack(push, 2)
struct fixcoef {
    float center_r;
    float center_g;
    float center_b;
    int32_t flag;
    int32_t FGdefocuslevel;
    int32_t BGdefocuslevel;
    char maskfilename[256];
    char transfilename[256];
    pixeli trans;
    float l_in[66];
    float l_mid[66];
    float l_out[66];
    float a_in[128];
    float a_mid[128];
    float a_out[128];
    float b_in[128];
    float b_mid[128];
    float b_out[128];
    fixplane pl_in[128];
    fixplane pl_mid[128];
    fixplane pl_out[128];
    float pass_center[3];
    int32_t reserved1;
    float tol16;
    int32_t tol16_int;
    float tol8;
    int32_t tol8_int;
    // Run-time slots, 4 bytes each in the stored record. Stored values are
    // stale references from another run and are never read as such:
    // `row_keyer` holds the number of the row keyer chosen by the pass,
    // `row_keyer8` and `pass_keyer` stay 0, the mask-shape lists are unused.
    int32_t row_keyer;
    int32_t row_keyer8;
    int32_t pass_keyer;
    int32_t reserved2;
    float huefg, lumfg, satfg;
    float redpedfg, grnpedfg, blupedfg;
    float redvalfg, grnvalfg, bluvalfg;
    float redgamfg, grngamfg, blugamfg;
    float huebg, lumbg, satbg;
    float redpedbg, grnpedbg, blupedbg;
    float redvalbg, grnvalbg, bluvalbg;
    float redgambg, grngambg, blugambg;
    int32_t g1xs, g1ys, g1xe, g1ye;
    int32_t g2xs, g2ys, g2xe, g2ye;
    int32_t f1xs, f1ys, f1xe, f1ye;
    float rt_base;
    float rt_key;
    float rt_col;
    rtplus_entry rtplus_shape[7];
    int32_t grain_level;
    float grain_tolerance;
    int32_t mask_shapes;
    int32_t mask_shapes2;
    int32_t simrender_a;
    int32_t simrender_b;
};
#pragma pack(pop)

static_assert(sizeof(fixcoef) == 10864);
static_assert(offsetof(fixcoef, center_r) == 0);
static_assert(offsetof(fixcoef, center_g) == 4);
static_assert(offsetof(fixcoef, center_b) == 8);
static_assert(offsetof(fixcoef, flag) == 12);
static_assert(offsetof(fixcoef, FGdefocuslevel) == 16);
static_assert(offsetof(fixcoef, BGdefocuslevel) == 20);
static_assert(offsetof(fixcoef, maskfilename) == 24);
static_assert(offsetof(fixcoef, transfilename) == 280);
static_assert(offsetof(fixcoef, trans) == 536);
static_assert(offsetof(fixcoef, l_in) == 544);
static_assert(offsetof(fixcoef, l_mid) == 808);
static_assert(offsetof(fixcoef, l_out) == 1072);
static_assert(offsetof(fixcoef, a_in) == 1336);
static_assert(offsetof(fixcoef, a_mid) == 1848);
static_assert(offsetof(fixcoef, a_out) == 2360);
static_assert(offsetof(fixcoef, b_in) == 2872);
static_assert(offsetof(fixcoef, b_mid) == 3384);
static_assert(offsetof(fixcoef, b_out) == 3896);
static_assert(offsetof(fixcoef, pl_in) == 4408);
static_assert(offsetof(fixcoef, pl_mid) == 6456);
static_assert(offsetof(fixcoef, pl_out) == 8504);
static_assert(offsetof(fixcoef, pass_center) == 10552);
static_assert(offsetof(fixcoef, reserved1) == 10564);
static_assert(offsetof(fixcoef, tol16) == 10568);
static_assert(offsetof(fixcoef, tol16_int) == 10572);
static_assert(offsetof(fixcoef, tol8) == 10576);
static_assert(offsetof(fixcoef, tol8_int) == 10580);
static_assert(offsetof(fixcoef, row_keyer) == 10584);
static_assert(offsetof(fixcoef, row_keyer8) == 10588);
static_assert(offsetof(fixcoef, pass_keyer) == 10592);
static_assert(offsetof(fixcoef, reserved2) == 10596);
static_assert(offsetof(fixcoef, huefg) == 10600);
static_assert(offsetof(fixcoef, redpedfg) == 10612);
static_assert(offsetof(fixcoef, redvalfg) == 10624);
static_assert(offsetof(fixcoef, redgamfg) == 10636);
static_assert(offsetof(fixcoef, huebg) == 10648);
static_assert(offsetof(fixcoef, redpedbg) == 10660);
static_assert(offsetof(fixcoef, redvalbg) == 10672);
static_assert(offsetof(fixcoef, redgambg) == 10684);
static_assert(offsetof(fixcoef, g1xs) == 10696);
static_assert(offsetof(fixcoef, g2xs) == 10712);
static_assert(offsetof(fixcoef, f1xs) == 10728);
static_assert(offsetof(fixcoef, rt_base) == 10744);
static_assert(offsetof(fixcoef, rt_key) == 10748);
static_assert(offsetof(fixcoef, rt_col) == 10752);
static_assert(offsetof(fixcoef, rtplus_shape) == 10756);
static_assert(offsetof(fixcoef, grain_level) == 10840);
static_assert(offsetof(fixcoef, grain_tolerance) == 10844);
static_assert(offsetof(fixcoef, mask_shapes) == 10848);
static_assert(offsetof(fixcoef, mask_shapes2) == 10852);
static_assert(offsetof(fixcoef, simrender_a) == 10856);
static_assert(offsetof(fixcoef, simrender_b) == 10860);

// Flag word bits.
enum : int32_t {
    kKeyFlagFixedReplacement = 0x2,
    kKeyFlagExternalMask = 0x4,
    kKeyFlagNoReplacement = 0x10,
    kKeyFlagAllMiddle = 0x80,
    kKeyFlagInnerMiddle = 0x100,
    kKeyFlagRT = 0x800,
    kKeyFlagRTPlus = 0x1000,
    kKeyFlagMedianSamples = 0x2000,
    kKeyFlagGrain = 0x4000,
    kKeyFlagAltLookup = 0x8000,
    kKeyFlagFloat = 0x10000,
    kKeyFlagMaskShapes = 0x20000,
    kKeyFlagSimRender = 0x80000,
    kKeyFlagPassThrough = 0x100000,
};

// The engine's allocator pair: every working buffer of a keying pass comes
// from `allocate` and goes back through `release`.
struct key_callbacks {
    void* (*allocate)(size_t size);
    void (*release)(void* block);
};
extern key_callbacks key_def_cb;
extern key_callbacks* gKeyCB;

// A block of `count` items from the pair, or null (also on overflow).
void* key_allocate(size_t count, size_t itemSize);
void key_release(void* block);

// Static shell geometry: 66 unit axis directions (R, G, B) and 128 faces of
// three axis indices, indexed by face code (bits 0..2 the octant, bits 3..4
// and 5..6 the child triangle of the first and second subdivision).
extern float axtable[66][3];
extern int32_t surax[128][3];

// Whether a record read from outside can be keyed with: every value a pass
// starts from is finite (the backing colour, the shell radii, the colour
// corrections, the RT values and the grain tolerance; what a pass computes
// itself is not looked at), and an RT key's key and colour values differ
// from its base. A record that fails is no key.
bool keycoef_usable(const fixcoef* record);

// Binds the allocator pair when it is still empty and builds the geometry.
void gen_axtable();
// Engine defaults for a whole record (key, keyer radii, windows, corrections).
void initialize_data(fixcoef* record);
// Resets the key proper and both keyer classes' radii.
void init_KEYp(fixcoef* record);
