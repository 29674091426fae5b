#pragma once
// The two alternative keying models. `ShellKeyRT` keys by one chroma distance
// between three radii (`rt_base`, `rt_key`, `rt_col`); `ShellKeyRTPlus` by a
// hexagonal height field over a colour plane, with a base, key and col value
// at its centre and six corners (`rtplus_shape`). `translate` turns a record
// into the object's per-pass tables; the row operations read only those
// tables and the record, so they are const. The shaping operations move a
// class's radii in the record from sampled colours or plus and minus clicks,
// keeping base <= key <= col.

#include "keyer/KeyCoef.h"

class ShellKeyBase {
public:
    // The virtual operations are declared in the class table's order.

    // Sets the backing colour and the class's default radii in the record.
    virtual void set_center_backing(float r, float g, float b, fixcoef* record) = 0;

    // Shell edits: move one of the class's radii (base, key or col) toward
    // `count` sampled colours.
    virtual void csm_dent_key(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual void csm_dent_base(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual void csm_dent_col(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual void csm_jut_out(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual void csm_ljut_out(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual void csm_jut_base(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual void csm_jut_in_out(const pixeli* samples, int count, fixcoef* record) = 0;
    // Order restorers: bring back base <= key <= col, keeping the named radius.
    virtual void csm_remove_inconsistency(fixcoef* record) = 0;
    virtual void csm_remove_inconsistency_obey_base(fixcoef* record) = 0;
    virtual void csm_remove_inconsistency_obey_key(fixcoef* record) = 0;
    virtual void csm_remove_inconsistency_obey_col(fixcoef* record) = 0;

    // Recomputes the per-pass tables from the record.
    virtual void translate(fixcoef* record) = 0;

    // A status picture of one float pixel: keys it with the float `pixelproc`
    // and shows the matte as a grey (black backing, white foreground) with
    // every partial matte value in blue, (0, 0, matte). A carries the matte.
    virtual void status_pixelproc(const pixelf* fg, const pixelf* work, const pixelf* repl, pixelf* out,
        const fixcoef* record) const;
    // One float pixel keyed by `super_pixelproc`, r, g, b limited to 0..65535.
    virtual void pixelproc(const pixelf* fg, const pixelf* work, const pixelf* repl, pixelf* out,
        const fixcoef* record) const = 0;
    // One 16-bit pixel keyed by the row operation (count 1, no mask).
    virtual void pixelproc(const pixeli* fg, const pixeli* work, const pixeli* repl, pixeli* out,
        const fixcoef* record) const = 0;
    // The row operation on one float pixel: r, g, b unlimited, the matte
    // limited to 0..65535 and not truncated.
    virtual void super_pixelproc(const pixelf* fg, const pixelf* work, const pixelf* repl, pixelf* out,
        const fixcoef* record) const = 0;
    // Every radius of the class in `dst` becomes (1 - x) a + x b.
    virtual void weightave(fixcoef* dst, const fixcoef* a, const fixcoef* b, float x) = 0;

    // Plus and minus clicks: one radius by a fixed step. -1 without change
    // when `count` is below 1, else 1.
    virtual int spillMinus(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual int spillPlus(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual int matteMinus(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual int mattePlus(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual int detailMinus(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual int detailPlus(const pixeli* samples, int count, fixcoef* record) = 0;

    // Tuning from a slider: `registerTuneColor` remembers the class's radii
    // (and, for the hexagon keyer, which entries the colour weighs on); each
    // `modify_` then sets its radius from the remembered one moved by
    // `value` - 0.5, never below 0, so 0.5 leaves the radius as it was.
    virtual void registerTuneColor(const pixeli* colour, fixcoef* record) = 0;
    virtual void modify_col(float value, fixcoef* record) = 0;
    virtual void modify_key(float value, fixcoef* record) = 0;
    virtual void modify_base(float value, fixcoef* record) = 0;

    // set_center_backing on the record's own backing colour, then translate.
    void initialize(fixcoef* record);

    // Sample edits; each returns -1 without change when `count` is below 1,
    // else 1. Clean background: the base radius grows over the samples.
    int cleanBGColor(const pixeli* samples, int count, fixcoef* record);
    // Clean foreground: the col radius shrinks to the nearest sample.
    int cleanFGColor(const pixeli* samples, int count, fixcoef* record);
    // The samples' mean becomes the backing colour with default radii.
    int selectBGColor(const pixeli* samples, int count, fixcoef* record);
    // Matte sponge: the key radius shrinks to the nearest sample.
    int matteSponge(const pixeli* samples, int count, fixcoef* record);
    // Spill sponge: the col radius grows, toward the samples' mean.
    int spillSponge(const pixeli* samples, int count, fixcoef* record);

    // Backing kind: 0 chromatic, 1 dark neutral, 2 light neutral (green decides).
    void regist_bw(fixcoef* record);
    // Stores x, or its 16.16 fixed-point value (limited) when `fixed`.
    static void float_to_fix(float& out, float x, bool fixed);
    // A colour given as 0..1 fractions in the keyer's coordinates: o3 is the
    // distance the radii are measured in, o1 and o2 place it in the plane
    // across that distance. With `aux_mtxmode` m in 1..5 each output is
    // instead (r, g, b, 1) . column m - 1 of its four rows of the matrix table.
    void transfer(float r, float g, float b, float* o1, float* o2, float* o3) const;

    int32_t backingKind() const { return m_backingKind; }

    // The alternative colour matrix: 12 rows of 5 entries, rows 0-3 giving
    // o1, rows 4-7 o2 and rows 8-11 o3; one column per matrix mode.
    static constexpr int kMatrixRows = 12;
    static constexpr int kMatrixColumns = 5;
    void set_matrix_table(const float table[kMatrixRows * kMatrixColumns]);

    // Matrix mode of `transfer`: 0 (the keyer's own transform) or the
    // matrix table's column + 1. Engine-wide; the program leaves it at 0.
    static inline int aux_mtxmode = 0;
    // Step of the `ShellKeyRT` spill sponge, in hundredths.
    static constexpr int spill_sponge_step_int = 6;

protected:
    ShellKeyBase() = default;
    ~ShellKeyBase() = default;

    int32_t m_backingKind { 0 };
    float m_lumScale { 0 };
    float m_lumOffset { 0 };
    float m_sideRow[3] {};
    float m_awayRow[3] {};
    float m_chroma { 0 };
    float m_matrix[kMatrixRows][kMatrixColumns] {};
};

class ShellKeyRT final : public ShellKeyBase {
public:
    void set_center_backing(float r, float g, float b, fixcoef* record) override;
    void csm_dent_key(const pixeli* samples, int count, fixcoef* record) override;
    void csm_dent_base(const pixeli* samples, int count, fixcoef* record) override;
    void csm_dent_col(const pixeli* samples, int count, fixcoef* record) override;
    void csm_jut_out(const pixeli* samples, int count, fixcoef* record) override;
    void csm_ljut_out(const pixeli* samples, int count, fixcoef* record) override;
    void csm_jut_base(const pixeli* samples, int count, fixcoef* record) override;
    void csm_jut_in_out(const pixeli* samples, int count, fixcoef* record) override;
    void csm_remove_inconsistency(fixcoef* record) override;
    void csm_remove_inconsistency_obey_base(fixcoef* record) override;
    void csm_remove_inconsistency_obey_key(fixcoef* record) override;
    void csm_remove_inconsistency_obey_col(fixcoef* record) override;
    void translate(fixcoef* record) override;
    void pixelproc(const pixelf* fg, const pixelf* work, const pixelf* repl, pixelf* out,
        const fixcoef* record) const override;
    void pixelproc(const pixeli* fg, const pixeli* work, const pixeli* repl, pixeli* out,
        const fixcoef* record) const override;
    void super_pixelproc(const pixelf* fg, const pixelf* work, const pixelf* repl, pixelf* out,
        const fixcoef* record) const override;
    void weightave(fixcoef* dst, const fixcoef* a, const fixcoef* b, float x) override;
    int spillMinus(const pixeli* samples, int count, fixcoef* record) override;
    int spillPlus(const pixeli* samples, int count, fixcoef* record) override;
    int matteMinus(const pixeli* samples, int count, fixcoef* record) override;
    int mattePlus(const pixeli* samples, int count, fixcoef* record) override;
    int detailMinus(const pixeli* samples, int count, fixcoef* record) override;
    int detailPlus(const pixeli* samples, int count, fixcoef* record) override;
    void registerTuneColor(const pixeli* colour, fixcoef* record) override;
    void modify_col(float value, fixcoef* record) override;
    void modify_key(float value, fixcoef* record) override;
    void modify_base(float value, fixcoef* record) override;
    // Remembers `rt_base`, `rt_key` and `rt_col` for the `modify_` operations.
    virtual void regist_offset_shape(const fixcoef* record);

    // Keys `count` pixels: `work` is the row the decision is first made on
    // (the foreground itself or a filtered copy), `repl` the replacement row
    // (may be null when the record keys over `trans`).
    void pixelproc(const pixeli* fg, const pixeli* work, const pixeli* repl, pixeli* out,
        const fixcoef* record, int count) const;
    // The same, the matte scaled by (65535 - mask.g) / 65535.
    void pixelproc_mask(const pixeli* fg, const pixeli* work, const pixeli* repl, const pixeli* mask,
        pixeli* out, const fixcoef* record, int count) const;

    float keySlope() const { return m_keySlope; }
    float keyOffset() const { return m_keyOffset; }
    float colSlope() const { return m_colSlope; }
    float colOffset() const { return m_colOffset; }

private:
    // Moves one radius to the largest (or smallest) measured distance of the
    // samples, never below 0, when that widens (or narrows) it.
    void measuredEdit(const pixeli* samples, int count, fixcoef* record, float& radius, bool largest);
    int plusMinus(int step, const pixeli* samples, int count, fixcoef* record);
    void rows(const pixeli* fg, const pixeli* work, const pixeli* repl, const pixeli* mask, pixeli* out,
        const fixcoef* record, int count) const;
    // Keys one pixel: false for backing (output zero); else the keyed colour
    // before any limiting and the matte limited to 0..65535.
    template<typename Pixel>
    bool keyPixel(const Pixel& fg, const Pixel& work, bool separateWork, const Pixel* repl, const fixcoef* record,
        float rgb[3], float& matte) const;

    // Per-pixel set: the away row and 65535 x d, both ramps in the 16-bit
    // scale, (trans - backing) / 65535 per channel.
    float m_pixAway[3] {};
    float m_pixD { 0 };
    float m_keySlope { 0 };
    float m_keyOffset { 0 };
    float m_colSlope { 0 };
    float m_colOffset { 0 };
    float m_transDiff[3] {};
    // The radii remembered by `regist_offset_shape`.
    rtplus_entry m_offsetShape {};
};

class ShellKeyRTPlus final : public ShellKeyBase {
public:
    void set_center_backing(float r, float g, float b, fixcoef* record) override;
    void csm_dent_key(const pixeli* samples, int count, fixcoef* record) override;
    void csm_dent_base(const pixeli* samples, int count, fixcoef* record) override;
    void csm_dent_col(const pixeli* samples, int count, fixcoef* record) override;
    void csm_jut_out(const pixeli* samples, int count, fixcoef* record) override;
    void csm_ljut_out(const pixeli* samples, int count, fixcoef* record) override;
    void csm_jut_base(const pixeli* samples, int count, fixcoef* record) override;
    void csm_jut_in_out(const pixeli* samples, int count, fixcoef* record) override;
    void csm_remove_inconsistency(fixcoef* record) override;
    void csm_remove_inconsistency_obey_base(fixcoef* record) override;
    void csm_remove_inconsistency_obey_key(fixcoef* record) override;
    void csm_remove_inconsistency_obey_col(fixcoef* record) override;
    void translate(fixcoef* record) override;
    void pixelproc(const pixelf* fg, const pixelf* work, const pixelf* repl, pixelf* out,
        const fixcoef* record) const override;
    void pixelproc(const pixeli* fg, const pixeli* work, const pixeli* repl, pixeli* out,
        const fixcoef* record) const override;
    void super_pixelproc(const pixelf* fg, const pixelf* work, const pixelf* repl, pixelf* out,
        const fixcoef* record) const override;
    void weightave(fixcoef* dst, const fixcoef* a, const fixcoef* b, float x) override;
    int spillMinus(const pixeli* samples, int count, fixcoef* record) override;
    int spillPlus(const pixeli* samples, int count, fixcoef* record) override;
    int matteMinus(const pixeli* samples, int count, fixcoef* record) override;
    int mattePlus(const pixeli* samples, int count, fixcoef* record) override;
    int detailMinus(const pixeli* samples, int count, fixcoef* record) override;
    int detailPlus(const pixeli* samples, int count, fixcoef* record) override;
    // Weighs the seven entries by the colour (`get_contribute`), then
    // remembers the radii; each `modify_` moves entry i by its weight.
    void registerTuneColor(const pixeli* colour, fixcoef* record) override;
    void modify_col(float value, fixcoef* record) override;
    void modify_key(float value, fixcoef* record) override;
    void modify_base(float value, fixcoef* record) override;
    // Remembers the seven `rtplus_shape` entries for the `modify_` operations.
    virtual void regist_offset_shape(const fixcoef* record);
    // The half of the hexagon plane a colour falls into: 0 on the side of
    // corners 1 to 3 (side coordinate above 0, hue sectors 0 to 2), 1 on the
    // side of corners 4 to 6 (sectors 3 to 5).
    virtual int pixelstat(const pixeli* colour) const;

    // Keys `count` pixels; `mask` may be null.
    void pixelproc(const pixeli* fg, const pixeli* work, const pixeli* repl, const pixeli* mask,
        pixeli* out, const fixcoef* record, int count) const;

    // Hue sector 0..5 of a point in the hexagon plane (n along, y across).
    static int sector(float n, float y);

    const float* coefficients(int sector) const { return m_coef[sector]; }

    // The contribution weights of the centre (0) and the six corners from
    // the samples' mean: the centre alone near the backing colour, else the
    // two corners of its hue sector with a little of the centre.
    void get_contribute(const pixeli* samples, int count);
    float contribution(int entry) const { return m_contrib[entry]; }

private:
    // A shell edit of one of the seven entries' radii through a height
    // field, `lower` denting it, then `restore`.
    void shellEdit(const pixeli* samples, int count, fixcoef* record, float rtplus_entry::*value, bool lower,
        void (ShellKeyRTPlus::*restore)(fixcoef*));
    int plusMinus(int step, const pixeli* samples, int count, fixcoef* record);
    void modify(float value, fixcoef* record, float rtplus_entry::*radius, void (ShellKeyRTPlus::*restore)(fixcoef*));
    // Keys one pixel as `ShellKeyRT::keyPixel` does.
    template<typename Pixel>
    bool keyPixel(const Pixel& fg, const Pixel& work, bool separateWork, const Pixel* repl, const fixcoef* record,
        double rgb[3], double& matte) const;

    // The transform in the 16-bit scale used per pixel.
    float m_pixLumOffset { 0 };
    float m_pixChroma { 0 };
    float m_signA[6] {};
    float m_offsetA[6] {};
    float m_signB[6] {};
    float m_offsetB[6] {};
    float m_coef[6][16] {};
    float m_contrib[7] {};
    // The entries remembered by `regist_offset_shape`.
    rtplus_entry m_offsetShape[7] {};
};

// The program's one object of each class, made on first need, never destroyed.
extern ShellKeyRTPlus* g_keyRtPlus;
extern ShellKeyRT* g_keyRt;
ShellKeyRTPlus* shared_keyRtPlus();
ShellKeyRT* shared_keyRt();
