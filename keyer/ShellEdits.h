#pragma once
// Shaping a key from sampled colours. A key's three shells (inner, middle,
// outer) are radii along the 66 axis directions around the backing colour;
// an edit moves the radii of one shell at the three vertices of the face a
// sampled colour looks through, so that the colour ends up on the wanted
// side of that shell. When the record selects a keyer class (0x800, 0x1000)
// the class's own edit runs as well.

#include "keyer/KeyCoef.h"

// Face code 0..127 of the direction from the backing colour to `colour`.
int getsegment(const pixeli* colour, fixcoef* record);
// The face's vertex indices and the weights (each 0..1, summing to 1) that
// place the colour's direction inside it. 1, or: -1 the colour is within 1 of
// the backing colour, -2/-4/-5 degenerate face geometry (logged), -3 the
// direction falls outside the face.
int getcontrib(const pixeli* colour, int vertices[3], float weights[3], fixcoef* record);
// -1 when `colour` lies strictly inside the face built from `radii` at the
// three vertices, else 1.
int iocondition(const float radii[3], const int vertices[3], const pixeli* colour, fixcoef* record);
// Lower (push) or raise (swell) the three radii until the face passes
// through the colour; 1, or -1 when the colour is out of reach.
int push_plane(const pixeli* colour, const int vertices[3], const float weights[3], float radii[3], fixcoef* record);
int swell_plane(const pixeli* colour, const int vertices[3], const float weights[3], float radii[3], fixcoef* record);

// The 3x3 median of a sample rectangle of a x b (with 0x2000 and both sides
// above 2): a new buffer of (a - 2) x (b - 2) from the allocator pair, its size
// in `count`. Otherwise, or when the buffer cannot be had, the samples
// themselves and `count` unchanged.
pixeli* medianFilter(pixeli* samples, int a, int b, fixcoef* record, int* count);

// The sample edits on a rectangle of a x b colours (a list of n as n x 1).
// Clean background: the inner shell grows over the samples.
void jut_in(pixeli* samples, int a, int b, fixcoef* record);
// Spill sponge: the outer shell grows past the samples pushed 10 % further
// from the backing colour; the pushed colours are written into the list.
void jut_out(pixeli* samples, int a, int b, fixcoef* record);
// Matte sponge: the middle shell shrinks until the samples are outside it.
void dnt_mid(pixeli* samples, int a, int b, fixcoef* record);
// Clean foreground: the outer shell shrinks until the samples are outside it.
void dnt_out(pixeli* samples, int a, int b, fixcoef* record);

// Step edits: one shell scaled at the face of one colour. 1, or the negative
// code of getcontrib. Spill, matte and detail plus shrink the outer, middle
// and inner shell; the minus edits grow them.
int ldnt_out(pixeli colour, fixcoef* record);
int ldnt_mid(pixeli colour, fixcoef* record);
int ldnt_in(pixeli colour, fixcoef* record);
int ljut_in(pixeli colour, fixcoef* record);
int ljut_mid(pixeli colour, fixcoef* record);
int ljut_out(pixeli colour, fixcoef* record);

// A new backing colour with fresh shells, the outer one dented by a
// synthetic foreground of the hues on either side of the backing's.
void shellkey_select_bg(const pixeli* colour, fixcoef* record);
// Allocates 10,000 pixels into `*out` (null when they cannot be had; the
// caller releases it) and answers how many synthetic foreground colours were
// written: 10,000, or 0 when the backing colour is too grey, too dark or too
// light, or without the buffer.
int generate_fakefg(pixeli** out, fixcoef* record);
