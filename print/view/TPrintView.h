#pragma once
// TPrintView: the page of one print. It holds the layout objects of a
// canvas's template (read with ReadObjects, drawn in list order) and hands
// out the sitting's images to the template's image places (image objects
// and nodes) by the template's mode: 1 the current image, 2 the marked
// images, 3 all images. Its counters carry that hand-out from one page of a
// print to the next. Print handlers make one from view resource 3000; the
// drop view of the preview window derives from it.
//
// The page size in points is the view's size (width horizontal, height
// vertical); fWidthInches and fHeightInches are the page in inches.
//
// The object list is shared by a view and its clones and freed (with its
// objects) by the last of them.

#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "framework/View.h"
#include "graphics/QDTypes.h"

#include <memory>

// Told when a chroma-key page without its picture is printed: nothing is.
inline constexpr char kKeyedPageWithoutPictureMessage[]
    = "Nothing was printed: the chroma-key page shows no picture. Click a thumbnail to put its picture on the "
      "page, then print again.";

class CList_AC;
class FreshDropPage;
class TImageFileObject;
class CStream_AC;
class TFile;
class TJobFile;
struct tNewCanvasSizesVersion14;
struct tPrintSettings;
struct tPrintInfoStruct;
class TLayoutObject;
struct templateInfo;

inline constexpr short kPrintViewResourceID = 3000;

// Results of ReadObjects.
inline constexpr short kPrintViewTemplateRead = 0;
inline constexpr short kPrintViewNotLayoutFile = 101;

class TPrintView : public TView, public MStreamable_AC {
public:
    // A view of zero location and size, without objects until DoPostCreate.
    TPrintView();
    // Every field; the copy shares the original's object list.
    TPrintView(const TPrintView& other);
    // Frees the object list and its objects when no clone holds them any more.
    ~TPrintView() override;

    TPrintView* Clone() const override;
    // The framework's step, then a new empty object list and the initial
    // counters (fNextMarked, fNextCKMarked, fPageNumber, fJobCounter 1;
    // fImagesUsed, fCKImagesUsed 0).
    void DoPostCreate(TDocument* itsDocument) override;

    // ---- Reading a template ----------------------------------------------------
    // Reads a template file into the view: the page size, the page in inches
    // and the objects, appended after those the view has. While a print runs
    // from the preview window's chroma-key page, the template's landscape or
    // portrait version is read when it exists and suits the page's shape
    // (not for a drop view, which reads the template it is given). 0 when read; 101
    // when it is no current layout file, cannot be read or ends early, the
    // view's objects then as they were (none for a new view). With
    // gWarn4InvalidObject set a refused file shows "Invalid Layout File;
    // probably from a old version!". The flag has no effect on reading.
    short ReadObjects(FSSpec templateFile, bool flag);
    // The same from a stream (which stays open).
    short ReadObjects(CStream_AC* stream);
    // The reading steps: 101 not a current layout file, 102 read. An early
    // end of file raises eofErr; ReadObjects turns it into 101.
    short CheckIfNewFile(CStream_AC* stream);
    short DoNewReadFile(CStream_AC* stream);
    void DoNewReadObjects(CStream_AC* stream, short count);

    // ---- Objects ---------------------------------------------------------------
    // Appends; the view owns the object.
    void AddObject(TLayoutObject* object);
    // Takes the first `count` objects out of the list and frees them (all of
    // them for a count beyond the list).
    void FreeFirstObjects(long count);
    // The objects in drawing order (file order); never null after DoPostCreate.
    CList_AC* GetObjectList() const { return fObjectList.get(); }
    // The first attribute object ('attr'), or null.
    TLayoutObject* AttributeObjectExists() const;

    // ---- Image hand-out ---------------------------------------------------------
    // The image number for the next image place, advancing the counters; 0
    // or -1 when there is none (callers treat any value below 1 as none).
    short GetNextImageFile();
    // The same with the one-up counters; 0 outside modes 2 and 3.
    short GetNextCKImageFile();
    // The page's first image number, advancing nothing. While the preview
    // window shows a chroma-key page (modes 5 and 6): the image of the
    // page's first image node, -1 without one.
    virtual short GetFirstImageFile();

    // ---- Counts -------------------------------------------------------------------
    // Image objects and nodes.
    short CountImageObjects() const;
    // Some node asks for a marked image of its page by number.
    bool IsSpecialMarkedLayout() const;
    // Nodes, in list order, whose marked-image number differs from the node's before.
    short SpecialCountImageObjects() const;
    // Distinct non-zero marked-image numbers of the nodes.
    short GetNumberOfDifferentMarkedImageNumberNodes() const;
    // Pages of the print (job files): images over places, rounded up.
    short GetTotalNumberOfPagesNew() const;
    // Pages of the print (page renderers): images over places plus one in
    // modes 2 and 3, else 1.
    short GetTotalNumberOfPages() const;

    // ---- Page rendering (PrintViewRendering.cpp) -----------------------------------
    // The page filled with image `imageNumber` on, at `resolution`: a new
    // 32-bit offscreen of round(resolution x inches) pixels each way (the
    // caller owns it); null when it could not be made, the operator
    // cancelled or an object did not draw.
    GWorldPtr Draw4Printing(short resolution, short imageNumber, templateInfo* info, GWorldPtr background,
                            CRect_AC backgroundRect, bool useBackground);
    GWorldPtr SimpleDraw4Printing(short resolution, short imageNumber);
    // 72 dpi pictures of the template.
    GWorldPtr Draw4Preview();
    GWorldPtr DrawViewForThumbNail(FSSpec templateFile);
    // The one-up page of a chroma-key template shown in the preview
    // window's drop view (modes 5 and 6) when its attribute object saves
    // the template as it is: the drop view's page (template mode 1), else
    // the page with the next one-up image, from the template's version of
    // that image's orientation when the preferences ask for it. Null when
    // there is none; `taken` (when given) tells whether the page was the
    // drop view's, so that a null then is a page that could not be made.
    GWorldPtr CreateNewOneUpView(bool* taken = nullptr);
    // With the orientation-template switch on: a fresh page of the preview
    // window's template in the version that suits `image`, when the window
    // shows the other one and this one exists; else null.
    std::unique_ptr<FreshDropPage> SwapViewsIfNecessary(TImageFileObject* image, short imageNumber);

    // ---- Background print jobs (print/jobs/) --------------------------------------------
    // Writes H1-H36 of a job for the canvas (the page size fields set); makes
    // the page's first image current and remembers it in fFirstImage. false
    // (logged) when a block of the header cannot be written yet.
    bool WriteHeader(CStream_AC* stream, tNewCanvasSizesVersion14* canvas, tPrintSettings* settings, TFile* jobFile);
    // Writes one page as a job file into the spooler's print-jobs folder and
    // hands it over (or, after an image copy failed, into the unknown-jobs
    // folder). true when the job was handed over or, on a pass-printing
    // canvas, rightly left out; false (the operator told) otherwise.
    bool FillInImageFSSpec4BGPrinting(short imageNumber, tNewCanvasSizesVersion14* canvas, tPrintSettings* settings,
                                      bool backdate, TView* dropView);
    // A page of the multiple chroma-key print mode: the page of a fresh drop
    // view holding `templateFile`, every image place of it and of the view
    // taking image `imageNumber`; no image is copied. Always dated back.
    bool FillInImageFSSpec4BGPrintingNew(short imageNumber, tNewCanvasSizesVersion14* canvas, tPrintSettings* settings,
                                         FSSpec templateFile);
    // The same for the special one-up print of a downloaded image.
    bool FillInImageFSSpec4SpecialOneUpModePrint(short imageNumber, tNewCanvasSizesVersion14* canvas,
                                                 tPrintSettings* settings, bool backdate, TView* view, bool);
    // Names the complete, closed job and hands it over (the thumbnail and
    // dates first); false when no name was free.
    bool SaveJobFile(TJobFile* jobFile, bool backdate, short imageNumber, CStr255_AC canvasName);
    // Adds the first image's thumbnail to the job as its Finder preview.
    void CreateThumbnailForJobFile(TJobFile* jobFile);

    // ---- XML page description (print/view/XmlPageExport.cpp) ----------------------------
    // Describes the page filled from image `imageNumber` on as XML for the
    // processor application (the page size, then a layer per image, graphic
    // and text object), then the printer's companion files: for the system
    // printer its archived page setup ("chooserDriver.data" in the documents
    // folder), and "printInfo.plist". Starts the image test application and
    // stops the progress indicator. The view argument is not used.
    void WriteXMLFile(short imageNumber, tNewCanvasSizesVersion14* canvas, TView* view);
    // The printer information of the current printer and `canvas`.
    void GetMyPrintCenterVariables(tNewCanvasSizesVersion14* canvas, tPrintInfoStruct* info);
    // Writes it whole as "printInfo.plist" of the documents folder; false
    // (logged) when it could not be written.
    bool WritePrintCenterDictonaryFile(tNewCanvasSizesVersion14* canvas);

    // ---- Fields ---------------------------------------------------------------------
    std::shared_ptr<CList_AC> fObjectList;
    templateInfo* fTemplateInfo { nullptr }; // not owned
    float fWidthInches { 0 };
    float fHeightInches { 0 };
    short fNextImage { 0 };
    short fImagesUsed { 0 };
    short fPageNumber { 0 };
    short fNextCKImage { 0 };
    short fCKImagesUsed { 0 };
    short fNextCKMarked { 0 };
    bool fSwapOnRead { false };
    short fNextMarked { 0 };
    short fJobCounter { 0 };
    short fFirstImage { 0 };
};
