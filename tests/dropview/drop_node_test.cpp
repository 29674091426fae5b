// The image node: loading through the input handler, the display pipeline
// (crop or fit, zoom, shift, junk mask), the page snapshots, the first drop
// on a drag-and-drop canvas, the image list's changes, and the key record
// restored from and stored into the image file.

#include "DropNodeFixture.h"

using namespace droptest;

namespace {


// ---- Placement ---------------------------------------------------------------------------------------

TEST_F(DropNodeTest, PlacementFollowsResizeModeZoomAndShift)
{
    TImageFileObject* image = NewImage("quadrants.jpg");
    // Two modes, three zoom settings and two shifts make twelve cases, each on a node of its own.
    // The expected rectangles are worked out with the same helper functions, so the order in which
    // they are applied is what is checked.
    const CRect_AC source(0, 0, 1600, 1067);
    const CRect_AC extent(0, 0, 600, 400);
    for (short mode : { 1, 2 })
        for (short steps : { -2, 0, 2 })
            for (CPoint_AC shift : { CPoint_AC(0, 0), CPoint_AC(-7, 5) }) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " steps " << steps << " shift v " << shift.v
                                                << " h " << shift.h);
                TDropPreviewImage* node = NewNode(CRect_AC(10, 10, 610, 410), mode);
                node->LoadImage(image, false);
                ASSERT_NE(node->GetViewOffscreen(), nullptr);
                node->fZoomSteps = steps;
                node->fOffset = shift;
                node->Prepare4Drawing(false);

                // In mode 1 the source is cropped and the whole extent is filled; in mode 2 the
                // whole source is kept and the destination shrinks to its proportions.
                CRect_AC r = mode == 1 ? CropAndResize(source, extent, getMyPreviewPrefs()->cropWhere) : source;
                CRect_AC d = mode == 1 ? extent : CalculateMaximumRect(extent, source, true);
                // One zoom step stands for three pixels, so 2 steps pass 6 and -2 steps pass -6.
                // InsetRects changes r and d in place, and the shift below starts from the zoomed
                // rectangles.
                if (steps != 0)
                    InsetRects(r, d, source, extent, short(steps * 3), node->GetCropWhere());
                // The source rectangle moves against the shift: h -7 and v 5 move it 7 to the
                // right and 5 up. The copy is taken here because OffsetRects may change r
                // afterwards.
                CRect_AC moved = r;
                moved.Offset(short(-shift.h), short(-shift.v));
                EXPECT_EQ(node->fNewTestBnds, moved);
                if (shift.h != 0 || shift.v != 0) {
                    OffsetRects(r, d, source, extent, shift);
                } else {
                    EXPECT_EQ(node->fNewTestBnds, node->fCKSrcRect) << "no shift: the source itself";
                }
                EXPECT_EQ(node->fCKSrcRect, r);
                EXPECT_EQ(node->fCKDstRect, d);

                // The centre of the node shows the source's pixel at the centre of
                // the rectangle (away from the quadrant borders).
                const int cx = (r.left + r.right) / 2;
                const int cy = (r.top + r.bottom) / 2;
                // Near a border the resampling can mix two colours. A rectangle over the whole
                // source has its centre at 1600 / 2 = 800 and 1067 / 2 = 533, right on both
                // borders, so such a case is left out.
                if (std::abs(cx - 800) > 4 && std::abs(cy - 533) > 4 && mode == 1) {
                    GWorldPtr quadrants = Quadrants(1600, 1067);
                    EXPECT_TRUE(Near(PixelRgb(node->GetViewOffscreen(), 300, 200), PixelRgb(quadrants, cx, cy)));
                    DisposeGWorld(quadrants);
                }
                // The node leaves the page before it is deleted, so the page holds no dangling
                // pointer and the next case starts without it.
                fPage->RemoveSubView(node);
                delete node;
            }
}

// Two steps of three pixels give the six. The node is square and the picture wider than high, so
// the crop has room at its sides but none above or below.
TEST_F(DropNodeTest, ZoomingOutTwoStepsOutsetsTheCropBySixPixels)
{
    TImageFileObject* image = NewImage("quadrants.jpg");
    TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 400, 400), 1);
    node->LoadImage(image, false);
    const CRect_AC placed = node->fCKSrcRect;
    // Writing the field moves nothing by itself; the rectangles follow when Prepare4Drawing runs
    // again.
    node->fZoomSteps = -2;
    node->Prepare4Drawing(false);
    // (The crop already spans the picture's height: only its sides move.)
    EXPECT_EQ(node->fCKSrcRect.left, placed.left - 6);
    EXPECT_EQ(node->fCKSrcRect.right, placed.right + 6);
    EXPECT_EQ(node->fNewTestBnds, node->fCKSrcRect);
}

TEST_F(DropNodeTest, AFitNodeIsWhiteOutsideItsPictureAndCropsFillTheFrame)
{
    TImageFileObject* image = NewImage("quadrants.jpg");
    TDropPreviewImage* fit = NewNode(CRect_AC(0, 0, 400, 400), 2);
    fit->LoadImage(image, false);
    GWorldPtr view = fit->GetViewOffscreen();
    ASSERT_NE(view, nullptr);
    // 1600 x 1067 fitted to a width of 400 is 400 * 1067 / 1600, about 267 high, which leaves
    // white bands above and below. The bottom edge is exclusive, so bottom + 1 is the second row
    // past the picture.
    const CRect_AC picture = fit->fResizeDstRect;
    EXPECT_EQ(picture.Width(), 400);
    EXPECT_LT(picture.Height(), 400);
    EXPECT_EQ(PixelRgb(view, 200, picture.top - 2), kWhite);
    EXPECT_EQ(PixelRgb(view, 200, picture.bottom + 1), kWhite);
    EXPECT_TRUE(Near(PixelRgb(view, 100, picture.top + 5), kRed));
    EXPECT_TRUE(Near(PixelRgb(view, 300, picture.bottom - 5), kYellow));

    // Without a junk mask the picture is the high-quality resample of the
    // crop, pixel for pixel.
    TDropPreviewImage* crop = NewNode(CRect_AC(0, 0, 600, 400), 1);
    crop->LoadImage(image, false);
    GWorldPtr quadrants = Quadrants(1600, 1067);
    Rect bounds { 0, 0, 400, 600 };
    GWorldPtr reference = myNewGWorld(&bounds);
    // The reference is drawn with the node's own rectangles, so a wrong placement would not show
    // here. The comparison is exact, without Near, and so depends on both going through the same
    // resampling.
    myNewCopyGWorldToGWorld(quadrants, reference, crop->fCKSrcRect, crop->fCKDstRect);
    EXPECT_EQ(PixelRgb(crop->GetViewOffscreen(), 17, 311), PixelRgb(reference, 17, 311));
    EXPECT_EQ(PixelRgb(crop->GetViewOffscreen(), 299, 199), PixelRgb(reference, 299, 199));
    DisposeGWorld(reference);
    DisposeGWorld(quadrants);
}

// ---- Loading -------------------------------------------------------------------------------------------

TEST_F(DropNodeTest, TheKeyScalingIsAWholeNumberAndAZeroWidthNodeKeysAtOne)
{
    TImageFileObject* image = NewImage("wide.jpg");
    // The expected factor comes from the widths: 3000 / 400 is 7.5, of which 7 is kept, while the
    // heights would give 2000 / 300, or 6. The frame of width 0 leaves nothing to divide by and
    // gets 1.
    image->SetFileSize(CPoint_AC(3000, 2000));
    const struct {
        CRect_AC frame;
        float factor;
    } cases[] = { { CRect_AC(0, 0, 400, 300), 7.0f }, { CRect_AC(0, 0, 0, 300), 1.0f } };
    for (const auto& c : cases) {
        TDropPreviewImage* node = NewNode(c.frame);
        node->LoadImage(image, false);
        ASSERT_NE(node->GetChromaKeyMgr(), nullptr);
        EXPECT_EQ(node->GetChromaKeyMgr()->GetScalingFactor(), c.factor) << c.frame.Width();
        EXPECT_EQ(node->GetImage(), image);
    }
}

TEST_F(DropNodeTest, GreyMirrorAndSepiaLooksAndNoColourValuesAfterLoading)
{
    TImageFileObject* image = NewImage("quadrants.jpg");
    GWorldPtr sepiaRed = Quadrants(4, 4);
    // The expected sepia tone is made by the conversion itself on a small copy of the quadrants,
    // whose pixel (0, 0) is red, so it follows the current sepia preferences.
    ConvertOffscreenToSepiaNew(sepiaRed, getMySepiatonePrefs()->colorAdjustInfo, sepiaRed, kSepiaMode);
    const struct {
        bool color, mirror;
        short conversion;
        // Mirroring brings the top right quadrant to the left, which is why the second row expects
        // green where the plain one has red.
        Rgb topLeft;
    } cases[] = {
        { true, false, 0, kRed },
        { true, true, 0, kGreen },
        { true, false, kSepiaMode, PixelRgb(sepiaRed, 0, 0) },
    };
    for (const auto& c : cases) {
        TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 160, 107));
        node->SetDropImageSpecs(c.color, c.mirror, 0, c.conversion);
        // The values are set before the load so that there is something for it to reset;
        // afterwards they have to read as the default ones.
        node->RedrawImageWithNewColorSettings(myImageColorAdjustInfo { 3, 3, 3, 3, 3, 3 }, false);
        node->LoadImage(image, false);
        EXPECT_TRUE(Near(PixelRgb(node->GetViewOffscreen(), 10, 10), c.topLeft))
            << c.mirror << " " << c.conversion << ": " << PixelRgb(node->GetViewOffscreen(), 10, 10);
        // Filled with ones beforehand, so that a call which leaves a field unwritten cannot pass
        // for one that returns the defaults.
        myImageColorAdjustInfo values { 1, 1, 1, 1, 1, 1 };
        node->GetColorAdjustValues(&values);
        EXPECT_EQ(values, myImageColorAdjustInfo {});
    }
    TDropPreviewImage* grey = NewNode(CRect_AC(0, 0, 160, 107));
    grey->SetDropImageSpecs(false, false, 0, 0);
    grey->LoadImage(image, false);
    // Grey is recognised by its three equal channels, whatever brightness the conversion gives to
    // red.
    const Rgb pixel = PixelRgb(grey->GetViewOffscreen(), 10, 10);
    EXPECT_TRUE(pixel.r == pixel.g && pixel.g == pixel.b) << pixel;
    DisposeGWorld(sepiaRed);
}

TEST_F(DropNodeTest, TheSizeCodeChoosesThumbnailOrPreview)
{
    TImageFileObject* image = NewImage("quadrants.jpg");
    image->GetOrientation(); // reads its thumbnail
    // The reads string records what the handler was asked for: "t" a thumbnail, "p" a preview,
    // empty nothing at all. With size code 2 and thumbnail size 1, input 1 still reads the preview
    // while 2, 7 and 10 read the thumbnail; size code 1 reads the preview even with thumbnail size
    // 3.
    const struct {
        short sizeCode, thumbnailSize, input;
        const char* reads;
        short width;
    } cases[] = {
        { 2, 3, 1, "", 1600 },  // the current image's thumbnail, duplicated
        { 2, 1, 2, "t", 1600 }, { 2, 1, 7, "t", 1600 }, { 2, 1, 10, "t", 1600 },
        { 2, 1, 1, "p", 1600 }, { 1, 3, 2, "p", 1600 },
    };
    for (const auto& c : cases) {
        getMyPreviewPrefs()->thumbnailSize = c.thumbnailSize;
        getMyInputPrefs()->input = c.input;
        // The record is emptied for each case, since it would otherwise still hold the letters of
        // the cases before.
        fHandler.reads.clear();
        TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 60, 40));
        node->SetImageSize(c.sizeCode);
        node->LoadImage(image, false);
        EXPECT_EQ(fHandler.reads, c.reads) << c.sizeCode << " " << c.thumbnailSize << " " << c.input;
        ASSERT_NE(node->GetPreviewOffscreen(), nullptr);
        // The node must hold a world of its own. Sharing the image's would leave two holders of
        // one world, and disposing it through one would break the other.
        EXPECT_NE(node->GetPreviewOffscreen(), image->GetOffscreen());
        EXPECT_EQ(BoundsOf(node->GetPreviewOffscreen()).Width(), c.width);
    }
}

TEST_F(DropNodeTest, AnUnreadableImageKeepsThePictureAndTrashingItLaterIsSafe)
{
    TImageFileObject* first = NewImage("first.jpg");
    TImageFileObject* broken = NewImage("broken.jpg");
    // The image's rotation is added to the node's start value: 90 + 90 gives the 180 expected from
    // the node and from the handler below.
    broken->SetRotation(90);
    TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 300, 200));
    node->SetRotationStartValue(90);
    node->LoadImage(first, false);
    GWorldPtr view = node->GetViewOffscreen();
    ASSERT_NE(view, nullptr);
    const Rgb before = PixelRgb(view, 150, 100);

    // From here on reads fail. The node still takes the new image and its rotation and gives up
    // the preview, but the view stays the same world with the same pixels.
    fHandler.fails = true;
    node->LoadImage(broken, false);
    EXPECT_EQ(node->GetImage(), broken);
    EXPECT_EQ(node->GetRotation(), 180);
    EXPECT_EQ(fHandler.lastRotation, 180);
    EXPECT_EQ(node->GetPreviewOffscreen(), nullptr);
    EXPECT_EQ(node->GetViewOffscreen(), view);
    EXPECT_EQ(PixelRgb(view, 150, 100), before);

    // The list takes the image out: the node lets go of it before it is freed.
    TImageFileList* list = fHandler.GetFileList();
    // The order matters: the announcement lets the node drop its pointer, then the list gives up
    // its entry, and the object is freed last.
    list->Changed(kImageAboutToBeRemoved, broken);
    list->AtDelete(list->IndexOfImage(broken));
    delete broken;
    EXPECT_EQ(node->GetImage(), nullptr);
    // Drawing the page and the node after the delete would touch freed memory if either still held
    // the image.
    fPage->Draw(fPage->GetExtent());
    node->Draw(node->GetExtent());
}

// ---- Junk mask -----------------------------------------------------------------------------------------

TEST_F(DropNodeTest, AJunkMaskBecomesTheAlphaExceptWhileDragging)
{
    TImageFileObject* image = NewImage("masked.jpg");
    // A shape is a pair of its kind and its rectangle as text, origin first and then size, in
    // pixels of the 1600 x 1067 picture. It is written to the file before any node loads the
    // image, because the load reads it.
    ArchivedObject entry = ArchivedObject::Array(true);
    entry.append(ArchivedObject::String("rectangle"));
    entry.append(ArchivedObject::String("{{0, 0}, {800, 1067}}")); // the left half
    ArchivedObject shapes = ArchivedObject::Array(true);
    shapes.append(entry);
    ASSERT_EQ(writeMaskShapeList(image->GetFile()->GetFileSpec(), kJunkMaskResourceID, shapes, "Junk mask"), noErr);

    for (bool dragging : { false, true }) {
        TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 160, 107), 2);
        node->fDragging = dragging;
        node->LoadImage(image, false);
        GWorldPtr view = node->GetViewOffscreen();
        ASSERT_NE(view, nullptr);
        // At 160 pixels wide the mask's edge falls at 800 / 1600 * 160 = 80, so x 20 lies inside
        // the mask and x 140 outside.
        const UInt32 left = imagingtest::Pixel(view, 20, 50) >> 24;
        const UInt32 right = imagingtest::Pixel(view, 140, 50) >> 24;
        EXPECT_EQ(left, 255u) << dragging;
        EXPECT_EQ(right, dragging ? 255u : 0u) << dragging;
        EXPECT_TRUE(Near(PixelRgb(view, 140, 50), kGreen)) << "colours are kept";
        // The flag is expected in both rounds: dragging leaves the alpha opaque but does not make
        // the node forget that the file has a mask.
        EXPECT_EQ(node->GetChromaKeyMgr()->GetDoExternalMask(), 1);
    }
}

// ---- Snapshots -------------------------------------------------------------------------------------------

TEST_F(DropNodeTest, SnapshotsTakeTheViewsBeneathOrAboveTheNode)
{
    TImageFileObject* image = NewImage("quadrants.jpg");
    // Node 1 covers the left of node 2, the overlay its middle, node 3 its right.
    TDropPreviewImage* node1 = NewNode(CRect_AC(0, 0, 100, 100));
    auto* overlay = dynamic_cast<TOverlayView*>(CreateDropSubView(fPage, kDropOverlayViewResource));
    ASSERT_NE(overlay, nullptr);
    overlay->SetFrame(CLongRect_AC(100, 0, 200, 100), false);
    GWorldPtr blue = Quadrants(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            imagingtest::SetPixel(blue, x, y, Argb(kBlue));
    overlay->SetOffscreen(blue, kOverlayStretchMode);
    TDropPreviewImage* node2 = NewNode(CRect_AC(50, 0, 250, 100));
    TDropPreviewImage* node3 = NewNode(CRect_AC(200, 0, 300, 100));
    node1->LoadImage(image, false);
    node3->LoadImage(image, false);

    node2->NewPrepareOverlayOffscreen();
    GWorldPtr beneath = node2->GetGraphicsOffscreen();
    ASSERT_NE(beneath, nullptr);
    // Snapshot pixels counted from the node's left at page x 50.
    EXPECT_EQ(BoundsOf(beneath), CRect_AC(50, 0, 250, 100));
    // Adding 50 gives the page position. Pixel 20 is page x 70, inside node 1; pixel 100 is page x
    // 150, inside the overlay; pixel 180 is page x 230, which is pixel 30 of node 3.
    EXPECT_TRUE(Near(PixelRgb(beneath, 20, 10), PixelRgb(node1->GetViewOffscreen(), 70, 10))) << "node 1";
    EXPECT_EQ(PixelRgb(beneath, 100, 50), kBlue) << "the overlay";
    EXPECT_EQ(PixelRgb(beneath, 180, 10), kWhite) << "not node 3";

    // The first snapshot is dropped so that the next call has to take a new one, this time of the
    // views above the node.
    node2->SetOverlayOffscreen(nullptr);
    node2->PrepareOverlayOffscreen(true);
    GWorldPtr above = node2->GetGraphicsOffscreen();
    ASSERT_NE(above, nullptr);
    // What lies beneath must be absent now: node 1 and the overlay leave white where the first
    // snapshot had their pixels.
    EXPECT_EQ(PixelRgb(above, 20, 10), kWhite);
    EXPECT_EQ(PixelRgb(above, 100, 50), kWhite);
    EXPECT_TRUE(Near(PixelRgb(above, 180, 10), PixelRgb(node3->GetViewOffscreen(), 30, 10))) << "node 3";

    EXPECT_TRUE(node2->CheckForIntersection());
    EXPECT_TRUE(node2->MoreThanOneImageObject());
}

// ---- First drop ------------------------------------------------------------------------------------------

TEST_F(DropNodeTest, TheFirstDropFillsTheOtherNodesOnce)
{
    tNewCanvasSizesVersion14 canvas {};
    // The once-only fill depends on this canvas setting together with the page in mode 3, so both
    // are in place before the nodes are made.
    canvas.templateInfo.templateMode1 = 1;
    SetCurrentCanvas(&canvas);
    InMode(3);
    TImageFileObject* image = NewImage("quadrants.jpg");
    TImageFileObject* other = NewImage("other.jpg");
    TDropPreviewImage* target = NewNode(CRect_AC(0, 0, 150, 100));
    TDropPreviewImage* alike = NewNode(CRect_AC(200, 0, 350, 100));
    TDropPreviewImage* grey = NewNode(CRect_AC(0, 200, 150, 300));
    grey->SetDropImageSpecs(false, false, 0, 0);
    TDropPreviewImage* turned = NewNode(CRect_AC(200, 200, 300, 350));
    turned->SetRotationStartValue(90);
    // The target is moved and zoomed before the drop, so that the values found in the other node
    // can only have come from it.
    target->fOffset = CPoint_AC(4, 3);
    target->fZoomSteps = 2;

    fHandler.reads.clear();
    target->PreviewImage(image, true);
    // Four nodes are filled with three reads: the node with the same settings gets a copy of the
    // target's picture, while the grey and the turned one need a picture read for their own
    // settings.
    EXPECT_EQ(fHandler.reads, "ppp") << "the target, the grey node and the turned node read";
    EXPECT_EQ(alike->GetImage(), image);
    ASSERT_NE(alike->GetPreviewOffscreen(), nullptr);
    EXPECT_NE(alike->GetPreviewOffscreen(), target->GetPreviewOffscreen());
    EXPECT_EQ(alike->fOffset, CPoint_AC(4, 3));
    EXPECT_EQ(alike->fZoomSteps, 2);
    EXPECT_EQ(grey->GetImage(), image);
    EXPECT_EQ(turned->GetImage(), image);
    EXPECT_EQ(turned->GetRotation(), 90);
    EXPECT_EQ(fPage->fFirstDragDone, 1);

    fHandler.reads.clear();
    // The page's flag is set by now, so this drop stays with its node: one read, and the target
    // keeps the earlier image.
    alike->PreviewImage(other, true);
    EXPECT_EQ(fHandler.reads, "p");
    EXPECT_EQ(target->GetImage(), image);
}

// ---- Changes of the image list ---------------------------------------------------------------------------------

TEST_F(DropNodeTest, ImageListChanges)
{
    WriteTemplate(fTemplates + "/One", { Image(1, 1, 2, 2) }, 4, 4);
    TDropView* page = NewPage();
    page->DrawViews(CRect_AC(0, 0, 288, 288), Named("One"), false);
    TDropPreviewImage* node = Node(page, 1);
    ASSERT_NE(node, nullptr);
    auto* file = new TStaticText;
    file->SetIdentifier(kFileNameFieldID);
    page->AddSubView(file);
    TImageFileObject* image = NewImage("IMG_0001.jpg");

    // The same message is sent twice, first to the hidden node and then to the visible one, so
    // visibility is the one thing that differs.
    node->Show(false, false);
    node->DoUpdate(kShowThisImage, nullptr, image, nullptr);
    EXPECT_EQ(node->GetImage(), nullptr) << "a hidden node";
    node->Show(true, false);
    node->DoUpdate(kShowThisImage, nullptr, image, nullptr);
    EXPECT_EQ(node->GetImage(), image) << "the one image object of the page";

    // New sepia settings matter to a node with a conversion and make it read its picture again;
    // with conversion 0 there must be no read.
    for (short conversion : { short(0), kOldTimePhotoMode }) {
        node->SetDropImageSpecs(true, false, 0, conversion);
        fHandler.reads.clear();
        node->DoUpdate(kSepiaSettingsApplied, nullptr, nullptr, nullptr);
        EXPECT_EQ(fHandler.reads, conversion ? "p" : "") << conversion;
    }

    // A placeholder that cannot be mistaken for a file name shows that the rename message itself
    // fills the field.
    file->SetText(CStr255_AC("---"), false);
    node->DoUpdate(kImageRenamedWithAffix, nullptr, image, nullptr);
    CStr255_AC shown;
    file->GetText(shown);
    EXPECT_EQ(shown.ToUtf8(), "IMG_0001.jpg");

    // New images go to the server when its backup slot is switched on.
    const std::string server = filetest::Scratch("Server");
    tBackupFilesStruct* record = getMyBackUpPrefs(7);
    const FSSpec folder = filetest::FolderSpec(server);
    record->destinationFolder.vRefNum = folder.vRefNum;
    record->destinationFolder.parID = folder.parID;
    // With the dialog and the subfolder both switched off, the copy goes straight to the path
    // checked below without waiting for an answer.
    record->showDstFolderDialog = 0;
    record->createSubFolderInMasterFolder = 0;
    const std::string copy = server + "/Images/IMG_0001.jpg";
    // The disabled slot is tried first: once the copy has been made it stays in the folder, and a
    // later check for its absence would fail.
    for (SInt32 enabled : { 0, 5507 }) {
        getMyStartSittingPrefs()->backupImagesPrefIDs[7] = enabled;
        node->DoUpdate(kNewFilesInPolledFolder, nullptr, image, nullptr);
        EXPECT_EQ(std::filesystem::exists(copy), enabled == 5507) << enabled;
    }
}

// ---- Restore and store -----------------------------------------------------------------------------------------

class KeyRecordTest : public DropNodeTest {
protected:
    // Reads the record back from the image's file. The record is returned even when nothing was
    // read, so a caller that needs to know passes found.
    tCKImageProperties Stored(TImageFileObject* image, bool* found = nullptr)
    {
        tCKImageProperties record;
        const bool read = loadCKPropertiesFromFile(image->GetFile(), &record);
        if (found)
            *found = read;
        return record;
    }
};

TEST_F(KeyRecordTest, TheOffsetIsStoredForTheUnturnedImage)
{
    InMode(5);
    const struct {
        float start;
        CPoint_AC stored; // h, v
    } cases[] = {
        { 90, CPoint_AC(10, -20) }, { 270, CPoint_AC(-10, 20) }, { -90, CPoint_AC(-10, 20) },
        { 0, CPoint_AC(20, 10) }, { 180, CPoint_AC(20, 10) },
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case has an image file of its own, because a record stored by an earlier case would
        // be restored during the load.
        TImageFileObject* image = NewImage("turn" + std::to_string(++n) + ".jpg");
        TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 60, 40));
        node->SetRotationStartValue(c.start);
        node->LoadImage(image, false);
        node->fOffset = CPoint_AC(20, 10);
        node->SaveCKPropertiesToFile();
        const tCKImageProperties record = Stored(image);
        EXPECT_EQ(CPoint_AC(record.imageProperties.offset), c.stored) << c.start;

        // A second node with the same start value must turn the stored offset the other way and
        // arrive at (20, 10) again.
        TDropPreviewImage* again = NewNode(CRect_AC(0, 0, 60, 40));
        again->SetRotationStartValue(c.start);
        again->LoadImage(image, false);
        EXPECT_EQ(again->fOffset, CPoint_AC(20, 10)) << c.start;
    }
}

TEST_F(KeyRecordTest, TheStoredRecordHoldsTheNodesFieldsAndNothingElse)
{
    InMode(5);
    getMyPreviewPrefs()->cropWhere = 2;
    TImageFileObject* image = NewImage("golden.jpg");
    image->SetRotation(180);
    TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 60, 40));
    node->LoadImage(image, false);
    node->fOffset = CPoint_AC(-3, 7);
    node->fZoomSteps = -4;
    // Each field gets a value that can be told from its neighbours, so that two swapped fields
    // show up in the byte comparison.
    node->fJunkMask[1] = { CRect_AC(1, 2, 3, 4), MakeOSType("oval") };
    node->fJunkMask[2] = { CRect_AC(5, 6, 7, 8), MakeOSType("rect") };
    node->SetDefocusValues(12, 1, 0.25f);
    node->SetDoOtherAngle(1, 33, 2, false);
    node->SetExclusionMask({ CRect_AC(9, 10, 11, 12), MakeOSType("oval") }, nullptr);
    node->SetZoomBoxFactor(5, false);
    node->SaveCKPropertiesToFile();
    bool found = false;
    tCKImageProperties record = Stored(image, &found);
    ASSERT_TRUE(found);

    // The whole record is expected to be zero except for what is put in below, so gaps and unused
    // fields are checked too and a stray byte fails.
    std::vector<unsigned char> expected(sizeof(tCKImageProperties), 0);
    // Copies the bytes of a value as they lie in memory, so the type passed decides how many are
    // written; the SInt16 casts keep a plain number from spilling over the next field.
    auto put = [&](size_t offset, const auto& value) { std::memcpy(expected.data() + offset, &value, sizeof(value)); };
    // A point lies in memory with v first: the offset h -3, v 7 gives 7 at byte 0 and -3 at byte
    // 2.
    put(0, SInt16(7));
    put(2, SInt16(-3));
    put(4, SInt16(-4));
    put(8, 180.0f);
    put(12, SInt16(1));   // cropping mode
    put(16, 1.0f);        // the crop ratios
    put(20, 1.0f);
    put(24, SInt16(2)); // the crop position
    put(38, SInt16(1067)); // the preview's height and width
    put(40, SInt16(1600));
    std::memcpy(expected.data() + 144, node->GetChromaKeyMgr()->GetParameters(), sizeof(fixcoef));
    // The text is stored with its length in front: 5 at byte 11008, then the five letters, with no
    // terminator needed as the rest is zero.
    expected[11008] = 5;
    std::memcpy(expected.data() + 11009, "Beach", 5);
    put(11072, CRect_AC(1, 2, 3, 4));
    put(11080, MakeOSType("oval"));
    put(11084, SInt16(12));
    put(11086, SInt16(1));
    put(11088, 0.25f);
    put(11092, CRect_AC(5, 6, 7, 8));
    put(11100, MakeOSType("rect"));
    put(11104, SInt16(33));
    put(11106, SInt16(2));
    put(11108, CRect_AC(9, 10, 11, 12));
    put(11116, MakeOSType("oval"));
    put(11320, SInt16(5));
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(bytes[i], expected[i]) << "byte " << i;

    // Nothing is stored on a mode-3 page.
    TImageFileObject* plain = NewImage("plain.jpg");
    // The same node is used again, so the page's mode is what decides that its settings are not
    // written.
    fWindow->fMode = 3;
    node->LoadImage(plain, false);
    node->SaveCKPropertiesToFile();
    Stored(plain, &found);
    EXPECT_FALSE(found);
}

TEST_F(KeyRecordTest, RestoringFixesKindsKeepsAnUnsetAngleAndModeThreeTakesOnlyTheMasks)
{
    InMode(5);
    TImageFileObject* image = NewImage("kinds.jpg");
    tCKImageProperties record;
    record.imageProperties.offset = CPoint_AC(6, 5);
    record.imageProperties.zoom = 3;
    record.coefficients.center_r = 77;
    // The kind "free" is not kept for a junk mask and comes back as "oval", while "rect" in the
    // second mask passes unchanged.
    record.keySettings.firstJunkMask = { CRect_AC(1, 1, 9, 9), MakeOSType("free") };
    record.keySettings.secondJunkMask = { CRect_AC(2, 2, 8, 8), MakeOSType("rect") };
    record.keySettings.defocus = 4;
    record.keySettings.angle = 45;
    record.keySettings.angleDirection = 0;
    record.keySettings.exclusionMask = { CRect_AC(3, 3, 7, 7), MakeOSType("oval") };
    saveCKPropertiesToFile(image->GetFile(), &record);

    TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 60, 40));
    // The node gets its own angle before the load. The record has 45 with direction 0, and that
    // direction marks the angle as unset, so 20 and direction 1 must survive.
    node->SetDoOtherAngle(1, 20, 1, false);
    node->LoadImage(image, false);
    EXPECT_EQ(node->fJunkMask[1].shape, MakeOSType("oval"));
    EXPECT_EQ(node->fJunkMask[2].shape, MakeOSType("rect"));
    EXPECT_EQ(node->fOffset, CPoint_AC(6, 5));
    EXPECT_EQ(node->fZoomSteps, 3);
    EXPECT_EQ(node->fDefocus, 4);
    short direction = 0;
    EXPECT_EQ(node->GetAngle(direction), 20) << "a stored direction of 0 leaves the angle";
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(node->GetExclusionMask(nullptr).rect, CRect_AC(3, 3, 7, 7));
    EXPECT_EQ(node->GetChromaKeyMgr()->GetParameters()->center_r, 77);

    // Mode 3: the junk shapes and the coefficients only.
    fWindow->fMode = 3;
    TDropPreviewImage* plain = NewNode(CRect_AC(0, 0, 60, 40));
    // A zoom other than the stored 3 is set beforehand, so its survival shows that the record's
    // zoom was passed over and not just equal by chance.
    plain->fZoomSteps = 1;
    plain->LoadImage(image, false);
    EXPECT_EQ(plain->fJunkMask[2].rect, CRect_AC(2, 2, 8, 8));
    EXPECT_EQ(plain->fZoomSteps, 1);
    EXPECT_EQ(plain->fOffset, CPoint_AC(0, 0));
    EXPECT_EQ(plain->fDefocus, 0);
    EXPECT_EQ(plain->GetChromaKeyMgr()->GetParameters()->center_r, 77);
}

TEST_F(KeyRecordTest, WithoutARecordModeFiveTakesThePreferencesAndTheDefaults)
{
    InMode(5);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Both keys are removed so that no stored default key can replace the coefficients; the 55 set
    // below would otherwise be lost during the load.
    defaults.removeObjectForKey(QStringLiteral("chromaKeySettings 5.0"));
    defaults.removeObjectForKey(QStringLiteral("chromaKeySettings"));
    tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
    prefs->defaultOffset = CPoint_AC(8, 9);
    prefs->defaultZoom = -1;
    // An exclusion mask of kind "free" is expected back as "rect", unlike a junk mask, where the
    // same kind turns into "oval".
    gExclusionMaskRect = { CRect_AC(0, 0, 5, 5), MakeOSType("free") };
    TImageFileObject* image = NewImage("none.jpg");
    TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 60, 40));
    fixcoef coefficients = *node->GetChromaKeyMgr()->GetParameters();
    coefficients.center_g = 55;
    node->GetChromaKeyMgr()->SetParameters(coefficients);
    // Set to 0 first, so that the 1 found after the load must have been put there by it.
    node->GetChromaKeyMgr()->SetReshaped(0);
    vorltest::StderrCapture log;
    node->LoadImage(image, false);
    EXPECT_EQ(node->fOffset, CPoint_AC(8, 9));
    EXPECT_EQ(node->fZoomSteps, -1);
    EXPECT_EQ(node->GetExclusionMask(nullptr).shape, MakeOSType("rect"));
    EXPECT_EQ(node->GetChromaKeyMgr()->GetParameters()->center_g, 55) << "no default key stored";
    EXPECT_EQ(node->GetChromaKeyMgr()->GetReshaped(), 1);
    // This check has to come before the zoom box factor is set and stored below, because the
    // capture keeps gathering text and the line is expected in it later.
    EXPECT_EQ(log.Text().find("my zoom box factor equals"), std::string::npos);

    // The factor is stored with the record, and the second node's load then finds one, unlike the
    // first load, which had to fall back on the preferences.
    node->SetZoomBoxFactor(3, false);
    node->SaveCKPropertiesToFile();
    node->SetExclusionMask({ CRect_AC(1, 2, 3, 4), MakeOSType("rect") }, nullptr);
    TDropPreviewImage* again = NewNode(CRect_AC(0, 0, 60, 40));
    again->LoadImage(image, false);
    EXPECT_NE(log.Text().find("my zoom box factor equals 3"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("my SetExclusionMask  equal 1 2 3 4"), std::string::npos) << log.Text();
}

} // namespace
