#pragma once
// Looking at printed pages as a person would: a PDF's page count, its pages
// rasterised with pdftoppm, where the ink lies and how close a part of a page
// is to an expected picture.

#include <QImage>
#include <QRect>

#include <string>

namespace vorltest {

// pdftoppm and pdfinfo are installed.
bool HavePdfTools();
// The number of pages of a PDF file (pdfinfo); 0 when it is no PDF.
int PdfPageCount(const std::string& path);
// Page `page` (from 1) of a PDF file at `dpi`, as Format_RGB32; null on failure.
QImage RasterisePdfPage(const std::string& path, int dpi, int page = 1);
// The smallest rectangle holding every pixel that is not white (each
// channel below `whiteLevel`); empty for a white page.
QRect InkBounds(const QImage& image, int whiteLevel = 250);
// The peak signal-to-noise ratio (dB) of `area` of `page` against `expected`
// scaled to the area's size (nearest neighbour); 0 for sizes that do not
// match, a large value for equal pictures.
double PsnrAgainst(const QImage& page, const QRect& area, const QImage& expected);

} // namespace vorltest
