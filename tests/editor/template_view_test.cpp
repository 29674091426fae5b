// The template editor's layout view: a node placed N-up on the page (the
// grid, its order, the copies' settings, nodes too large for the page, the
// grid dialog and the node-choice dialog), the automatic node made with the
// option key and placed once it is saved, and the node settings window
// opened for a placed node.

#include "editor/TDesignWindow.h"
#include "editor/TTemplateView.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/DataDragger.h"
#include "foundation/ProgressIndicator.h"
#include "layout/LayoutFile.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutView.h"
#include "layout/TNodeViewObject.h"
#include "layout/TNodeViewSettingsWindow.h"
#include "layout/TStampObject.h"
#include "print/view/NodePages.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "files/FinderInfo.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/SysBeep.h"

#include "foundation/FileTestSupport.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "DesignWindowFixture.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using editortest::DesignFoldersTest;
using editortest::DesignWindows;
using editortest::SetEditorFileType;

// The array reference takes exactly four characters and the closing zero, so shorter codes are
// padded with spaces, as in "ok  "; another length does not compile.
IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

// Takes doubles because a centred node can start on half a point: 7.5 becomes 7.5 * 65536 = 491520
// in the fixed-point bounds.
CLongRect_AC Points(double left, double top, double right, double bottom)
{
    return CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(right), X2Fix(bottom));
}

// Does for strings known at run time what Id does for literals. The first character ends up in the
// highest byte, so "rows" gives 0x726F7773. The cast to unsigned char keeps a byte above 0x7F from
// spreading its sign over the others.
IDType IdOf(const std::string& code)
{
    IDType id = 0;
    for (char c : code)
        id = (id << 8) | static_cast<unsigned char>(c);
    return id;
}

// Builds the file reference by hand, without looking at the disk, so it also serves for names that
// have no file. The name is a Pascal string: its length in name[0], its characters from name[1]
// on.
FSSpec NodeName(const std::string& name)
{
    FSSpec file {};
    file.vRefNum = gNodeFSSpec.vRefNum;
    file.parID = gNodeFSSpec.parID;
    file.name[0] = static_cast<unsigned char>(name.size());
    std::memcpy(file.name + 1, name.data(), name.size());
    return file;
}

// Collects the placed nodes in the layout's own order, which the tests use to check the order of
// the grid; objects of other types are skipped. The list counts from 1 and hands out untyped
// pointers, hence the static cast before the dynamic one.
std::vector<TNodeViewObject*> Nodes(const TLayoutView* view)
{
    std::vector<TNodeViewObject*> nodes;
    CList_AC* objects = view->GetLayoutObjects();
    for (long i = 1; i <= objects->GetSize(); ++i)
        if (auto* node = dynamic_cast<TNodeViewObject*>(static_cast<TLayoutObject*>(objects->At(i))))
            nodes.push_back(node);
    return nodes;
}

// Lets a whole page of nodes be compared in one expectation, in which the order counts as well as
// the places.
std::vector<CLongRect_AC> Bounds(const std::vector<TNodeViewObject*>& nodes)
{
    std::vector<CLongRect_AC> bounds;
    for (const TNodeViewObject* node : nodes)
        bounds.push_back(node->fBounds);
    return bounds;
}

// Answers each modal window by filling its fields and pressing `answer`;
// records the identifiers of the windows posed.
class FillingResponder {
public:
    // The maps are keyed by the four-character codes of the views in the window. The responder
    // stays installed for the life of this object, and a code the posed window lacks is passed
    // over without an error.
    FillingResponder(std::map<std::string, long> numbers, std::map<std::string, bool> boxes, IDType answer)
        : fNumbers(std::move(numbers))
        , fBoxes(std::move(boxes))
    {
        SetModalResponder([this, answer](TWindow* window) -> IDType {
            fPosed.push_back(window->GetIdentifier());
            for (const auto& [id, value] : fNumbers)
                if (auto* field = dynamic_cast<TNumberText*>(window->FindSubView(IdOf(id))))
                    field->SetText(CStr255_AC::FromUtf8(std::to_string(value)), false);
            // The map runs in key order, so for a pair of radio buttons "rad1" is switched off
            // before "rad2" is switched on.
            for (const auto& [id, on] : fBoxes) {
                TView* view = window->FindSubView(IdOf(id));
                // A view that was not found is null, and dynamic_cast of null gives null, so both
                // branches are skipped for it.
                if (auto* box = dynamic_cast<TCheckBox*>(view))
                    box->SetState(on, false);
                else if (auto* radio = dynamic_cast<TRadio*>(view))
                    radio->SetState(on, false);
            }
            return answer;
        });
    }
    // Clears the responder instead of restoring an earlier one, so one FillingResponder must be
    // gone before the next is made; the tests use blocks for this.
    ~FillingResponder() { SetModalResponder(nullptr); }
    // The installed lambda holds this object's address, so a copy would record nothing and its
    // destructor would take the responder away from the original.
    FillingResponder(const FillingResponder&) = delete;
    FillingResponder& operator=(const FillingResponder&) = delete;

    const std::vector<IDType>& Posed() const { return fPosed; }

private:
    std::map<std::string, long> fNumbers;
    std::map<std::string, bool> fBoxes;
    std::vector<IDType> fPosed;
};

// While it lives, the place-node command takes the path of the automatic node instead of asking
// for a node file. The destructor releases the key even when a failed ASSERT leaves the test
// early.
struct OptionKeyScope {
    OptionKeyScope() { InjectModifiers(optionKey); }
    ~OptionKeyScope() { ClearInjectedModifiers(); }
};

// Adds to the shared folders fixture the page services for nodes, a writer for small node files
// and helpers that find the windows a test has opened.
class TemplateViewTest : public DesignFoldersTest {
protected:
    TemplateViewTest()
        : DesignFoldersTest("template-view")
    {
    }

    void SetUp() override
    {
        DesignFoldersTest::SetUp();
        // A failed ASSERT in the base class returns from the base SetUp alone, so it has to be
        // noticed here before going on.
        if (HasFatalFailure())
            return;
        setNodePageServices(PrintNodePageServices());
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the services stay in place until the base class has finished its
        // own clearing up.
        DesignFoldersTest::TearDown();
        setNodePageServices(NodePageServices {});
    }

    // A framed photo node of `width` x `height` points: an image box over the
    // page, a red band at the top and a green one at the bottom.
    void WriteFramedNode(const std::string& name, long width, long height)
    {
        // Each band runs from the left edge to `right`; the caller owns the object returned.
        auto band = [](long top, long bottom, long right, const CRGBColor_AC& colour) {
            TBackColorObject* object = TBackColorObject::New(Points(0, top, right, bottom));
            object->fColor = colour;
            return object;
        };
        CList_AC objects;
        objects.InsertLast(TImageObject::New(Points(0, 0, width, height)));
        objects.InsertLast(band(0, 24, width, CRGBColor_AC(65535, 0, 0)));
        // For a height of 250 the green band covers 226 to 250. The screen test reads its pixels
        // in the middle of the bands, at 12 and 238, so a change of the 24 points here affects it.
        objects.InsertLast(band(height - 24, height, width, CRGBColor_AC(0, 65535, 0)));
        LayoutFileHeader header;
        header.version = kNewLayoutVersion;
        header.pageWidth = SInt32(width);
        header.pageHeight = SInt32(height);
        // Pages are measured at 72 points to the inch, so a width of 200 points is 200 / 72 = 2.78
        // inches.
        header.widthInches = float(width) / 72;
        header.heightInches = float(height) / 72;
        header.resolution = 300;
        CBufferStream_AC stream;
        WriteLayoutFile(&stream, header, objects);
        // The list holds bare pointers, so the objects are deleted one by one, and not before the
        // file's bytes have been produced from them.
        for (long i = 1; i <= objects.GetSize(); ++i)
            delete static_cast<TLayoutObject*>(objects.At(i));
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before its type is set.
        std::ofstream(fNodes + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.GetBuffer()), std::streamsize(stream.GetSize()));
        // Marks the file as a node layout, which its name, having no extension, does not tell.
        SetEditorFileType(fNodes, name, kNodeLayoutType);
    }

    // A new template design window of 576 x 720 points.
    TDesignWindow* OpenTemplateWindow()
    {
        auto* design = dynamic_cast<TDesignWindow*>(NewTemplateWindow(TDesignWindow::kTemplateViewID, nullptr));
        // No failure is reported here: TemplateViewOf passes the null on, and the tests stop at
        // their ASSERT_NE on the view.
        if (!design)
            return nullptr;
        TLayoutView* view = design->GetLayoutView();
        view->SetViewSize(CLongPoint_AC(576, 720));
        view->SetLayoutInfo(true, FSSpec {}, kTemplateLayoutType, 72);
        view->AdjustFrame();
        design->Open();
        return design;
    }

    // Null for a missing window as well as for a window whose view is of another class, so one
    // check in the test covers both.
    static TTemplateView* TemplateViewOf(TDesignWindow* design)
    {
        return design ? dynamic_cast<TTemplateView*>(design->GetLayoutView()) : nullptr;
    }

    // Searches the open windows afresh at each call. The tests rely on the null result to see that
    // a node window has closed, since their old pointer must not be used after Close.
    static TDesignWindow* NodeWindow()
    {
        for (TDesignWindow* design : DesignWindows())
            if (design->GetLayoutView()->GetLayoutType() == kNodeLayoutType)
                return design;
        return nullptr;
    }

    vorltest::RecordingAlertPresenter fAlerts;
};

// ---- N-up pages ------------------------------------------------------------------------------

TEST_F(TemplateViewTest, NUpPageCentresTheNodeInEveryCellInTheOrderAsked)
{
    WriteFramedNode("Framed", 200, 250);
    // Two by two on 576 x 720 gives cells of 288 x 360. A node of 200 x 250 is centred with (288 -
    // 200) / 2 = 44 at the left and (360 - 250) / 2 = 55 at the top; the next column adds 288
    // (332), the next row 360 (415).
    const std::vector<CLongRect_AC> first { Points(44, 55, 244, 305) };
    const CLongRect_AC right = Points(332, 55, 532, 305);
    const CLongRect_AC below = Points(44, 415, 244, 665);
    const CLongRect_AC diagonal = Points(332, 415, 532, 665);
    for (const bool byColumns : { false, true }) {
        SCOPED_TRACE(byColumns);
        TTemplateView view;
        view.SetViewSize(CLongPoint_AC(576, 720));
        auto* node = new TNodeViewObject;
        // With an empty rectangle the node takes its size from the node file's page, which the
        // check of fBounds below confirms.
        node->INodeViewObject(CLongRect_AC(), NodeName("Framed"), &view);
        ASSERT_NE(node->fNodePreview, nullptr);
        ASSERT_EQ(node->fBounds, Points(0, 0, 200, 250));
        // Settings are given to the first node before the grid is made, so that the loop below can
        // tell whether the copies took them over.
        node->fRotation = kNodeHalfTurn;
        node->fColour = false;
        node->fSepia = true;
        node->fMirror = true;
        node->SetTransparent(false);
        view.CreateN_UP_Page(node, 2, 2, 3, byColumns);

        const std::vector<TNodeViewObject*> nodes = Nodes(&view);
        ASSERT_EQ(nodes.size(), 4u);
        // The node passed in fills the first cell itself; three copies are made for the others.
        EXPECT_EQ(nodes[0], node);
        // Both orders begin and end in the same cells; the two in the middle change places.
        EXPECT_EQ(Bounds(nodes),
                  byColumns ? (std::vector<CLongRect_AC> { first[0], below, right, diagonal })
                            : (std::vector<CLongRect_AC> { first[0], right, below, diagonal }));
        for (const TNodeViewObject* copy : nodes) {
            EXPECT_EQ(copy->fMarkIndex, 3);
            EXPECT_EQ(copy->fRotation, kNodeHalfTurn);
            EXPECT_FALSE(copy->fColour);
            EXPECT_TRUE(copy->fSepia);
            EXPECT_TRUE(copy->fMirror);
            EXPECT_EQ(copy->fTransparent, 0);
            EXPECT_EQ(NodeFileName(copy->fNodeFile), "Framed");
            if (copy != node) {
                // A copy must hold a preview of its own and not the first node's pointer.
                EXPECT_NE(copy->fNodePreview, node->fNodePreview);
            }
        }
        EXPECT_TRUE(filetest::Messages(fAlerts).empty());
    }
}

TEST_F(TemplateViewTest, NodesThatDoNotFitTheGridOrThePage)
{
    const std::string overlap = "Objects do overlap!";
    const std::string tooLarge = "Node object doesn't fit within layout bounds\xE2\x80\xA6";
    struct Case {
        const char* name;
        short rows;
        short columns;
        long width;
        long height;
        std::size_t added;
        std::vector<std::string> messages;
    };
    // Three by three gives cells of 192 x 240. An exact fit is silent, while one point more still
    // places all nine nodes and warns once. A node of 700 x 500 is too wide for the page but would
    // fit turned to 500 x 700, so it is added once, without a grid. One of 800 x 800 fits neither
    // way and is refused with an alert; a count below 1 adds nothing and says nothing.
    const std::vector<Case> cases {
        { "exactly a third", 3, 3, 192, 240, 9, {} },
        { "a point wider", 3, 3, 193, 240, 9, { overlap } },
        { "a point higher", 3, 3, 192, 241, 9, { overlap } },
        { "fits turned", 2, 2, 700, 500, 1, {} },
        { "fits neither way", 2, 2, 800, 800, 0, { tooLarge } },
        { "no rows", 0, 2, 100, 100, 0, {} },
        { "no columns", 2, 0, 100, 100, 0, {} },
        { "negative rows", -1, 2, 100, 100, 0, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A presenter for each case keeps the messages of one case out of the next.
        vorltest::RecordingAlertPresenter alerts;
        TTemplateView view;
        view.SetViewSize(CLongPoint_AC(576, 720));
        auto* node = new TNodeViewObject;
        // The rectangle is given and no such file was written: the fitting depends on the node's
        // size alone.
        node->INodeViewObject(Points(0, 0, c.width, c.height), NodeName("Missing"), nullptr);
        // The node is handed over with this call; the test does not delete it, whether it is
        // placed or refused.
        view.CreateN_UP_Page(node, c.rows, c.columns, 0, false);
        const std::vector<TNodeViewObject*> nodes = Nodes(&view);
        EXPECT_EQ(nodes.size(), c.added);
        EXPECT_EQ(filetest::Messages(alerts), c.messages);
        if (c.added == 1) {
            EXPECT_EQ(nodes[0]->fBounds, Points(0, 0, c.width, c.height)); // unturned, where it was
        }
    }
}

TEST_F(TemplateViewTest, GridDialogPlacesTheNodeOrCancels)
{
    TTemplateView view;
    view.SetViewSize(CLongPoint_AC(576, 720));
    {
        // The block ends this responder before the cancelling one is made; its destructor, run
        // later, would remove the new one.
        FillingResponder grid({ { "rows", 2 }, { "cols", 2 }, { "prmi", 1 } }, { { "rad1", false }, { "rad2", true } },
                              Id("ok  "));
        auto* node = new TNodeViewObject;
        node->INodeViewObject(Points(0, 0, 200, 250), NodeName("Missing"), nullptr);
        view.CreateNodeLayoutPage(node);
        EXPECT_EQ(grid.Posed(), std::vector<IDType> { Id("dupl") });
    }
    std::vector<TNodeViewObject*> nodes = Nodes(&view);
    ASSERT_EQ(nodes.size(), 4u);
    // Filling by columns puts the second node at 360 + 55 = 415 in the first column; by rows it
    // would be at the left of 332 instead.
    EXPECT_EQ(nodes[1]->fBounds, Points(44, 415, 244, 665)); // down the first column
    // The 1 typed into "prmi" arrives in each node placed.
    for (const TNodeViewObject* node : nodes)
        EXPECT_EQ(node->fMarkIndex, 1);

    // Cancelled: nothing more, the node is freed.
    FillingResponder cancel({ { "rows", 3 }, { "cols", 3 } }, {}, Id("canc"));
    auto* node = new TNodeViewObject;
    node->INodeViewObject(Points(0, 0, 200, 250), NodeName("Missing"), nullptr);
    // The four nodes counted afterwards are those of the first grid, so the 3 x 3 typed before
    // cancelling had no effect.
    view.CreateNodeLayoutPage(node);
    EXPECT_EQ(Nodes(&view).size(), 4u);
}

// ---- Choosing a node -------------------------------------------------------------------------

TEST_F(TemplateViewTest, PlaceNodeChoosesANodeFileInTheNodesFolder)
{
    WriteFramedNode("Framed", 200, 250);
    TDesignWindow* design = OpenTemplateWindow();
    TTemplateView* view = TemplateViewOf(design);
    ASSERT_NE(view, nullptr);

    // Chosen: a node of the node page's size.
    {
        vorltest::FileDialogResponder files;
        files.AnswerPath(fNodes + "/Framed");
        TNodeViewObject* node = view->GetObjectFromNodeFile();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->fBounds, Points(0, 0, 200, 250));
        // This call only makes the node and does not add it to the layout, so the caller has to
        // free it.
        delete node;
        ASSERT_EQ(files.Records().size(), 1u);
        EXPECT_EQ(files.Records()[0].prompt.toStdString(), "Please choose a node file.");
        EXPECT_EQ(files.Records()[0].folder.toStdString(), fNodes);
    }
    // Command 1107: the node file, then the grid.
    {
        vorltest::FileDialogResponder files;
        files.AnswerPath(fNodes + "/Framed");
        FillingResponder grid({ { "rows", 1 }, { "cols", 1 } }, {}, Id("ok  "));
        // Without the option key the command asks for the file first and poses the grid window
        // after a file has been chosen.
        view->DoMenuCommand(cPlaceNode);
        EXPECT_EQ(grid.Posed(), std::vector<IDType> { Id("dupl") });
    }
    // One cell is the whole page: (576 - 200) / 2 = 188 and (720 - 250) / 2 = 235.
    EXPECT_EQ(Bounds(Nodes(view)), std::vector<CLongRect_AC> { Points(188, 235, 388, 485) });
    // Cancelled: no grid, nothing placed.
    {
        vorltest::FileDialogResponder files;
        files.AnswerCancel();
        // Installed although no window is expected, so that a grid posed by mistake would be
        // recorded and fail the check below.
        FillingResponder grid({}, {}, Id("ok  "));
        view->DoMenuCommand(cPlaceNode);
        EXPECT_TRUE(grid.Posed().empty());
    }
    // The dialog's automatic-node button: the automatic-node window instead.
    {
        vorltest::FileDialogResponder files;
        // The button is chosen by its title, so the text must match the dialog's, the ellipsis
        // character included.
        files.AnswerButton(QString::fromUtf8("New Automatic Node\u2026"));
        FillingResponder automatic({}, {}, Id("canc"));
        EXPECT_EQ(view->GetObjectFromNodeFile(), nullptr);
        EXPECT_EQ(automatic.Posed(), std::vector<IDType> { Id("auto") });
    }
    // Neither the cancelled choice nor the cancelled automatic node added anything to the one node
    // placed before, and no node window was opened.
    EXPECT_EQ(Nodes(view).size(), 1u);
    EXPECT_EQ(DesignWindows().size(), 1u);
}

// The node tool dropped on the page: the node file and the grid are asked
// for, and the node is placed.
TEST_F(TemplateViewTest, NodeToolDropPlacesANode)
{
    WriteFramedNode("Framed", 200, 250);
    TDesignWindow* design = OpenTemplateWindow();
    TTemplateView* view = TemplateViewOf(design);
    ASSERT_NE(view, nullptr);
    vorltest::FileDialogResponder files;
    files.AnswerPath(fNodes + "/Framed");
    FillingResponder grid({ { "rows", 1 }, { "cols", 2 } }, {}, Id("ok  "));
    const CLongPoint_AC where(100, 100);
    auto* package = new TLayoutObjectPackage;
    package->ILayoutObjectPackage(view, where, MakeOSType("layo"), CLongRect_AC(100, 100, 200, 200), Id("node"), 0);
    // The drop does not take over the package, which is deleted by the test afterwards.
    view->HandleDropLayoutObjects(view, where, package);
    delete package;
    EXPECT_EQ(files.Records().size(), 1u);
    EXPECT_EQ(grid.Posed(), std::vector<IDType> { Id("dupl") });
    // The places come from the grid and not from the drop point (100, 100): one row of two cells
    // of 288 x 720 gives left edges of 44 and 332 and a top of 235.
    EXPECT_EQ(Bounds(Nodes(view)), (std::vector<CLongRect_AC> { Points(44, 235, 244, 485), Points(332, 235, 532, 485) }));
    EXPECT_EQ(view->GetCurrentTool(), Id("mous"));
}

TEST_F(TemplateViewTest, PlaceNodeIsEnabledInTemplateWindowsOnly)
{
    TDesignWindow* design = OpenTemplateWindow();
    ASSERT_NE(TemplateViewOf(design), nullptr);
    design->GetLayoutView()->DoSetupMenus();
    EXPECT_TRUE(IsCommandEnabled(cPlaceNode));

    // The template window has just enabled the command, and that state is not tied to a window. It
    // is switched off here so that the last check shows whether the node window's own menu setup
    // turns it on.
    EnableCommand(cPlaceNode, false);
    auto* node = dynamic_cast<TDesignWindow*>(NewTemplateWindow(TDesignWindow::kNodeViewID, nullptr));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(dynamic_cast<TTemplateView*>(node->GetLayoutView()), nullptr);
    node->GetLayoutView()->DoSetupMenus();
    EXPECT_FALSE(IsCommandEnabled(cPlaceNode));
}

// ---- Automatic nodes -------------------------------------------------------------------------

TEST_F(TemplateViewTest, AutomaticNodeIsMadeSavedAndPlacedNUp)
{
    TDesignWindow* design = OpenTemplateWindow();
    TTemplateView* view = TemplateViewOf(design);
    ASSERT_NE(view, nullptr);
    {
        OptionKeyScope option;
        // "prow" and "pcol" are the gaps between the cells in points, "addf" asks for a file-name
        // stamp and "tran" makes the placed nodes transparent.
        FillingResponder automatic({ { "rows", 2 }, { "cols", 3 }, { "prow", 10 }, { "pcol", 10 } },
                                   { { "addf", true }, { "tran", true } }, Id("ok  "));
        view->DoMenuCommand(cPlaceNode);
        EXPECT_EQ(automatic.Posed(), std::vector<IDType> { Id("auto") });
    }
    TDesignWindow* nodeWindow = NodeWindow();
    ASSERT_NE(nodeWindow, nullptr);
    // The template is hidden while its node is being edited, and the node window remembers it as
    // the window to show again on closing.
    EXPECT_FALSE(design->IsShown());
    EXPECT_TRUE(nodeWindow->IsShown());
    EXPECT_EQ(nodeWindow->GetWindowToShowOnReturn(), design);
    TLayoutView* nodeView = nodeWindow->GetLayoutView();
    EXPECT_TRUE(nodeView->IsAutoNode());
    EXPECT_TRUE(nodeView->IsNewLayout());
    // The gaps also run along the outer edges, so 3 columns have 4 and 2 rows have 3: (576 - 4 *
    // 10) / 3 = 178.67, cut to 178, and (720 - 3 * 10) / 2 = 345.
    EXPECT_EQ(nodeView->GetPageSize(), CLongPoint_AC(178, 345));
    CList_AC* objects = nodeView->GetLayoutObjects();
    ASSERT_EQ(objects->GetSize(), 2);
    auto* image = dynamic_cast<TImageObject*>(static_cast<TLayoutObject*>(objects->At(1)));
    auto* stamp = dynamic_cast<TStampObject*>(static_cast<TLayoutObject*>(objects->At(2)));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(stamp, nullptr);
    // The stamp takes the lowest 20 points of the 345, so the image has to end at 325 or higher.
    EXPECT_LE(image->fBounds.bottom, Long2Fix(325)); // above the stamp's strip
    EXPECT_EQ(stamp->fBounds, Points(0, 325, 178, 345));
    EXPECT_EQ(stamp->fNumber, kFileNameStamp);
    EXPECT_EQ(stamp->fTextInfo.justification, 1);

    // Saved as "Wallet" and closed: the template places it 2 x 3.
    {
        vorltest::FileDialogResponder files;
        // Two answers for two questions in turn: whether to save the changed layout, then where
        // and under what name.
        files.AnswerButton("Save");
        files.AnswerSave(0, fNodes, QStringLiteral("Wallet"));
        // The placing happens within Close, after the file is saved, so the nodes can be counted
        // as soon as it returns.
        nodeWindow->Close();
    }
    EXPECT_EQ(NodeWindow(), nullptr);
    EXPECT_TRUE(design->IsShown());
    const std::vector<TNodeViewObject*> nodes = Nodes(view);
    ASSERT_EQ(nodes.size(), 6u);
    std::vector<CLongRect_AC> expected;
    // The cells are 192 x 360 and the node 178 x 345, which leaves (192 - 178) / 2 = 7 at the left
    // and (360 - 345) / 2 = 7.5 at the top. The order is row by row.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            expected.push_back(Points(7 + 192 * column, 7.5 + 360 * row, 185 + 192 * column, 352.5 + 360 * row));
    EXPECT_EQ(Bounds(nodes), expected);
    for (const TNodeViewObject* node : nodes) {
        EXPECT_EQ(NodeFileName(node->fNodeFile), "Wallet");
        EXPECT_EQ(node->fTransparent, 1);
        EXPECT_EQ(node->fMarkIndex, 0);
    }
    EXPECT_TRUE(view->IsChanged());
}

TEST_F(TemplateViewTest, AutomaticNodeRefusesGridsWithoutRoomOrCells)
{
    TDesignWindow* design = OpenTemplateWindow();
    TTemplateView* view = TemplateViewOf(design);
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* name;
        long rows;
        long columns;
        long gap;
        IDType answer;
        int beeps;
    };
    // Three columns need four gaps, and 4 * 200 = 800 points is more than the page's 576, so OK is
    // answered with one beep and no node window. Cancelling ends the same way but without the
    // beep.
    for (const Case& c : { Case { "gaps of 200", 2, 3, 200, Id("ok  "), 1 }, Case { "cancelled", 2, 3, 10, Id("canc"), 0 } }) {
        SCOPED_TRACE(c.name);
        // The count is shared by the whole program, so it is set back for each case.
        ResetSysBeepCount();
        OptionKeyScope option;
        FillingResponder automatic({ { "rows", c.rows }, { "cols", c.columns }, { "prow", c.gap }, { "pcol", c.gap } },
                                   { { "tran", true } }, c.answer);
        view->DoMenuCommand(cPlaceNode);
        EXPECT_EQ(SysBeepCount(), c.beeps);
        EXPECT_EQ(DesignWindows().size(), 1u);
        EXPECT_TRUE(design->IsShown());
        // The request's values are kept, also when cancelled.
        EXPECT_EQ(view->GetAutoColumns(), c.columns);
        EXPECT_TRUE(view->GetAutoTransparent());
    }
    // Both grid windows take no count below 1: a 0 typed reads as 1.
    for (const short windowID : { TTemplateView::kNodeGridWindowID, TTemplateView::kAutoNodeWindowID }) {
        // These windows are made directly and not posed, so the fields can be tried without a
        // responder.
        SCOPED_TRACE(windowID);
        TWindow* window = NewTemplateWindow(windowID, nullptr);
        ASSERT_NE(window, nullptr);
        for (const char* id : { "rows", "cols" }) {
            auto* field = dynamic_cast<TNumberText*>(window->FindSubView(IdOf(id)));
            ASSERT_NE(field, nullptr) << id;
            EXPECT_EQ(field->GetMinimum(), 1);
            // The text is set to 0 and the lower limit is applied when the value is read.
            field->SetText(CStr255_AC("0"), false);
            EXPECT_EQ(field->GetValue(), 1);
        }
        window->Close();
    }
}

// An automatic node closed without saving leaves the template as it was
// (it is not read again from its file, which a new template does not have).
TEST_F(TemplateViewTest, AutomaticNodeNotSavedLeavesTheTemplate)
{
    TDesignWindow* design = OpenTemplateWindow();
    TTemplateView* view = TemplateViewOf(design);
    ASSERT_NE(view, nullptr);
    // One object that exists in memory alone: if the template were read again or emptied, it would
    // be lost.
    view->AddObject(TBackColorObject::New(Points(0, 0, 576, 720)));
    {
        OptionKeyScope option;
        FillingResponder automatic({ { "rows", 1 }, { "cols", 1 }, { "prow", 0 }, { "pcol", 0 } }, {}, Id("ok  "));
        view->DoMenuCommand(cPlaceNode);
    }
    TDesignWindow* nodeWindow = NodeWindow();
    ASSERT_NE(nodeWindow, nullptr);
    // One cell without gaps leaves the node the full page of the template.
    EXPECT_EQ(nodeWindow->GetLayoutView()->GetPageSize(), CLongPoint_AC(576, 720));
    {
        vorltest::FileDialogResponder files;
        // The title is matched as text, so it needs the typographic apostrophe the dialog uses.
        files.AnswerButton(QString::fromUtf8("Don\u2019t Save"));
        nodeWindow->Close();
    }
    EXPECT_EQ(NodeWindow(), nullptr);
    EXPECT_TRUE(design->IsShown());
    // The background is still there and no node has joined it.
    EXPECT_EQ(view->GetLayoutObjects()->GetSize(), 1);
    EXPECT_TRUE(view->IsChanged());
}

// ---- On screen -------------------------------------------------------------------------------

TEST_F(TemplateViewTest, ShowsAnNUpPageAndTheNodeSettingsWindow)
{
    WriteFramedNode("Framed", 200, 250);
    TDesignWindow* design = OpenTemplateWindow();
    TTemplateView* view = TemplateViewOf(design);
    ASSERT_NE(view, nullptr);
    // A white ground under the nodes gives the space beside them a known colour for the last pixel
    // check.
    TBackColorObject* white = TBackColorObject::New(Points(0, 0, 576, 720));
    white->fColor = CRGBColor_AC(65535, 65535, 65535);
    view->AddObject(white);
    auto* node = new TNodeViewObject;
    node->INodeViewObject(CLongRect_AC(), NodeName("Framed"), view);
    // Set before the grid is made, so that the copies are opaque as well and their bands cover the
    // ground.
    node->SetTransparent(false);
    view->CreateN_UP_Page(node, 2, 2, 1, false);
    ASSERT_EQ(Nodes(view).size(), 4u);
    // Opens the settings window for this node; the view keeps it and hands it out below.
    node->SetObjectSettings(view);
    auto* settings = dynamic_cast<TNodeViewSettingsWindow*>(view->GetObjectSettingsWindow());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetNodeViewObject(), node);

    // Both windows are brought up to date before they are grabbed, so the images show the nodes
    // just placed.
    design->UpdateWindow();
    settings->UpdateWindow();
    const QImage page = design->GetSurface()->grab().toImage();
    const QImage window = settings->GetSurface()->grab().toImage();
    const std::string pagePng = vorltest::TestRoot() + "/template-view-n-up.png";
    const std::string windowPng = vorltest::TestRoot() + "/template-view-node-settings.png";
    ASSERT_TRUE(page.save(QString::fromStdString(pagePng)));
    ASSERT_TRUE(window.save(QString::fromStdString(windowPng)));
    // Copies for looking at by eye, made on request; the test does not depend on them.
    if (const char* keep = std::getenv("TEMPLATE_VIEW_SCREENSHOTS")) {
        page.save(QString::fromUtf8(keep) + "/template-view-n-up.png");
        window.save(QString::fromUtf8(keep) + "/template-view-node-settings.png");
    }

    // Each node shows its red band at its top and its green band at its bottom.
    const CLongRect_AC frame = view->GetFrameInWindow();
    // Turns a position on the page into one in the grabbed window, one pixel to a point, and masks
    // off the alpha byte so that plain RGB values can be compared.
    auto at = [&](long h, long v) { return page.pixel(int(frame.left + h), int(frame.top + v)) & 0xFFFFFF; };
    // The corners of the four centred nodes, the same as in the 2 x 2 grid test above.
    for (const auto& [left, top] : { std::pair { 44, 55 }, { 332, 55 }, { 44, 415 }, { 332, 415 } }) {
        SCOPED_TRACE(std::to_string(left) + "," + std::to_string(top));
        // Both samples lie midway across the node's 200 points and midway in a band, at 12 of 0 to
        // 24 and 238 of 226 to 250, clear of blended edges. Swapped colours would mean a node
        // drawn upside down.
        EXPECT_EQ(at(left + 100, top + 12), 0xFF0000u);
        EXPECT_EQ(at(left + 100, top + 238), 0x00FF00u);
    }
    // The first node starts at (44, 55), so this point lies in the margin of its cell.
    EXPECT_EQ(at(20, 20), 0xFFFFFFu); // beside the nodes
}

} // namespace
