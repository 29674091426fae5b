#pragma once
// The system's two code generators (QR code and Code 128 barcode), made by
// zint. Each answers an image of one pixel per module, black modules on
// white, opaque, drawn without interpolation so that scaling keeps the
// modules square; the caller owns it. The input is taken as raw bytes.
//
// The QR code carries one module of white round the symbol; the barcode the
// quiet space asked for on its left and right and no human-readable text,
// and is 32 pixels high. Null when the bytes cannot be encoded (empty, too
// long for the symbol) or memory is short.

#include "graphics/CoreGraphics.h"

#include <string_view>

// Error correction levels of the QR code.
enum class QRCorrectionLevel { L, M, Q, H };

// Whether the generators exist on this system (they always do here).
bool CodeGeneratorsAvailable();

CGImageRef CreateQRCodeImage(std::string_view bytes, QRCorrectionLevel level);
CGImageRef CreateCode128Image(std::string_view bytes, int quietSpaceModules);
