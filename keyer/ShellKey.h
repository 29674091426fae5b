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

    // Plus and minus clicks: one radius by a fixed step. -1 without change
    // when `count` is below 1, else 1.
    virtual int spillMinus(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual int spillPlus(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual int matteMinus(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual int mattePlus(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual int detailMinus(const pixeli* samples, int count, fixcoef* record) = 0;
    virtual int detailPlus(const pixeli* samples, int count, fixcoef* record) = 0;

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
    // across that distance.
    void transfer(float r, float g, float b, float* o1, float* o2, float* o3) const;

    int32_t backingKind() const { return m_backingKind; }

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
};

class ShellKeyRT final : public ShellKeyBase {
public:
    void set_center_backing(float r, float g, float b, fixcoef* record) override;
    void translate(fixcoef* record) override;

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
    int spillMinus(const pixeli* samples, int count, fixcoef* record) override;
    int spillPlus(const pixeli* samples, int count, fixcoef* record) override;
    int matteMinus(const pixeli* samples, int count, fixcoef* record) override;
    int mattePlus(const pixeli* samples, int count, fixcoef* record) override;
    int detailMinus(const pixeli* samples, int count, fixcoef* record) override;
    int detailPlus(const pixeli* samples, int count, fixcoef* record) override;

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

    // Per-pixel set: the away row and 65535 x d, both ramps in the 16-bit
    // scale, (trans - backing) / 65535 per channel.
    float m_pixAway[3] {};
    float m_pixD { 0 };
    float m_keySlope { 0 };
    float m_keyOffset { 0 };
    float m_colSlope { 0 };
    float m_colOffset { 0 };
    float m_transDiff[3] {};
};

class ShellKeyRTPlus final : public ShellKeyBase {
public:
    void set_center_backing(float r, float g, float b, fixcoef* record) override;
    void translate(fixcoef* record) override;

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
    int spillMinus(const pixeli* samples, int count, fixcoef* record) override;
    int spillPlus(const pixeli* samples, int count, fixcoef* record) override;
    int matteMinus(const pixeli* samples, int count, fixcoef* record) override;
    int mattePlus(const pixeli* samples, int count, fixcoef* record) override;
    int detailMinus(const pixeli* samples, int count, fixcoef* record) override;
    int detailPlus(const pixeli* samples, int count, fixcoef* record) override;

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

    // The transform in the 16-bit scale used per pixel.
    float m_pixLumOffset { 0 };
    float m_pixChroma { 0 };
    float m_signA[6] {};
    float m_offsetA[6] {};
    float m_signB[6] {};
    float m_offsetB[6] {};
    float m_coef[6][16] {};
    float m_contrib[7] {};
};

// The program's one object of each class, made on first need, never destroyed.
extern ShellKeyRTPlus* g_keyRtPlus;
extern ShellKeyRT* g_keyRt;
ShellKeyRTPlus* shared_keyRtPlus();
ShellKeyRT* shared_keyRt();
