// The shaping operations of the two keyer classes: how sampled colours, or a
// plus or minus click, move the radii in the record (`rt_base`, `rt_key`,
// `rt_col`; the seven triples of `rtplus_shape`). They keep base <= key <= col.

#include "keyer/Hexagon.h"
#include "keyer/ShellKey.h"

#include <algorithm>
#include <cstdint>

const int ShellKeyBase::spill_sponge_step_int = 6;

namespace {

// The plus and minus clicks, as indexes into kSteps.
enum PlusMinusStep { kDetailPlus, kDetailMinus, kMattePlus, kMatteMinus, kSpillPlus, kSpillMinus };

// Which radius wins once a click has moved one. kRestoreNone suits the two clicks that cannot
// break the order, base moving down and col moving up.
enum Restore { kRestoreNone, kRestoreBase, kRestoreKey };

// One row of kSteps. A PlusMinusStep value indexes the table directly, so the rows must stay in
// the order of that enum.
struct StepRule {
    float rtplus_entry::*radius;
    double sign;
    Restore restore;
};

// One click moves its radius by 0.04 (times the entry's weight).
const StepRule kSteps[] = {
    { &rtplus_entry::base, -1, kRestoreNone }, // detailPlus, never below 0
    { &rtplus_entry::base, +1, kRestoreBase }, // detailMinus
    { &rtplus_entry::key, -1, kRestoreBase },  // mattePlus
    { &rtplus_entry::key, +1, kRestoreKey },   // matteMinus
    { &rtplus_entry::col, -1, kRestoreKey },   // spillPlus
    { &rtplus_entry::col, +1, kRestoreNone },  // spillMinus
};

// Moves one radius by a single click. The weight scales the step: 1 moves it by 0.04, 0.3 by
// 0.012, and 0 leaves it where it is.
void stepRadius(rtplus_entry& e, int step, float weight)
{
    const StepRule& rule = kSteps[step];
    float& r = e.*(rule.radius);
    double moved = double(r) + rule.sign * 0.04 * double(weight);
    // Base is the lowest radius, so nothing beneath it would stop it at 0. The other two lowering
    // clicks are stopped by their restorers, which lift key back to base or col back to key.
    if (step == kDetailPlus)
        moved = std::max(0.0, moved);
    r = float(moved);
}

// The order rules on one (base, key, col) triple.
void obeyBase(rtplus_entry& e)
{
    // Key must be raised before col, since col is compared with the new key. (0.5, 0.3, 0.4)
    // becomes (0.5, 0.5, 0.5).
    e.key = std::max(e.base, e.key);
    e.col = std::max(e.key, e.col);
}

void obeyKey(rtplus_entry& e)
{
    // Key stays fixed and both neighbours are compared with it alone, so these two lines may run
    // in either order. (0.5, 0.3, 0.2) becomes (0.3, 0.3, 0.3).
    e.base = std::min(e.key, e.base);
    e.col = std::max(e.key, e.col);
}

void obeyCol(rtplus_entry& e)
{
    // Works inwards from col, so key has to come down before base is compared with it. (0.5, 0.6,
    // 0.4) becomes (0.4, 0.4, 0.4).
    e.key = std::min(e.key, e.col);
    e.base = std::min(e.base, e.key);
}

// The `ShellKeyRT` radii as one triple (they lie side by side in the record).
rtplus_entry rtTriple(const fixcoef* record) { return rtplus_entry { record->rt_base, record->rt_key, record->rt_col }; }

void storeRtTriple(const rtplus_entry& e, fixcoef* record)
{
    record->rt_base = e.base;
    record->rt_key = e.key;
    record->rt_col = e.col;
}

// The rule runs on a copy, because the record holds these radii as three separate fields; nothing
// changes in the record until the copy is stored back.
template<typename Rule>
void restoreRt(fixcoef* record, Rule rule)
{
    rtplus_entry e = rtTriple(record);
    rule(e);
    storeRtTriple(e, record);
}

// Each of the seven triples is put in order by itself, in place; no triple is compared with its
// neighbours.
template<typename Rule>
void restoreRtPlus(fixcoef* record, Rule rule)
{
    for (rtplus_entry& e : record->rtplus_shape)
        rule(e);
}

// The order restorer that follows a click.
void restoreAfterStep(ShellKeyBase& key, int step, fixcoef* record)
{
    // A step marked kRestoreNone passes both tests and leaves the record as the click made it.
    if (kSteps[step].restore == kRestoreBase)
        key.csm_remove_inconsistency_obey_base(record);
    else if (kSteps[step].restore == kRestoreKey)
        key.csm_remove_inconsistency_obey_key(record);
}

} // namespace

// ---- ShellKeyBase

void ShellKeyBase::transfer(float r, float g, float b, float* o1, float* o2, float* o3) const
{
    const float lum = m_lumScale * (r + g + b) + m_lumOffset;
    const float side = m_sideRow[0] * r + m_sideRow[1] * g + m_sideRow[2] * b;
    const float away = m_awayRow[0] * r + m_awayRow[1] * g + m_awayRow[2] * b + m_chroma;
    // The backing kind decides which measure becomes the third output, the one measuredEdit
    // compares with a radius: `away` for kind 0, `lum` for the others. The measure that is not
    // chosen moves to the first output, and the first two outputs are halved.
    if (m_backingKind == 0) {
        *o1 = lum * 0.5f;
        *o2 = side * 0.5f;
        *o3 = away;
    } else {
        *o1 = away * 0.5f;
        *o2 = side * 0.5f;
        *o3 = lum;
    }
}

// Widens base to take in the samples, then lets key and col give way outwards. Without samples it
// answers -1 and leaves the record alone.
int ShellKeyBase::cleanBGColor(const pixeli* samples, int count, fixcoef* record)
{
    if (count < 1)
        return -1;
    csm_jut_base(samples, count, record);
    // Needed for ShellKeyRT, whose csm_jut_base moves base and nothing else. ShellKeyRTPlus has
    // already restored the order by then, and a second pass changes nothing.
    csm_remove_inconsistency_obey_base(record);
    return 1;
}

// The inward counterpart of cleanBGColor: col shrinks toward the samples, and key and base are
// pulled down with it where they would stand above it.
int ShellKeyBase::cleanFGColor(const pixeli* samples, int count, fixcoef* record)
{
    if (count < 1)
        return -1;
    csm_dent_col(samples, count, record);
    csm_remove_inconsistency_obey_col(record);
    return 1;
}

int ShellKeyBase::selectBGColor(const pixeli* samples, int count, fixcoef* record)
{
    if (count < 1)
        return -1;
    float r = 0, g = 0, b = 0;
    for (int i = 0; i < count; ++i) {
        r += float(samples[i].r);
        g += float(samples[i].g);
        b += float(samples[i].b);
    }
    const float n = float(count);
    // The mean colour becomes the centre before base is widened, because csm_jut_base translates
    // the record again and measures the same samples from there.
    set_center_backing(r / n, g / n, b / n, record);
    csm_jut_base(samples, count, record);
    return 1;
}

// Shrinks key to the samples; base may have to come down with it, while col already lies further
// out.
int ShellKeyBase::matteSponge(const pixeli* samples, int count, fixcoef* record)
{
    if (count < 1)
        return -1;
    csm_dent_key(samples, count, record);
    csm_remove_inconsistency_obey_key(record);
    return 1;
}

int ShellKeyBase::spillSponge(const pixeli* samples, int count, fixcoef* record)
{
    if (count < 1)
        return -1;
    // The sums are kept in double, which holds totals of 16-bit samples exactly for any count an
    // int can give.
    double r = 0, g = 0, b = 0;
    for (int i = 0; i < count; ++i) {
        r += samples[i].r;
        g += samples[i].g;
        b += samples[i].b;
    }
    // The cast drops the fraction: samples of 10 and 13 average 11.5 and give 11. The whole
    // selection thus counts as one pixel, however large it is.
    const pixeli mean { uint16_t(r / count), uint16_t(g / count), uint16_t(b / count), 0 };
    csm_ljut_out(&mean, 1, record);
    return 1;
}

// ---- ShellKeyRT

void ShellKeyRT::measuredEdit(const pixeli* samples, int count, fixcoef* record, float& radius, bool largest)
{
    // transfer reads only the keyer's own coefficients and never sees the record, so translate has
    // to run before the first sample is measured.
    translate(record);
    // The start value lies far outside the expected measures, so the first sample replaces it.
    // With no samples it also fails the test at the end, and a radius in the normal range stays as
    // it is.
    float measure = largest ? -6400.0f : 6400.0f;
    for (int i = 0; i < count; ++i) {
        float o1 = 0, o2 = 0, o3 = 0;
        transfer(float(samples[i].r) / 65535.0f, float(samples[i].g) / 65535.0f, float(samples[i].b) / 65535.0f, &o1,
            &o2, &o3);
        measure = largest ? std::max(measure, o3) : std::min(measure, o3);
    }
    // A sample may measure below zero, but a radius is never set below it.
    measure = std::max(measure, 0.0f);
    // The edit goes one way only. With a radius of 0.30 and measures of 0.20 and 0.45, widening
    // sets 0.45 and shrinking sets 0.20; had both measures been 0.20, widening would change
    // nothing.
    if (largest ? measure > radius : measure < radius)
        radius = measure;
}

// Moves base alone; cleanBGColor restores the order afterwards.
void ShellKeyRT::csm_jut_base(const pixeli* samples, int count, fixcoef* record)
{
    measuredEdit(samples, count, record, record->rt_base, true);
}

void ShellKeyRT::csm_jut_in_out(const pixeli* samples, int count, fixcoef* record)
{
    measuredEdit(samples, count, record, record->rt_key, true);
    // A widened key may have passed col, which is then pushed out to it.
    csm_remove_inconsistency_obey_key(record);
}

// Needs no restorer, since col only moves further away from key.
void ShellKeyRT::csm_jut_out(const pixeli* samples, int count, fixcoef* record)
{
    measuredEdit(samples, count, record, record->rt_col, true);
}

void ShellKeyRT::csm_dent_base(const pixeli* samples, int count, fixcoef* record)
{
    measuredEdit(samples, count, record, record->rt_base, false);
}

void ShellKeyRT::csm_dent_key(const pixeli* samples, int count, fixcoef* record)
{
    measuredEdit(samples, count, record, record->rt_key, false);
    // A smaller key may now lie below base, which is brought down to it.
    csm_remove_inconsistency_obey_key(record);
}

void ShellKeyRT::csm_dent_col(const pixeli* samples, int count, fixcoef* record)
{
    measuredEdit(samples, count, record, record->rt_col, false);
    csm_remove_inconsistency_obey_col(record);
}

// The spill sponge of this keyer ignores the samples: each click widens the
// col radius by a fixed step, up to 1.
void ShellKeyRT::csm_ljut_out(const pixeli*, int, fixcoef* record)
{
    // The sum is made in double and then capped: 0.97 goes to 1.03 and is stored as 1.
    record->rt_col = std::min(1.0f, float(double(record->rt_col) + spill_sponge_step_int / 100.0));
}

// Without a named winner the base radius decides, exactly as in the obey_base form.
void ShellKeyRT::csm_remove_inconsistency(fixcoef* record) { restoreRt(record, obeyBase); }
void ShellKeyRT::csm_remove_inconsistency_obey_base(fixcoef* record) { restoreRt(record, obeyBase); }
void ShellKeyRT::csm_remove_inconsistency_obey_key(fixcoef* record) { restoreRt(record, obeyKey); }
void ShellKeyRT::csm_remove_inconsistency_obey_col(fixcoef* record) { restoreRt(record, obeyCol); }

// The samples play no part here beyond the count, which must be at least 1; the radii move by the
// full step whatever colour was clicked.
int ShellKeyRT::plusMinus(int step, const pixeli*, int count, fixcoef* record)
{
    if (count < 1)
        return -1;
    rtplus_entry e = rtTriple(record);
    stepRadius(e, step, 1.0f);
    // The restorer reads the record and not this copy, so the stepped triple must be stored first.
    storeRtTriple(e, record);
    restoreAfterStep(*this, step, record);
    return 1;
}

int ShellKeyRT::spillMinus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kSpillMinus, s, n, rec); }
int ShellKeyRT::spillPlus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kSpillPlus, s, n, rec); }
// With radii (0.10, 0.20, 0.22) this raises key to 0.24, and the restorer then pushes col out to
// 0.24 as well.
int ShellKeyRT::matteMinus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kMatteMinus, s, n, rec); }
int ShellKeyRT::mattePlus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kMattePlus, s, n, rec); }
int ShellKeyRT::detailMinus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kDetailMinus, s, n, rec); }
int ShellKeyRT::detailPlus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kDetailPlus, s, n, rec); }

// ---- ShellKeyRTPlus

void ShellKeyRTPlus::get_contribute(const pixeli* samples, int count)
{
    // The weights are members and still hold the previous click's choice, so they are cleared
    // before the new entries are marked.
    for (float& w : m_contrib)
        w = 0;
    double sum[3] = { 0, 0, 0 };
    for (int i = 0; i < count; ++i) {
        sum[0] += samples[i].r;
        sum[1] += samples[i].g;
        sum[2] += samples[i].b;
    }
    float mean[3];
    for (int c = 0; c < 3; ++c)
        mean[c] = count > 0 ? float(sum[c] / count) / 65535.0f : 0.0f;
    // The mean colour becomes a point (a, b), built like `lum` and `side` in transfer but with the
    // pixel offset, which is first brought from the 16-bit scale to 0..1.
    const float a = m_lumScale * (mean[0] + mean[1] + mean[2]) + m_pixLumOffset / 65535.0f;
    const float b = m_sideRow[0] * mean[0] + m_sideRow[1] * mean[1] + m_sideRow[2] * mean[2];
    // 0.04 is the square of 0.2: a colour within that distance of the origin moves the centre
    // entry alone, at full weight.
    if (a * a + b * b < 0.04f) {
        m_contrib[0] = 1;
        return;
    }
    // Further out the centre follows with less than a third of the step, 0.012 for each click.
    m_contrib[0] = 0.3f;
    // The default pair covers the sector around the positive a axis just below it, such as (0.5,
    // -0.1), where neither test of the lower half holds.
    int first = 6, second = 1;
    // The lines b = 0, b = 2a and b = -2a cut the plane into six sectors, each lying between two
    // neighbouring outer entries. In the upper half (0.5, 0.1) gives 1 and 2, (0.1, 0.5) gives 2
    // and 3, and (-0.5, 0.3) gives 3 and 4.
    if (b > 0) {
        if (b < 2 * a)
            first = 1, second = 2;
        else if (b > -2 * a)
            first = 2, second = 3;
        else
            first = 3, second = 4;
    } else {
        // In the lower half (-0.5, -0.3) gives 4 and 5, and (0.1, -0.5) gives 5 and 6.
        if (b > 2 * a)
            first = 4, second = 5;
        else if (b < -2 * a)
            first = 5, second = 6;
    }
    m_contrib[first] = 1;
    m_contrib[second] = 1;
}

// Loads one radius of all seven triples into a Hexagon, lets every sample pull on it, writes the
// heights back and ends with the given restorer.
void ShellKeyRTPlus::shellEdit(const pixeli* samples, int count, fixcoef* record, float rtplus_entry::*value,
    bool lower, void (ShellKeyRTPlus::*restore)(fixcoef*))
{
    double heights[7];
    // Clicks set no upper limit on key and col, so the radii are brought into 0..1 before the
    // field is built from them.
    for (int k = 0; k < 7; ++k)
        heights[k] = std::clamp(double(record->rtplus_shape[k].*value), 0.0, 1.0);
    Hexagon field(heights);
    translate(record);
    for (int i = 0; i < count; ++i) {
        float o[3];
        transfer(float(samples[i].r) / 65535.0f, float(samples[i].g) / 65535.0f, float(samples[i].b) / 65535.0f, &o[0],
            &o[1], &o[2]);
        const double point[3] = { o[0], o[1], o[2] };
        // The samples work on the same field one after another, so each one meets the heights left
        // by those before it.
        field.convergence(point, lower ? Hexagon::Lower : Hexagon::Raise);
    }
    for (int k = 0; k < 7; ++k)
        record->rtplus_shape[k].*value = float(field.height(k));
    (this->*restore)(record);
}

void ShellKeyRTPlus::csm_jut_base(const pixeli* samples, int count, fixcoef* record)
{
    // The restorer passed along obeys the radius just edited, so the edit survives and the other
    // two give way.
    shellEdit(samples, count, record, &rtplus_entry::base, false, &ShellKeyRTPlus::csm_remove_inconsistency_obey_base);
}

void ShellKeyRTPlus::csm_jut_in_out(const pixeli* samples, int count, fixcoef* record)
{
    shellEdit(samples, count, record, &rtplus_entry::key, false, &ShellKeyRTPlus::csm_remove_inconsistency_obey_key);
}

void ShellKeyRTPlus::csm_jut_out(const pixeli* samples, int count, fixcoef* record)
{
    shellEdit(samples, count, record, &rtplus_entry::col, false, &ShellKeyRTPlus::csm_remove_inconsistency_obey_col);
}

// The spill sponge of this keyer raises the col field toward the sample.
void ShellKeyRTPlus::csm_ljut_out(const pixeli* samples, int count, fixcoef* record)
{
    shellEdit(samples, count, record, &rtplus_entry::col, false, &ShellKeyRTPlus::csm_remove_inconsistency_obey_col);
}

// A lowered base cannot break the order, so on triples that were in order the restorer changes
// nothing.
void ShellKeyRTPlus::csm_dent_base(const pixeli* samples, int count, fixcoef* record)
{
    shellEdit(samples, count, record, &rtplus_entry::base, true, &ShellKeyRTPlus::csm_remove_inconsistency_obey_base);
}

void ShellKeyRTPlus::csm_dent_key(const pixeli* samples, int count, fixcoef* record)
{
    shellEdit(samples, count, record, &rtplus_entry::key, true, &ShellKeyRTPlus::csm_remove_inconsistency_obey_key);
}

void ShellKeyRTPlus::csm_dent_col(const pixeli* samples, int count, fixcoef* record)
{
    shellEdit(samples, count, record, &rtplus_entry::col, true, &ShellKeyRTPlus::csm_remove_inconsistency_obey_col);
}

void ShellKeyRTPlus::csm_remove_inconsistency(fixcoef* record) { restoreRtPlus(record, obeyBase); }
void ShellKeyRTPlus::csm_remove_inconsistency_obey_base(fixcoef* record) { restoreRtPlus(record, obeyBase); }
void ShellKeyRTPlus::csm_remove_inconsistency_obey_key(fixcoef* record) { restoreRtPlus(record, obeyKey); }
void ShellKeyRTPlus::csm_remove_inconsistency_obey_col(fixcoef* record) { restoreRtPlus(record, obeyCol); }

// Unlike in ShellKeyRT the samples matter: their mean colour chooses which of the seven triples
// the click moves, and how far.
int ShellKeyRTPlus::plusMinus(int step, const pixeli* samples, int count, fixcoef* record)
{
    if (count < 1)
        return -1;
    get_contribute(samples, count);
    for (int k = 0; k < 7; ++k)
        stepRadius(record->rtplus_shape[k], step, m_contrib[k]);
    // Runs once over all seven triples, after every one of them has been stepped.
    restoreAfterStep(*this, step, record);
    return 1;
}

int ShellKeyRTPlus::spillMinus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kSpillMinus, s, n, rec); }
// A col of 0.50 falls to 0.46 in the two chosen outer entries and to 0.488 in the centre, and
// stops at key in each.
int ShellKeyRTPlus::spillPlus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kSpillPlus, s, n, rec); }
int ShellKeyRTPlus::matteMinus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kMatteMinus, s, n, rec); }
int ShellKeyRTPlus::mattePlus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kMattePlus, s, n, rec); }
int ShellKeyRTPlus::detailMinus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kDetailMinus, s, n, rec); }
int ShellKeyRTPlus::detailPlus(const pixeli* s, int n, fixcoef* rec) { return plusMinus(kDetailPlus, s, n, rec); }
