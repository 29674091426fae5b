#pragma once
// One keying pass over a 16-bit foreground map: `keycoef_begin` prepares the
// record (row keyer, tolerances, the shells' face planes), `doKeyProc` keys
// every pixel into an output map whose A is the matte, `keycoef_finish` ends
// the pass. Between begin and finish the record's shells and backing colour
// must not change.

#include "keyer/KeyCoef.h"
#include "keyer/MatteFilters.h"

int keycoef_begin(fixcoef* record);
// `bg`, `mask` and `margins` may be null. When a working buffer cannot be
// had, or the record asks for mask shapes (none are ever attached), `out` is
// left as it was.
void doKeyProc(const pixeli* fg, pixeli* out, const pixeli* bg, const pixeli* mask, int width, int height,
    fixcoef* record, const keymargins* margins);
// Keys one run of `count` pixels with the record's row keyer.
int keyproc(const pixeli* fg, const pixeli* bg, const pixeli* src, const pixeli* rep, const pixeli* mask, pixeli* out,
    int count, fixcoef* record);
int keycoef_finish(fixcoef* record);
