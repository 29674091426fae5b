// The chroma-key orders of a sitting: the order window with one cell per
// image, each keyed into its template; the quantities, printing all orders,
// the CDs, the spooler, the large preview of one cell and the print page
// that takes each image's template from the open window.

#include "prevwin/PreviewWindowFixture.h"
#include "DropPageFixture.h"

#include "chromakey/KeyingTestSupport.h"
#include "print/PageTestSupport.h"

#include "dropview/T_NUPCKViewWindow.h"
#include "foundation/HoldButtons.h"
#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "imaging/OffscreenPicture.h"
#include "layout/TImageObject.h"
#include "orders/OrderQuantityFields.h"
#include "orders/PrintCountFiles.h"
#include "print/TGeneralPrintHandler.h"
#include "print/view/TPrintView.h"
#include "printers/PrintingPrefs.h"
#include "printers/SpoolerFolders.h"
#include "app/StartUpFolders.h"
#include "sittings/ImageProperties.h"

#include "base/FixMath.h"
#include "base/Ticks.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "graphics/QDOffscreen.h"

#include "support/CompanionPeer.h"
#include "support/OperatorClicks.h"
#include "support/ScriptedInput.h"
#include "support/PrintServerFolderScope.h"
#include "support/SpoolerPeer.h"

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using prevwintest::PreviewWindowTest;
using prevwintest::TemplateFoldersScope;

const CRGBColor_AC kBlue(0x3000, 0x5000, 0xB000);
const CRGBColor_AC kRed(0xC000, 0x2000, 0x2000);
constexpr int kFrameW = 120, kFrameH = 160;

struct Request {
    short kind;
    bool background, jobFile;
    short package, quantity, image;
    std::string ckTemplate;
    std::vector<short> marked;
};
std::vector<Request> gRequests;

short Spy(TGeneralPrintHandler& request)
{
    std::vector<short> marked;
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        for (long k = 1; k <= handler->GetFileList()->GetSize(); ++k)
            if (handler->GetFileList()->GetImage(k)->IsImageMarked())
                marked.push_back(short(k));
    gRequests.push_back({ request.WhatIsBeingPrinted(), request.IsBackgroundPrint(), request.IsJobFileFlag(),
                          request.GetPackageToPrint(), request.getMyPackageQty(), request.GetImageNumberToPrint2(),
                          CStr255_AC(request.GetCKTemplateToPrint().name).ToUtf8(), marked });
    return 0;
}

// A green-screen photograph as a camera writes it.
imagefixtures::Bytes GreenJPEG()
{
    static const greenscreen::Frame frame = greenscreen::MakeFrame(kFrameW, kFrameH);
    imagefixtures::JPEGOptions options;
    options.quality = 97;
    options.subsample420 = false;
    options.pixel = [](int x, int y, unsigned char rgb[3]) {
        const unsigned char* p = &frame.argb[frame.Index(x, y) * 4];
        rgb[0] = p[1];
        rgb[1] = p[2];
        rgb[2] = p[3];
    };
    return imagefixtures::MakeJPEG(kFrameW, kFrameH, options);
}

// Everything the day's log files hold.
std::string LogText()
{
    std::string text;
    const char* state = std::getenv("XDG_STATE_HOME");
    std::error_code ec;
    if (state)
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(state) / "Vorl", ec)) {
            std::ifstream in(entry.path());
            text += std::string(std::istreambuf_iterator<char>(in), {});
        }
    return text;
}

bool NearRgb(UInt32 pixel, const CRGBColor_AC& colour, int tolerance = 6)
{
    return std::abs(int((pixel >> 16) & 0xFF) - (colour.red >> 8)) <= tolerance
        && std::abs(int((pixel >> 8) & 0xFF) - (colour.green >> 8)) <= tolerance
        && std::abs(int(pixel & 0xFF) - (colour.blue >> 8)) <= tolerance;
}

class NUpCKOrderTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        folders = std::make_unique<TemplateFoldersScope>();
        fSavedPrinting = *getMyPrintingPrefs();
        getMyPrintingPrefs()->promptForPackageNumber = 0;
        getMyNewOneUpPrefs()->autoLoadImageProperties = 0;
        getMyNewOneUpPrefs()->resizeMode = 2;
        getMyPreviewPrefs()->matchOrientation = 0;
        auto key = std::make_unique<tChromaKeySettings>();
        key->coefficients = keyingtest::GreenKey(greenscreen::kBackR, greenscreen::kBackG, greenscreen::kBackB);
        writeDefaultChromaKeySettings(key.get());
        WriteKeyTemplate("Card", kBlue);
        WriteKeyTemplate("Other", kRed);
        gRequests.clear();
        SetPrintRequestSpyForTesting(&Spy);
    }
    void TearDown() override
    {
        SetPrintRequestSpyForTesting(nullptr);
        fApplication.RunPostedCommands();
        if (TWindow* open = FindWindowWithIdentifier(kNUpOrderWindowID))
            open->Close();
        PreviewWindowTest::TearDown();
        *getMyPrintingPrefs() = fSavedPrinting;
        folders.reset();
    }

    // A 2 x 2.5 inch chroma-key template: `colour` over the page, one keyed
    // image box of 1.5 x 2 inches at a quarter inch.
    void WriteKeyTemplate(const char* name, CRGBColor_AC colour)
    {
        TImageObject* box = droptest::Image(0.25, 0.25, 1.5, 2.0);
        box->fDoComposite = true;
        droptest::WriteTemplate(folders->ck + "/" + name, { droptest::Background(0, 0, 2, 2.5, colour), box }, 2, 2.5);
    }
    FSSpec Template(const char* name) const { return filetest::ItemSpec(folders->ck, name); }

    // A sitting of `count` green-screen images in the preview window's
    // chroma-key template mode, and its order window.
    T_NUPCKViewWindow* OpenOrders(int count)
    {
        for (int k = 1; k <= count; ++k)
            Add("image" + std::to_string(k) + ".jpg", GreenJPEG());
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Card");
        if (!Open())
            return nullptr;
        window->DoModeChange(6, true);
        orders = OpenNUpCKOrderWindow();
        return orders;
    }

    TView* Control(long cell, const char (&id)[5]) const
    {
        TView* root = cell ? static_cast<TView*>(orders->GetCell(cell)) : orders;
        return root ? root->FindSubView(MakeOSType(id)) : nullptr;
    }
    void Click(long cell, const char (&id)[5])
    {
        TView* control = Control(cell, id);
        ASSERT_NE(control, nullptr) << id;
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(control, &why)) << id << ": " << why;
    }
    void SetQuantity(long cell, int slot, const std::string& text)
    {
        SetQuantityText(orders->GetCell(cell)->FindSubView(QuantityFieldID(slot)), text);
    }
    std::string Quantity(long cell, int slot) const
    {
        auto* field = dynamic_cast<TEditText*>(orders->GetCell(cell)->FindSubView(QuantityFieldID(slot)));
        return field ? field->GetTextUtf8() : "<none>";
    }
    std::string Total() const
    {
        CStr255_AC text;
        if (auto* total = dynamic_cast<TStaticText*>(orders->FindSubView(MakeOSType("totl"))))
            total->GetText(text);
        return text.ToUtf8();
    }
    // A click on a drawn button, released at once.
    void QuickClick(TView* button)
    {
        ASSERT_NE(button, nullptr);
        const CLongPoint_AC local(5, 5);
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(button->LocalToGlobal(local), 2));
        const CLongRect_AC frame = button->GetFrameInWindow();
        vorltest::ClickInWindow(button->GetWindow(), CLongPoint_AC(frame.left + local.h, frame.top + local.v));
        fApplication.RunPostedCommands();
    }
    std::vector<short> Marked() const
    {
        std::vector<short> marked;
        for (long k = 1; k <= handler.GetFileList()->GetSize(); ++k)
            if (handler.GetFileList()->GetImage(k)->IsImageMarked())
                marked.push_back(short(k));
        return marked;
    }

    TApplication fApplication;
    std::unique_ptr<TemplateFoldersScope> folders;
    tPrintingPrefs fSavedPrinting {};
    T_NUPCKViewWindow* orders { nullptr };
};

} // namespace

// ---- Quantities ------------------------------------------------------------------------------------

TEST_F(NUpCKOrderTest, QuantitiesAddUpStepAndClear)
{
    ASSERT_NE(OpenOrders(4), nullptr);
    const char* texts[] = { "2", "0", "x", "1", "0" };
    for (int slot = 0; slot < 5; ++slot)
        SetQuantity(1, slot, texts[slot]);
    // A decrement at 0 stays at 0 and counts the rest: the x counts 0.
    Click(1, "qdn1");
    EXPECT_EQ(Quantity(1, 1), "0");
    EXPECT_EQ(Total(), "3");
    EXPECT_EQ(orders->CalculateTotal(), 3);

    // A typed negative quantity is left alone by clearing.
    SetQuantity(2, 0, "-2");
    alerts.QueueAnswer(1);
    Click(0, "clal");
    ASSERT_FALSE(alerts.Alerts().empty());
    EXPECT_EQ(alerts.Alerts().back().alertID, kOrderConfirmAlert);
    EXPECT_EQ(alerts.Alerts().back().params[0], "clear all orders");
    EXPECT_EQ(Quantity(1, 0), "0");
    EXPECT_EQ(Quantity(1, 3), "0");
    EXPECT_EQ(Quantity(1, 2), "x");
    EXPECT_EQ(Quantity(2, 0), "-2");
    EXPECT_EQ(Total(), "0");

    // Each click of a stepper adds one, and the total follows.
    Click(3, "qup3");
    EXPECT_EQ(Quantity(3, 3), "1");
    Click(3, "qup3");
    EXPECT_EQ(Quantity(3, 3), "2");
    EXPECT_EQ(Total(), "0") << "-2 + 2";
    Click(3, "qdn3");
    EXPECT_EQ(Quantity(3, 3), "1");
}

// ---- Printing all orders ------------------------------------------------------------------------------

TEST_F(NUpCKOrderTest, PrintAllStartsOneRequestPerOrderedPackageAndCountsOnce)
{
    vorltest::PrintServerFolderScope server;
    ASSERT_NE(OpenOrders(4), nullptr);
    orders->GetCell(4)->fTemplate = Template("Other");

    // Nothing ordered: the operator is told, nothing printed, nothing asked.
    Click(0, "pral");
    EXPECT_EQ(alerts.Messages().back(), "You have not selected any packages!");
    EXPECT_TRUE(alerts.Alerts().empty() || alerts.Alerts().back().alertID != kOrderConfirmAlert);
    EXPECT_TRUE(gRequests.empty());

    SetQuantity(4, 2, "1");
    SetQuantity(4, 0, "2");
    // Cancelled: nothing.
    alerts.QueueAnswer(2);
    Click(0, "pral");
    EXPECT_TRUE(gRequests.empty());

    alerts.QueueAnswer(1);
    Click(0, "pral");
    EXPECT_EQ(alerts.Alerts().back().params[0], "print all orders");
    ASSERT_EQ(gRequests.size(), 2u);
    const short packages[] = { 1, 3 }, quantities[] = { 2, 1 };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gRequests[i].kind, cPrint_Package);
        EXPECT_TRUE(gRequests[i].background);
        EXPECT_TRUE(gRequests[i].jobFile);
        EXPECT_EQ(gRequests[i].package, packages[i]);
        EXPECT_EQ(gRequests[i].quantity, quantities[i]);
        EXPECT_EQ(gRequests[i].image, 4);
        EXPECT_EQ(gRequests[i].ckTemplate, "Other");
    }
    tPrintQuantityInfo counts {};
    ASSERT_EQ(getPrintCount(&counts, false, false), 0);
    EXPECT_EQ(counts.orderPrintCount, 1) << "one order batch";
}

// ---- CDs -------------------------------------------------------------------------------------------------

TEST_F(NUpCKOrderTest, TheCDTakesExactlyTheOrderedImagesAndTheMarksComeBack)
{
    ASSERT_NE(OpenOrders(5), nullptr);
    handler.GetFileList()->GetImage(3)->MarkImage(true);
    handler.GetFileList()->GetImage(5)->MarkImage(true);

    Click(0, "mkcd");
    EXPECT_EQ(alerts.Messages().back(), "You have not selected any packages!");
    EXPECT_TRUE(gRequests.empty());
    EXPECT_EQ(Marked(), (std::vector<short> { 3, 5 })) << "nothing marked";

    SetQuantity(2, 1, "1");
    SetQuantity(3, 4, "3");
    Click(0, "mkcd");
    ASSERT_EQ(gRequests.size(), 1u);
    EXPECT_EQ(gRequests[0].kind, cPrint_Package);
    EXPECT_EQ(gRequests[0].package, 6);
    EXPECT_EQ(gRequests[0].marked, (std::vector<short> { 2, 3 })) << "exactly the ordered images";
    EXPECT_EQ(Marked(), (std::vector<short> { 3, 5 })) << "the operator's marks again";

    Click(0, "hrcd");
    ASSERT_EQ(gRequests.size(), 2u);
    EXPECT_EQ(gRequests[1].package, 7);
    EXPECT_TRUE(gRequests[1].background && gRequests[1].jobFile);
}

// ---- The spooler ----------------------------------------------------------------------------------------

TEST_F(NUpCKOrderTest, TheSpoolerButtonStartsTheSpoolerOrBringsItForward)
{
    vorltest::UseUniqueBusNames();
    ASSERT_TRUE(FindApplicationFolder());
    vorltest::SpoolerPeer peer;
    ASSERT_NE(OpenOrders(1), nullptr);
    alerts.QueueAnswer(1);
    Click(0, "proc");
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, kStartSpoolerAlertID);
    ASSERT_TRUE(peer.WaitForStarts(1));

    // Running: brought forward, nothing asked, not started again.
    Click(0, "proc");
    EXPECT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(peer.Starts().size(), 1u);
}

// ---- The large preview ----------------------------------------------------------------------------------

TEST_F(NUpCKOrderTest, ADoubleClickOnAPictureAdjustsTheImageInItsTemplate)
{
    getMyNewOneUpPrefs()->autoLoadImageProperties = 1; // images keep their key records
    ASSERT_NE(OpenOrders(3), nullptr);
    TCKView* cell = orders->GetCell(2);
    auto* picture = dynamic_cast<TOffscreenPicture*>(orders->FindSubView(MakeOSType("pc02")));
    ASSERT_TRUE(cell && picture);
    const FSSpec image2 = filetest::ItemSpec(sitting, "image2.jpg");
    const CLongRect_AC frame = picture->GetFrameInWindow();
    const CLongPoint_AC centre((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);

    for (IDType answer : { MakeOSType("canc"), MakeOSType("ok  ") }) {
        SCOPED_TRACE(answer == MakeOSType("ok  ") ? "OK" : "Cancel");
        GWorldPtr before = picture->GetOffscreen();
        auto storedBefore = std::make_unique<tCKImageProperties>();
        const bool hadRecord = loadCKPropertiesFromFile(image2, storedBefore.get());
        int posed = 0;
        CPoint_AC nodeOffset;
        short nodeZoom = 0;
        UInt32 ticks = RealTickCount();
        SetTickClock([&ticks] { return ticks; });
        SetModalResponder([&](TWindow* posedWindow) {
            ++posed;
            auto* preview = dynamic_cast<TModalPreviewImageWindow*>(posedWindow);
            EXPECT_NE(preview, nullptr);
            if (!preview)
                return MakeOSType("canc");
            EXPECT_EQ(preview->GetIdentifier(), kModalPreviewWindowIdentifier);
            auto* tools = dynamic_cast<TMyImageToolsView*>(preview->FindSubView(MakeOSType("imtl")));
            EXPECT_TRUE(preview->FindSubView(MakeOSType("cont"))->IsShown()) << "the template is laid out";
            TDropPreviewImage* node = tools ? tools->GetPreviewImage() : nullptr;
            EXPECT_NE(node, nullptr);
            if (!node)
                return MakeOSType("canc");
            EXPECT_EQ(handler.GetFileList()->IndexOfImage(node->GetImage()), 2);
            CStr255_AC file;
            dynamic_cast<TStaticText*>(preview->FindSubView(MakeOSType("file")))->GetText(file);
            EXPECT_EQ(file.ToUtf8(), "image2.jpg");

            auto text = [&](const char (&id)[5]) {
                CStr255_AC value;
                dynamic_cast<TStaticText*>(tools->FindSubView(MakeOSType(id)))->GetText(value);
                return value.ToUtf8();
            };
            // A click zooms by one step and shifts by 3 pixels.
            QuickClick(tools->FindSubView(MakeOSType("zmin")));
            EXPECT_EQ(node->fZoomSteps, 1);
            EXPECT_EQ(text("zmvl"), "1");
            TView* right = tools->FindSubView(MakeOSType("righ"));
            QuickClick(right);
            EXPECT_EQ(text("hshi"), "3");
            // Held long: every repeat still moves 3 pixels (the repeats come to
            // the window as the button's tracker sends them).
            preview->DoEvent(mHoldBegins, right, nullptr);
            EXPECT_TRUE(node->fDragging);
            ticks += 600;
            preview->DoEvent(mHoldRepeat, right, nullptr);
            preview->DoEvent(mHoldRepeat, right, nullptr);
            preview->DoEvent(mHoldReleased, right, nullptr);
            EXPECT_FALSE(node->fDragging);
            EXPECT_EQ(node->fOffset.h, 9);
            EXPECT_EQ(text("hshi"), "9");
            EXPECT_EQ(text("vshi"), "0");
            nodeOffset = node->fOffset;
            nodeZoom = node->fZoomSteps;
            return answer;
        });
        vorltest::ClickInWindow(orders, centre, Qt::NoModifier, 2);
        SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
        SetTickClock(nullptr);
        EXPECT_EQ(posed, 1);
        EXPECT_EQ(FindWindowWithIdentifier(kModalPreviewWindowIdentifier), nullptr) << "closed";

        auto props = std::make_unique<tCKImageProperties>();
        const bool stored = loadCKPropertiesFromFile(image2, props.get());
        if (answer == MakeOSType("canc")) {
            EXPECT_EQ(stored, hadRecord);
            if (stored)
                EXPECT_EQ(std::memcmp(props.get(), storedBefore.get(), sizeof *props), 0) << "Cancel writes nothing";
            EXPECT_EQ(picture->GetOffscreen(), before) << "nor rebuilds the cell";
        } else {
            ASSERT_TRUE(stored);
            EXPECT_EQ(props->imageProperties.offset.h, nodeOffset.h);
            EXPECT_NE(props->imageProperties.offset.h, 0);
            EXPECT_NE(nodeZoom, 0);
            EXPECT_NE(picture->GetOffscreen(), before) << "the cell is rebuilt";
            EXPECT_NE(picture->GetOffscreen(), nullptr);
        }
    }
}

// ---- Printing while the window is open ------------------------------------------------------------------

TEST_F(NUpCKOrderTest, APrintPageTakesEachImagesTemplateFromTheWindow)
{
    ASSERT_NE(OpenOrders(4), nullptr);
    orders->GetCell(4)->fTemplate = Template("Other");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(orders->GetTemplateForImageNumber(4).name + 1),
                          orders->GetTemplateForImageNumber(4).name[0]),
              "Other");
    const FSSpec none = orders->GetTemplateForImageNumber(99);
    EXPECT_EQ(none.name[0], 0);
    const long noneFolder = none.parID;
    EXPECT_EQ(noneFolder, 0);

    const std::size_t logBefore = LogText().size();
    // A 2-inch page with a 1.5-inch image box, printed at 100 dpi for image 4.
    TPrintView view;
    view.DoPostCreate(nullptr);
    view.fWidthInches = 2;
    view.fHeightInches = 2;
    TImageObject* box = TImageObject::New(CLongRect_AC(X2Fix(18), X2Fix(18), X2Fix(126), X2Fix(126)));
    box->SetConstants();
    view.AddObject(box);
    pagetest::Page page(view.Draw4Printing(100, 4, nullptr, nullptr, CRect_AC(), false));
    ASSERT_NE(page.world, nullptr);
    ASSERT_EQ(page.Width(), 200);
    EXPECT_EQ(handler.GetCurrentFile(), 4);
    const std::string log = LogText().substr(logBefore);
    EXPECT_EQ(log.find("not available"), std::string::npos) << log;

    // The 2 x 2.5 inch template fitted into the box: 120 x 150 at (40, 25).
    EXPECT_TRUE(NearRgb(page.At(45, 30), kRed)) << std::hex << page.At(45, 30) << " the template's own background";
    // A backing point of the photograph (its corner) shows the template.
    EXPECT_TRUE(NearRgb(page.At(40 + 15 + 5, 25 + 15 + 5), kRed)) << std::hex << page.At(60, 45);
    EXPECT_EQ(page.At(20, 100), pagetest::kWhite) << "beside the fitted template";
    pagetest::ExpectGolden(page, "nup-order-box-100dpi", nullptr, 2);
}

// ---- What the operator sees -------------------------------------------------------------------------------

TEST_F(NUpCKOrderTest, EachCellShowsItsImageKeyedIntoTheTemplate)
{
    ASSERT_NE(OpenOrders(3), nullptr);
    EXPECT_EQ(orders->GetCell(4), nullptr);
    orders->UpdateWindow();
    const QImage surface = orders->GetSurfaceImage();
    ASSERT_FALSE(surface.isNull());
    for (long k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        auto* picture = dynamic_cast<TOffscreenPicture*>(orders->FindSubView(MakeOSType("pc00") + IDType(k)));
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picture->GetOffscreen(), nullptr);
        Rect bounds {};
        GetPortBounds(picture->GetOffscreen(), &bounds);
        ASSERT_EQ(bounds.right, 144);
        ASSERT_EQ(bounds.bottom, 180);
        // Template points of the picture, as the view shows them fitted.
        const CLongPoint_AC size = picture->GetSize();
        const double scale = std::min(size.h / 144.0, size.v / 180.0);
        auto shown = [&](int x, int y) {
            CLongPoint_AC at(long((size.h - 144 * scale) / 2 + x * scale), long((size.v - 180 * scale) / 2 + y * scale));
            picture->LocalToWindow(at);
            return UInt32(surface.pixel(int(at.h), int(at.v))) & 0xFFFFFFu;
        };
        // The photograph's backing (inside the box, 9 points in) shows the
        // template's background; its subject (the body) stays.
        EXPECT_TRUE(NearRgb(shown(18 + 9, 18 + 9), kBlue, 10)) << std::hex << shown(27, 27);
        EXPECT_TRUE(NearRgb(shown(5, 5), kBlue, 10)) << std::hex << shown(5, 5);
        const greenscreen::Frame frame = greenscreen::MakeFrame(kFrameW, kFrameH);
        const int bodyX = 18 + frame.BodyX() * 108 / kFrameW, bodyY = 18 + frame.BodyY() * 144 / kFrameH;
        EXPECT_FALSE(NearRgb(shown(bodyX, bodyY), kBlue, 40)) << std::hex << shown(bodyX, bodyY);
    }
}
