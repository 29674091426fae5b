/*
 * Prints one image view on a chosen printer without a job dialog, and holds the print settings
 * that route uses. The settings are one lazily made value for the process; the page-layout panel
 * edits whichever info it is handed, and the archive pair turns an info into bytes and back.
 * Panel, bounds and print job each build a fresh QPrinter and pass it through the same configure
 * step, so they agree on paper and orientation. Decoding works into a local value and assigns the
 * caller's info only after the last check.
 */
#include "framework/PrintOperation.h"

#include "framework/StdPrintHandler.h"

#include "system/KeyedArchive.h"
#include "system/Log.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <cmath>
#include <memory>
#include <optional>

namespace {

// Counted in QString's UTF-16 units, not in UTF-8 bytes.
constexpr qsizetype kMaxTextLength = 1024;
constexpr double kMaxMargin = 100 * 72; // 100 inches

// An empty optional means "not made yet", which is different from an info with default values.
// Being a function-local static, it is constructed on first use and does not depend on the
// initialisation order of other files.
std::optional<TSharedPrintInfo>& shared()
{
    static std::optional<TSharedPrintInfo> info;
    return info;
}

TSharedPrintInfo defaultInfo()
{
    // Margins, centring and pagination keep the struct's own defaults; only the record is replaced
    // below. A handler without a view registers itself nowhere, so the temporary leaves nothing
    // behind.
    TSharedPrintInfo info;
    // The framework's default print info: the system's default printer, its
    // paper and resolution.
    TStdPrintHandler defaults(nullptr, nullptr);
    info.record = defaults.GetPrintInfo();
    return info;
}

QPageSize pageSizeOf(const TPrintInfo& record)
{
    // Size alone decides the paper; the record's paper key takes no part. 61200 x 79200 becomes
    // 612 x 792 points, and the fuzzy match lets a size that is slightly off still resolve to a
    // standard one.
    return QPageSize(QSizeF(record.paperWidth / 100.0, record.paperHeight / 100.0), QPageSize::Point, QString(),
                     QPageSize::FuzzyMatch);
}

// A printer set up from the info: its printer (or a PDF page without one),
// paper, orientation and resolution, the whole paper addressable.
void configure(QPrinter& printer, const TSharedPrintInfo& info)
{
    // The printer is settled first so that the paper, orientation and resolution below are applied
    // to the printer that will be used.
    if (info.record.printerName.empty())
        printer.setOutputFormat(QPrinter::PdfFormat);
    else
        printer.setPrinterName(QString::fromStdString(info.record.printerName));
    printer.setPageSize(pageSizeOf(info.record));
    printer.setPageOrientation(info.record.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // QPrinter has one resolution for both directions, so the vertical value is used and
    // resolutionH has no effect here.
    printer.setResolution(info.record.resolutionV);
    printer.setCopyCount(info.record.copies);
}

bool printerAvailable(const QPrinter& printer, const TSharedPrintInfo& info)
{
    // Call this after configure(): it compares what the printer became with what the record names.
    // If the name was not taken, or the output turned into a PDF, the answer is false, so a job
    // does not land on some other printer. An empty name is false too.
    const QString wanted = QString::fromStdString(info.record.printerName);
    return !wanted.isEmpty() && printer.outputFormat() == QPrinter::NativeFormat && printer.printerName() == wanted;
}

// ---- Archive keys ----------------------------------------------------------------------

const QString kPrinterName = QStringLiteral("printerName");
// The writer and the reader share these keys, and the reader requires each of them. Changing the
// text of one makes archives saved earlier unreadable.
const QString kPaperKey = QStringLiteral("paperKey");
const QString kPaperWidth = QStringLiteral("paperWidth");
const QString kPaperHeight = QStringLiteral("paperHeight");
const QString kOrientation = QStringLiteral("orientation");
const QString kResolutionH = QStringLiteral("resolutionH");
const QString kResolutionV = QStringLiteral("resolutionV");
const QString kCopies = QStringLiteral("copies");
const QString kLeftMargin = QStringLiteral("leftMargin");
const QString kTopMargin = QStringLiteral("topMargin");
const QString kRightMargin = QStringLiteral("rightMargin");
const QString kBottomMargin = QStringLiteral("bottomMargin");
const QString kHorizontallyCentered = QStringLiteral("horizontallyCentered");
const QString kVerticallyCentered = QStringLiteral("verticallyCentered");
const QString kHorizontalPagination = QStringLiteral("horizontalPagination");
const QString kVerticalPagination = QStringLiteral("verticalPagination");

// Returns false so that a caller can report and leave in one statement; `error` may be null.
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

bool readString(const ArchivedObject& root, const QString& key, std::string& out)
{
    const ArchivedObject& value = root.objectForKey(key);
    if (!value.isString() || value.toString().size() > kMaxTextLength)
        return false;
    out = value.toString().toStdString();
    return true;
}

// Booleans and reals are refused, not converted. On a range failure `out` has already been
// written, so a caller may use it only after a true result. The bounds are inclusive and are what
// makes the later narrowing casts lossless.
bool readInteger(const ArchivedObject& root, const QString& key, std::int64_t low, std::int64_t high,
                 std::int64_t& out)
{
    const ArchivedObject& value = root.objectForKey(key);
    if (value.kind != ArchivedObject::Kind::Number || value.value.type() != PlistValue::Type::Integer)
        return false;
    out = value.value.toInteger();
    return out >= low && out <= high;
}

bool readMargin(const ArchivedObject& root, const QString& key, double& out)
{
    const ArchivedObject& value = root.objectForKey(key);
    // Whole numbers pass as well as reals, but a boolean does not, or true would be read as a
    // margin of 1 point.
    if (value.kind != ArchivedObject::Kind::Number || value.value.type() == PlistValue::Type::Boolean)
        return false;
    const double margin = value.value.toReal();
    // The finite test is needed because NaN compares false with both bounds and would otherwise
    // get through.
    if (!std::isfinite(margin) || margin < 0 || margin > kMaxMargin)
        return false;
    out = margin;
    return true;
}

// Accepts only a real boolean; an integer 0 or 1 is refused. ArchivePrintInfo therefore has to
// write these entries as booleans.
bool readFlag(const ArchivedObject& root, const QString& key, bool& out)
{
    const ArchivedObject& value = root.objectForKey(key);
    if (value.kind != ArchivedObject::Kind::Number || value.value.type() != PlistValue::Type::Boolean)
        return false;
    out = value.value.toBool();
    return true;
}

} // namespace

// The first call may query the system's default printer. The reference is to the shared value
// itself, so edits through it are seen by later callers; do not keep it across
// ResetSharedPrintInfo(), which destroys that value.
TSharedPrintInfo& SharedPrintInfo()
{
    std::optional<TSharedPrintInfo>& info = shared();
    if (!info)
        info = defaultInfo();
    return *info;
}

void SetSharedPrintInfo(const TSharedPrintInfo& info)
{
    // Setting a value before anyone has asked for one means the default is not made at all.
    shared() = info;
}

void ResetSharedPrintInfo()
{
    shared().reset();
}

QRectF ImageablePageBounds(const TSharedPrintInfo& info)
{
    QPrinter printer(QPrinter::HighResolution);
    configure(printer, info);
    const QPageLayout layout = printer.pageLayout();
    const QRectF paper = layout.fullRect(QPageLayout::Point);
    // A PDF page has no unprintable edge, so the whole paper counts. For a printer, the driver's
    // minimum margins are cut off and the origin stays at the paper's corner, not at the printable
    // area's.
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return QRectF(QPointF(0, 0), paper.size());
    const QMarginsF edges = layout.minimumMargins();
    return QRectF(QPointF(0, 0), paper.size()).marginsRemoved(edges);
}

bool RunPageLayout(TSharedPrintInfo& info)
{
    QPrinter printer(QPrinter::HighResolution);
    // The panel opens on the info's present choices, and a cancel leaves `info` as it was, since
    // the dialog works on this local printer.
    configure(printer, info);
    QPageSetupDialog dialog(&printer);
    if (!TStdPrintHandler::RunPrintDialog(TStdPrintHandler::DialogKind::pageSetup, dialog, printer))
        return false;
    // With PDF output there is no printer to record, so the name already in the info is kept.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        info.record.printerName = printer.printerName().toStdString();
    const QPageLayout layout = printer.pageLayout();
    const QSizeF points = layout.pageSize().size(QPageSize::Point);
    info.record.paperKey = layout.pageSize().key().toStdString();
    // Back to hundredths of a point: 612 points become 61200. The page size is the unrotated one,
    // so Letter in landscape is still stored as 61200 x 79200, with the turn held in orientation
    // alone. Resolution, copies and margins are not taken from the panel.
    info.record.paperWidth = SInt32(std::lround(points.width() * 100));
    info.record.paperHeight = SInt32(std::lround(points.height() * 100));
    info.record.orientation = layout.orientation() == QPageLayout::Landscape ? 1 : 0;
    return true;
}

QByteArray ArchivePrintInfo(const TSharedPrintInfo& info)
{
    // Nothing is checked while writing: an info with values out of range is archived as it is and
    // refused when read back. The kind of each entry matters, since the reader tells integers,
    // reals and booleans apart.
    ArchivedObject root = ArchivedObject::Dictionary(true);
    root.insert(kPrinterName, ArchivedObject::String(QString::fromStdString(info.record.printerName)));
    root.insert(kPaperKey, ArchivedObject::String(QString::fromStdString(info.record.paperKey)));
    root.insert(kPaperWidth, ArchivedObject::Integer(info.record.paperWidth));
    root.insert(kPaperHeight, ArchivedObject::Integer(info.record.paperHeight));
    root.insert(kOrientation, ArchivedObject::Integer(info.record.orientation));
    root.insert(kResolutionH, ArchivedObject::Integer(info.record.resolutionH));
    root.insert(kResolutionV, ArchivedObject::Integer(info.record.resolutionV));
    root.insert(kCopies, ArchivedObject::Integer(info.record.copies));
    root.insert(kLeftMargin, ArchivedObject::Real(info.leftMargin));
    root.insert(kTopMargin, ArchivedObject::Real(info.topMargin));
    root.insert(kRightMargin, ArchivedObject::Real(info.rightMargin));
    root.insert(kBottomMargin, ArchivedObject::Real(info.bottomMargin));
    root.insert(kHorizontallyCentered, ArchivedObject::Boolean(info.horizontallyCentered));
    root.insert(kVerticallyCentered, ArchivedObject::Boolean(info.verticallyCentered));
    root.insert(kHorizontalPagination, ArchivedObject::Integer(info.horizontalPagination));
    root.insert(kVerticalPagination, ArchivedObject::Integer(info.verticalPagination));
    return ArchivedDataWithRootObject(root);
}

bool UnarchivePrintInfo(const QByteArray& bytes, TSharedPrintInfo& info, QString* error)
{
    // The limits are handed to the decoder so that oversized or foreign data is turned away before
    // any value is looked at. An archive of this kind has 16 entries, so they leave ample room.
    KeyedArchiveLimits limits;
    limits.maxBytes = 64 * 1024;
    // The property list's own nesting: top, objects, dictionary, keys.
    limits.maxDepth = 4;
    limits.maxObjects = 256;
    limits.allowedClasses = { QStringLiteral("NSDictionary"), QStringLiteral("NSMutableDictionary"),
                              QStringLiteral("NSString"), QStringLiteral("NSNumber") };
    ArchivedObject root;
    QString why;
    if (!UnarchiveObjectWithData(bytes, limits, root, &why))
        return fail(error, why);
    if (!root.isDictionary())
        return fail(error, QStringLiteral("the archive's root is not a dictionary"));
    // One level: the dictionary holds strings and numbers only.
    for (const ArchivedObject& value : root.elements)
        if (value.kind != ArchivedObject::Kind::String && value.kind != ArchivedObject::Kind::Number)
            return fail(error, QStringLiteral("the archive nests deeper than its dictionary"));

    // Filled step by step and copied to the caller at the very end, so a failure halfway leaves
    // `info` untouched.
    TSharedPrintInfo read;
    std::int64_t width = 0, height = 0, orientation = 0, resolutionH = 0, resolutionV = 0, copies = 0;
    std::int64_t horizontal = 0, vertical = 0;
    // The chain stops at the first entry that does not fit. Integers go through 64-bit locals, so
    // a value such as 70000 copies is refused here instead of wrapping when cast to 16 bits.
    if (!readString(root, kPrinterName, read.record.printerName) || !readString(root, kPaperKey, read.record.paperKey)
        || !readInteger(root, kPaperWidth, 1, INT32_MAX, width) || !readInteger(root, kPaperHeight, 1, INT32_MAX, height)
        || !readInteger(root, kOrientation, 0, 1, orientation)
        || !readInteger(root, kResolutionH, 1, INT16_MAX, resolutionH)
        || !readInteger(root, kResolutionV, 1, INT16_MAX, resolutionV)
        || !readInteger(root, kCopies, 1, INT16_MAX, copies) || !readMargin(root, kLeftMargin, read.leftMargin)
        || !readMargin(root, kTopMargin, read.topMargin) || !readMargin(root, kRightMargin, read.rightMargin)
        || !readMargin(root, kBottomMargin, read.bottomMargin)
        || !readFlag(root, kHorizontallyCentered, read.horizontallyCentered)
        || !readFlag(root, kVerticallyCentered, read.verticallyCentered)
        || !readInteger(root, kHorizontalPagination, 0, 2, horizontal)
        || !readInteger(root, kVerticalPagination, 0, 2, vertical))
        return fail(error, QStringLiteral("the archive is not a whole print info"));
    read.record.paperWidth = SInt32(width);
    read.record.paperHeight = SInt32(height);
    read.record.orientation = SInt16(orientation);
    read.record.resolutionH = SInt16(resolutionH);
    read.record.resolutionV = SInt16(resolutionV);
    read.record.copies = SInt16(copies);
    read.horizontalPagination = SInt16(horizontal);
    read.verticalPagination = SInt16(vertical);
    // The record must be one the print-info record itself accepts.
    const std::vector<UInt8> recordBytes = read.record.ToBytes();
    // Only the verdict matters; the decoded copy is dropped. The round trip lets TPrintInfo's own
    // rules decide, so they are not repeated here.
    TPrintInfo checked;
    if (!TPrintInfo::FromBytes(recordBytes.data(), recordBytes.size(), checked))
        return fail(error, QStringLiteral("the archived print info has values out of range"));
    info = read;
    return true;
}

QRectF TImageView::FittedRect(const QRectF& area) const
{
    // Also keeps the divisions below from having a zero width or height.
    if (fImage.isNull() || area.isEmpty())
        return QRectF();
    // The smaller ratio wins, so the whole image fits. A 200 x 100 image in a 400 x 400 area at
    // 0,0 has ratios 2 and 4; it is drawn 400 x 200, with 100 left free above and below.
    const double scale = std::min(area.width() / fImage.width(), area.height() / fImage.height());
    const QSizeF size(fImage.width() * scale, fImage.height() * scale);
    return QRectF(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2,
                  size.width(), size.height());
}

bool RunPrintOperation(const TImageView& view, const TSharedPrintInfo& info, const QString& jobTitle)
{
    QPrinter printer(QPrinter::HighResolution);
    configure(printer, info);
    if (!printerAvailable(printer, info)) {
        NSLog("RunPrintOperation: the printer \"%s\" is not available", info.record.printerName.c_str());
        return false;
    }
    // Full-page mode puts the painter's origin at the paper's corner, so the margins do not shift
    // the drawing; they count through the box worked out below.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(info.leftMargin, info.topMargin, info.rightMargin, info.bottomMargin),
                           QPageLayout::Point);
    printer.setDocName(jobTitle);

    // The view's frame, centred inside the margins and the printable part of
    // the paper where asked.
    const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Point);
    // Everything here is in points from the paper's top left. Letter portrait with the default
    // margins gives left 72, top 90, 468 wide and 612 high, then cut to what the printer can
    // reach.
    QRectF box = QRectF(QPointF(0, 0), paper.size())
                     .marginsRemoved(QMarginsF(info.leftMargin, info.topMargin, info.rightMargin, info.bottomMargin))
                     .intersected(ImageablePageBounds(info));
    // A copy, so centring does not move the view's own frame. A frame 200 wide in that box goes to
    // 72 + (468 - 200) / 2 = 206; one wider than the box sticks out equally on both sides. If
    // margins leave no box, the frame stays where it is.
    QRectF frame = view.Frame();
    if (info.horizontallyCentered && !box.isEmpty())
        frame.moveLeft(box.left() + (box.width() - frame.width()) / 2);
    if (info.verticallyCentered && !box.isEmpty())
        frame.moveTop(box.top() + (box.height() - frame.height()) / 2);

    QPainter painter;
    if (!painter.begin(&printer)) {
        NSLog("RunPrintOperation: the print job could not be started");
        return false;
    }
    // Device dots from the paper's top left.
    const double dots = printer.resolution() / 72.0;
    // Moves from the paper's corner to the painter's origin. The scale uses the resolution the
    // printer reports, as it may have settled on another than requested: at 600 dpi, 72 points are
    // 600 dots.
    const QRectF paperDots = printer.paperRect(QPrinter::DevicePixel);
    const QRectF pageDots = printer.pageRect(QPrinter::DevicePixel);
    const QPointF origin = paperDots.topLeft() - pageDots.topLeft();
    const QRectF area(origin.x() + frame.left() * dots, origin.y() + frame.top() * dots, frame.width() * dots,
                      frame.height() * dots);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(view.FittedRect(area), view.Image());
    const bool ended = painter.end();
    if (!ended)
        NSLog("RunPrintOperation: the print job could not be finished");
    // Success means the job was closed properly, so a failure at the very end is reported too.
    return ended;
}
