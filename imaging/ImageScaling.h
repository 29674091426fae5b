#pragma once
// The scaler the image readers use: the resampler (box average when
// shrinking, linear when enlarging) installed into the codec registry, so
// that importers and thumbnails scale with it.

// Installs it once; every reader calls this before it reads.
void InstallReaderScaler();
