#pragma once
// Marching ants: the two 8 x 8 one-bit pen patterns of selection and drag
// outlines, each with its walking pattern (the exclusive-or of the pattern
// and its previous step), advanced one step at a time. An outline drawn in
// exclusive-or mode with the pattern is advanced by drawing the walking
// pattern over it after a step.

#include "graphics/QDTypes.h"

extern Pattern gSelectionAnts;
extern Pattern gWalkSelectionAnts;
extern Pattern gFeedBackAnts;
extern Pattern gWalkFeedBackAnts;

unsigned char ROLB(unsigned char b); // rotated one bit to the left
unsigned char RORB(unsigned char b); // rotated one bit to the right
unsigned char BXOR(unsigned char a, unsigned char b);
// walk[i] = RORB(BXOR(ROLB(ants[i]), ants[i])) for each row.
void MakeWalkPattern(const Pattern& ants, Pattern& walk);
// Sets the two ants patterns and derives their walking patterns (called
// once at start-up, before any outline is drawn).
void InitUWalkPattern();
// One step: every row of the four patterns rotated one bit to the left.
void RotateAnts();
