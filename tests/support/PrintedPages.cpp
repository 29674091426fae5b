/*
 * Inspects PDF output by running the poppler tools as child processes and measuring the pixels
 * they produce. RasterisePdfPage turns a page into an RGB32 image; InkBounds and PsnrAgainst read
 * scan lines directly as QRgb, so the page they are given must be in a 32-bit format like that
 * one. Failures come back as 0 or a null image.
 */
#include "support/PrintedPages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorltest {

namespace {

QByteArray runTool(const QString& program, const QStringList& arguments, bool* ok)
{
    QProcess process;
    // A program that cannot be started, one still running after 60 seconds, a crash and a non-zero
    // exit code all count as failure.
    process.start(program, arguments);
    *ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

} // namespace

bool HavePdfTools()
{
    return QFile::exists("/usr/bin/pdftoppm") && QFile::exists("/usr/bin/pdfinfo");
}

int PdfPageCount(const std::string& path)
{
    bool ok = false;
    const QByteArray info = runTool("pdfinfo", { QString::fromStdString(path) }, &ok);
    if (!ok)
        return 0;
    const QRegularExpressionMatch match = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(info));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QImage RasterisePdfPage(const std::string& path, int dpi, int page)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    // With -singlefile pdftoppm adds no page number to the prefix, so the result is page.ppm. The
    // temporary folder goes when the function returns, after the pixels were copied into the
    // image.
    const QString prefix = folder.filePath("page");
    bool ok = false;
    // Without smoothing: the page as the device dots put it.
    runTool("pdftoppm", { "-aa", "no", "-aaVector", "no", "-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                          "-singlefile", QString::fromStdString(path), prefix },
            &ok);
    if (!ok)
        return {};
    // A page at printer resolution is larger than Qt's image readers take:
    // the PPM is read here.
    QFile file(prefix + ".ppm");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Latin-1 gives one character per byte, so the matched length is also the byte offset of the
    // pixels: "P6", "5100 6600" and "255", each with a newline, make 17. The single \s after 255
    // matters, as a pixel byte may itself look like white space.
    const QRegularExpressionMatch header
        = QRegularExpression("^P6\\s+(\\d+)\\s+(\\d+)\\s+255\\s").match(QString::fromLatin1(bytes.left(64)));
    if (!header.hasMatch())
        return {};
    const int width = header.captured(1).toInt(), height = header.captured(2).toInt();
    const qsizetype start = header.capturedLength(0);
    // A truncated file is refused before the loop reads past its end. A Letter page at 600 dpi
    // needs 5100 * 6600 * 3 = 100,980,000 bytes after the header.
    if (bytes.size() < start + qsizetype(width) * height * 3)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    const auto* rgb = reinterpret_cast<const unsigned char*>(bytes.constData() + start);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, rgb += 3)
            line[x] = qRgb(rgb[0], rgb[1], rgb[2]);
    }
    return image;
}

QRect InkBounds(const QImage& image, int whiteLevel)
{
    // Starts inside out, so the first ink pixel sets all four edges; right still at -1 afterwards
    // means no ink was found.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (qRed(p) < whiteLevel || qGreen(p) < whiteLevel || qBlue(p) < whiteLevel) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return {};
    // Both corners are inclusive: ink from column 10 to column 12 gives a width of 3.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

double PsnrAgainst(const QImage& page, const QRect& area, const QImage& expected)
{
    // These checks also keep the scan-line pointers inside the page and the divisor below above
    // zero.
    if (area.isEmpty() || !page.rect().contains(area) || expected.isNull())
        return 0;
    const QImage scaled = expected.convertToFormat(QImage::Format_RGB32).scaled(area.size(), Qt::IgnoreAspectRatio,
                                                                                 Qt::FastTransformation);
    double sum = 0;
    for (int y = 0; y < area.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(page.constScanLine(area.top() + y)) + area.left();
        const QRgb* b = reinterpret_cast<const QRgb*>(scaled.constScanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const double dr = qRed(a[x]) - qRed(b[x]), dg = qGreen(a[x]) - qGreen(b[x]), db = qBlue(a[x]) - qBlue(b[x]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = sum / (3.0 * area.width() * area.height());
    // Equal pictures would divide by zero; 99 stands for them.
    if (mse == 0)
        return 99;
    // If every channel is off by 5, mse is 25 and the result is 10 * log10(65025 / 25), about 34.2
    // dB.
    return 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace vorltest
