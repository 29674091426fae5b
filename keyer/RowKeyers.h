#pragma once
// The inner loop of keying: row keyers that classify each pixel against the
// backing colour and the record's three shells (or hand the row to a keyer
// class), and the small shell functions the key editing uses.
//
// Every row keyer takes (foreground, working foreground, replacement, mask,
// output, count, record). The working foreground is the row the decision is
// first made on (the foreground itself or a filtered copy); replacement and
// mask may be null; only the mask's g channel is read.

#include "keyer/KeyCoef.h"

using rowkeyer_fn = void (*)(const pixeli* fg, const pixeli* src, const pixeli* rep, const pixeli* mask, pixeli* out,
    int count, const fixcoef* record);

// Digits: floating-point arithmetic (0x10000), no replacement (0x10), matte
// scaled by the mask (0x4).
void keyproc_0_0_0(const pixeli*, const pixeli*, const pixeli*, const pixeli*, pixeli*, int, const fixcoef*);
void keyproc_0_0_1(const pixeli*, const pixeli*, const pixeli*, const pixeli*, pixeli*, int, const fixcoef*);
void keyproc_0_1_0(const pixeli*, const pixeli*, const pixeli*, const pixeli*, pixeli*, int, const fixcoef*);
void keyproc_0_1_1(const pixeli*, const pixeli*, const pixeli*, const pixeli*, pixeli*, int, const fixcoef*);
void keyproc_1_0_0(const pixeli*, const pixeli*, const pixeli*, const pixeli*, pixeli*, int, const fixcoef*);
void keyproc_1_0_1(const pixeli*, const pixeli*, const pixeli*, const pixeli*, pixeli*, int, const fixcoef*);
void keyproc_1_1_0(const pixeli*, const pixeli*, const pixeli*, const pixeli*, pixeli*, int, const fixcoef*);
void keyproc_1_1_1(const pixeli*, const pixeli*, const pixeli*, const pixeli*, pixeli*, int, const fixcoef*);
void keyproc_rt(const pixeli*, const pixeli*, const pixeli*, const pixeli*, pixeli*, int, const fixcoef*);
void keyproc_rt_extmask(const pixeli*, const pixeli*, const pixeli*, const pixeli*, pixeli*, int, const fixcoef*);
void keyproc_rtplus(const pixeli*, const pixeli*, const pixeli*, const pixeli*, pixeli*, int, const fixcoef*);
void keyproc_rtplus_extmask(const pixeli*, const pixeli*, const pixeli*, const pixeli*, pixeli*, int, const fixcoef*);

// The numbers a record's `row_keyer` slot holds during a pass (0: none).
enum : int32_t {
    kRowKeyerNone = 0,
    kRowKeyer_0_0_0 = 1, // the eight direct keyers, 1 + their digits read as binary
    kRowKeyer_1_1_1 = 8,
    kRowKeyerRT = 9,
    kRowKeyerRTExtmask = 10,
    kRowKeyerRTPlus = 11,
    kRowKeyerRTPlusExtmask = 12,
};
// The keyer of a number, or null for a number outside the table.
rowkeyer_fn row_keyer_for(int32_t number);

// Face code 0..127 of a direction from an octant and six magnitudes.
int drawtritable(int octant, int b, int c, int d, int e, int f, int g);
int drawtritable(int octant, float b, float c, float d, float e, float f, float g);
// The face that the direction (dr, dg, db) from the backing colour falls into.
int face_of(float dr, float dg, float db);
int face_of(int dr, int dg, int db);

void setcentercolor(const pixeli* pixel, fixcoef* record);
// All 66 radii of one shell: 0 inner, 1 middle, anything else outer.
void makesphereshape(int radius, int shell, fixcoef* record);
// Restores inner <= middle <= outer along every axis after shell `edited`
// (0, 1, 2) changed; any other value changes nothing.
void remove_inconsistence(int edited, fixcoef* record);
// The median by luminance of a 3x3 neighbourhood; the nine pixels are
// reordered and each one's a channel holds its luminance.
pixeli eval_median_pixel(pixeli p[9]);
