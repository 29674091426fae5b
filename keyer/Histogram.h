#pragma once
// Foreground selection by histogram: after the backing colour is chosen, a
// histogram of how far each pixel lies from it along the image's mean chroma
// direction finds the foreground population and the spill band, and the
// outer shell is reshaped from them with the sample edits.

#include "keyer/KeyCoef.h"

#include <cstdint>

struct hgram {
    int32_t* bins;
    int32_t count;

    // Smooths the bins in place with the weights 1, 2, 1 (3, 1 at the ends).
    void smooth();
};

// The chroma frame of a backing colour: L = trunc(p . U.xyz + U.w) is 0 at
// the backing colour and grows away from it along its chroma direction,
// K = trunc(p . V.xyz + V.w) measures across it.
void pix_backcolor_proc(const pixeli* backing, float U[4], float V[4]);

// Moves a spill colour along the line from the backing colour through it to
// the far edge of the spill region (by `strength`, 0 keeps the colour).
// `factor` is the margin of the spill test. out.a is not written.
void bleach(const pixeli* colour, const pixeli* backing, pixeli* out, float strength, float factor);

// Whether (r, g, b) is a spill colour of the backing, with margin `factor`.
bool is_spill_colour(int r, int g, int b, const pixeli* backing, double factor);

// Histogram bin of a projected distance: 128 at or below 0, 0 about 65535
// away; negative when beyond the histogram.
int histogram_bin(int projection);

// Thins a list of more than 10,000 colours to 10,000: entry k (1..9,998)
// becomes entry k x (count / 10,000); entries 0 and 9,999 stay. Answers the
// new count.
int thin_colour_list(pixeli* list, int count);

// Reshapes the record's shells from the histogram of the grid of every
// stepX-th pixel of every stepY-th row: the background range grows the inner
// shell pixel by pixel (doBackground), the foreground range dents the outer
// (and with midShell the middle) shell and the spill band widens the outer
// shell (doForeground). 1 when any pixel was used, else 0.
int histogram_proc(const pixeli* backing, pixeli* image, int width, int height, fixcoef* record, bool doBackground,
    bool doForeground, float bgWiden, float fgWiden, bool skipBackground, bool midShell, int stepX, int stepY);

// The foreground half of selecting the backing: histogram_proc on every pixel
// against the record's backing colour. 1 when any pixel was used, else 0.
int select_fg_histogram(pixeli* image, int width, int height, fixcoef* record, bool midShell);
