#pragma once
// Connects the layers: a lower layer asks what only an upper one knows (the
// open preview window, the application object, ...) through a source or a
// callback that it declares and that this gives it. Run once at start-up,
// before anything else of the program runs (main, and the tests' main).

void ConnectLayers();

// Registers the preference groups of every owner, in the store's order
// (PreferenceOwners.cpp).
void RegisterPreferenceGroupOwners();

// The connections of each part of the program, run by ConnectLayers.
void ConnectFoundation();
void ConnectPrefsPrintersImaging();
void ConnectSittingsCaptureLayoutEditor();
void ConnectPrintPreview();
void ConnectMessaging();
// The school photography utilities (CompileUtilities.cpp).
void ConnectCompileUtilities();
// The compile run over the main images folder of the preferences.
void CompileLogOfMainImagesFolder();
