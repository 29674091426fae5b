/*
 * Encodes raw bytes with zint and hands the raster over as a Core Graphics image. Both public
 * makers follow one path: newSymbol sets the shared options, the maker adds those of its own
 * symbology, and encode runs zint and passes the symbol to imageOfSymbol. The options must be set
 * before encode, which reads them. The pixels are copied out, so the symbol can be freed as soon
 * as the maker returns.
 */
#include "imageio/CodeGenerators.h"

#include "system/Log.h"

#include <zint.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr int kBarcodeHeight = 32;
constexpr int kQRBorderModules = 1;

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Called by the data provider when its last user lets go, so the array must come from new[] of the
// same type.
void releasePixels(void*, const void* data, size_t)
{
    delete[] static_cast<const std::uint8_t*>(data);
}

// The raster of an encoded symbol (one pixel per module at scale 0.5) as an
// opaque image: x, red, green, blue.
CGImageRef imageOfSymbol(zint_symbol* symbol)
{
    // Results below ZINT_ERROR are success or mere warnings, and a symbol with a warning is still
    // drawn.
    if (ZBarcode_Buffer(symbol, 0) >= ZINT_ERROR || !symbol->bitmap || symbol->bitmap_width <= 0
        || symbol->bitmap_height <= 0) {
        NSLog("code image not made: %s", symbol->errtxt);
        return nullptr;
    }
    const std::size_t width = std::size_t(symbol->bitmap_width);
    const std::size_t height = std::size_t(symbol->bitmap_height);
    const std::size_t rowBytes = width * 4;
    auto* pixels = new (std::nothrow) std::uint8_t[rowBytes * height];
    if (!pixels)
        return nullptr;
    const unsigned char* source = symbol->bitmap;
    for (std::size_t i = 0; i < width * height; ++i) {
        pixels[4 * i] = 0xFF;
        // zint's bitmap has three bytes a pixel, the result four: pixel 2 is read from byte 6 and
        // written to bytes 9 to 11, after its filler at byte 8.
        std::memcpy(pixels + 4 * i + 1, source + 3 * i, 3);
    }
    // From here the provider owns the pixels. Only when it could not be made must they be deleted
    // by hand.
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, pixels, rowBytes * height, releasePixels);
    if (!provider) {
        delete[] pixels;
        return nullptr;
    }
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGImageRef image = CGImageCreate(width, height, 8, 32, rowBytes, space,
                                     CGBitmapInfo(kCGImageAlphaNoneSkipFirst) | kCGBitmapByteOrder32Big, provider,
                                     nullptr, false, kCGRenderingIntentDefault);
    CGColorSpaceRelease(space);
    // The image keeps its own reference to the provider. If no image was made, this release frees
    // the pixels.
    CGDataProviderRelease(provider);
    return image;
}

Symbol newSymbol(int symbology)
{
    Symbol symbol(ZBarcode_Create());
    if (!symbol)
        return symbol;
    symbol->symbology = symbology;
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    symbol->border_width = 0;
    symbol->scale = 0.5f; // one pixel per module
    return symbol;
}

CGImageRef encode(zint_symbol* symbol, std::string_view bytes)
{
    if (bytes.empty())
        return nullptr;
    if (ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()))
        >= ZINT_ERROR) {
        NSLog("code not encoded: %s", symbol->errtxt);
        return nullptr;
    }
    return imageOfSymbol(symbol);
}

} // namespace

bool CodeGeneratorsAvailable()
{
    return true;
}

CGImageRef CreateQRCodeImage(std::string_view bytes, QRCorrectionLevel level)
{
    Symbol symbol = newSymbol(BARCODE_QRCODE);
    if (!symbol)
        return nullptr;
    symbol->option_1 = int(level) + 1; // 1 L, 2 M, 3 Q, 4 H
    symbol->whitespace_width = kQRBorderModules;
    symbol->whitespace_height = kQRBorderModules;
    return encode(symbol.get(), bytes);
}

CGImageRef CreateCode128Image(std::string_view bytes, int quietSpaceModules)
{
    Symbol symbol = newSymbol(BARCODE_CODE128);
    if (!symbol)
        return nullptr;
    symbol->whitespace_width = quietSpaceModules < 0 ? 0 : quietSpaceModules;
    // The height counts in modules, which at this scale makes it the height in pixels too.
    symbol->height = float(kBarcodeHeight);
    return encode(symbol.get(), bytes);
}
