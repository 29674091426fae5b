#pragma once
// The image print route: a print info that the whole process shares (the
// page setup of that route: printer, paper, orientation, resolution,
// margins, centring, pagination), the page-layout panel run on it, its keyed
// archive, and a print operation that prints an image view, fitted into its
// frame, on the shared info's printer without the job dialog.
//
// The archive is a keyed archive (system/KeyedArchive.h) of one
// NSMutableDictionary; its keys are listed in platform/README.md. The
// decoder refuses anything else (other classes, nesting, missing or wrong
// values, a record that TPrintInfo would not accept).
//
// Tests answer the page-layout panel through TStdPrintHandler's dialog
// responder (kind pageSetup). Main thread only.

#include "framework/PrintInfo.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

struct TSharedPrintInfo {
    enum Pagination : SInt16 { automaticPagination = 0, fitPagination = 1, clipPagination = 2 };

    TPrintInfo record;
    // Points, inside the paper.
    double leftMargin { 72 };
    double topMargin { 90 };
    double rightMargin { 72 };
    double bottomMargin { 90 };
    bool horizontallyCentered { true };
    bool verticallyCentered { true };
    SInt16 horizontalPagination { clipPagination };
    SInt16 verticalPagination { automaticPagination };

    bool operator==(const TSharedPrintInfo&) const = default;
};

// The process's shared print info; made from the system's default printer
// and its default paper when first asked.
TSharedPrintInfo& SharedPrintInfo();
void SetSharedPrintInfo(const TSharedPrintInfo& info);
// Forgets the shared print info: the next SharedPrintInfo() makes the
// default again (tests).
void ResetSharedPrintInfo();

// The part of the paper the printer can print on, in points from the
// paper's top left, for the info's printer, paper and orientation (the whole
// paper without a printer).
QRectF ImageablePageBounds(const TSharedPrintInfo& info);

// The page-layout panel on `info`: accepted, the printer, paper and
// orientation chosen go into `info`. True for an accept.
bool RunPageLayout(TSharedPrintInfo& info);

// The keyed archive of `info`.
QByteArray ArchivePrintInfo(const TSharedPrintInfo& info);
// The info of an archive written by ArchivePrintInfo. False (and `info`
// untouched, a reason in `error`) for anything else.
bool UnarchivePrintInfo(const QByteArray& bytes, TSharedPrintInfo& info, QString* error = nullptr);

// An image shown in a frame (points): drawn scaled to fit the frame,
// proportions kept, centred in it.
class TImageView {
public:
    explicit TImageView(QImage image)
        : fImage(std::move(image))
    {
    }
    const QImage& Image() const { return fImage; }
    const QRectF& Frame() const { return fFrame; }
    void SetFrame(const QRectF& frame) { fFrame = frame; }
    // Where the image goes inside `area` (the frame mapped to a device).
    QRectF FittedRect(const QRectF& area) const;

private:
    QImage fImage;
    QRectF fFrame;
};

// Prints the view on `info`'s printer without the job dialog: one page of
// the info's paper, orientation and resolution, the view at its frame
// (centred inside the printable part of the paper where the info says so).
// False (logged) when the printer is not available or the job could not be
// made.
bool RunPrintOperation(const TImageView& view, const TSharedPrintInfo& info,
                       const QString& jobTitle = QStringLiteral("Untitled"));
