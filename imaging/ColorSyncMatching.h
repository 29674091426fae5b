#pragma once
// The colour-managed paths of the program: printed pages matched from the
// input profile to the current printer type's profile (and the print
// preview's proof of that match), images with an embedded profile matched
// from it to sRGB, and 48-bit camera buffers matched between profiles found
// by name. Which profiles are used, and whether pages are matched at all,
// comes from the ColorSync preferences (ColorSyncPrefs.h).
//
// Each call opens, uses and disposes its own profiles and colour world (but
// for the one form that matches through a world its caller keeps).
// Main thread only.

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"
#include "imageio/ColorSync.h"

// True when the system's ColorSync version ('cmtc') reads and is 2.0 or later.
bool CS2_available();

// Opens the profile file `fileSpec`; the error code (0 on success).
OSErr OpenProfileFSSpec(FSSpec fileSpec, CMProfileRef* profile);

// Finds the profile file `name` in the folder of `fileSpec`, else in the user's
// ColorSync profiles folder (not created). Found: `fileSpec` names it and 0 is
// returned. Otherwise the operator sees "Unable to Find the Profile:\r" and
// the name, and the error code is returned.
OSErr myFindProfileByName(FSSpec& fileSpec, CStr255_AC& name);

// A colour world from the source profile's device space to the
// destination's, best quality, each with its own rendering intent. The
// profiles are closed again; on failure the operator sees "Inside
// myCreateCWTransform Error: <code>". The second form takes the source
// profile's bytes from a handle (a camera's embedded profile).
OSErr myCreateCWTransform(CMWorldRef& world, FSSpec& source, FSSpec& destination);
OSErr myCreateCWTransform(CMWorldRef& world, char**& sourceProfile, FSSpec& destination);

// Match a 48-bit buffer (rows of width x 6 bytes) in place, dispose of the
// world and set `world` to null. -1 without any work for a null world, else
// the error code (shown to the operator when not 0).
OSErr myMatchRGB48Data(CMWorldRef& world, char* pixels, long width, long height);
OSErr myMatchLAB48Data(CMWorldRef& world, char* pixels, long width, long height);
// The same RGB match through a world the caller keeps (for the next buffer
// of the same profiles) and disposes of itself.
OSErr myMatchRGB48DataKeepingWorld(CMWorldRef world, char* pixels, long width, long height);
// The same match into a new protected world (as myConvert16bitBufferToGWorld
// makes it), each band of rows matched and moved into the world in one go.
// The buffer is matched in place. 0 with the world in `result`; -1 (no
// message) for a null colour world or when no offscreen world can be made;
// else the match's error code, shown to the operator, and no world.
OSErr myMatchRGB48DataIntoNewWorld(CMWorldRef world, char* pixels, long width, long height, GWorldPtr& result);

// Matches a pixel map in place and disposes of the world; -1 without
// ColorSync 2 or for a null argument, else the error code.
OSErr myCWMatchPixMap(CMWorldRef world, PixMap* pixMap);

// Matches a pixel map from one profile file to another; each failing step
// is logged. -1 without ColorSync 2, else the error code.
OSErr MyMatchBitmap(PixMap** pixMap, FSSpec source, FSSpec destination);

// Matches a rendered page from the input profile to the profile of the
// current printer type, when matching is on for both; true when the pixels
// were matched. The world's pixel state is the same afterwards.
bool matchInputAndOutput(GWorldPtr gworld);
// matchInputAndOutput when the print preview is to show the printer's match, else false.
bool matchImageToMonitorProof(GWorldPtr gworld);

// Matches an image read with an embedded profile (its bytes in
// `embeddedProfile`) from that profile to sRGB, when embedded profiles are
// to be applied; true when the pixels were matched.
bool applyProfile(GWorldPtr gworld, char** embeddedProfile);

// The match applyProfile uses: a pixel map from `source` to sRGB.
OSErr myMatchBitmapTEST(PixMap** pixMap, CMProfileRef source);
OSErr myMatchBitmap2(PixMap** pixMap, CMProfileRef source);
