// The preview window and the studio's web services, against a local stub:
// the group codes of a ticket and the sitting loaded from them, one new code
// for the marked images after the operator confirms them in the window of
// cells, the error shown for a failed request, and the production station's
// reports of a finished job and its background.

#include "prevwin/PreviewWindowFixture.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "layout/PredefinedStrings.h"
#include "net/brennixXmlParser.h"
#include "preview/CustomerStart.h"
#include "preview/MarkedImageViews.h"
#include "preview/PreviewGroupCodes.h"
#include "print/TPrintPreviewWindow.h"
#include "sittings/ImageListTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/OperatorClicks.h"

#include "framework/Controls.h"
#include "framework/DrawnViews.h"

#include <QImage>
#include <QUrlQuery>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

namespace prevwintest {
namespace {

using vorltest::HttpAnswer;
using vorltest::LocalHttpServer;

// Drives the preview window against an HTTP server on this machine and compares the requests sent,
// the panels told to the operator and the state left in the handler and the image list. The base
// fixture points both service addresses at the server's port and puts changed globals back
// afterwards; the derived fixtures add files on disk or a sitting number. A test typically opens
// the window, sets the answer for a path, calls a window method and then reads the recorded
// requests. Where a dialog is posed, a modal responder plays the operator, so it has to be set
// before the call that poses the dialog.
const IDType kYes = MakeOSType("YESP");
const IDType kCanc = MakeOSType("canc");

// The body goes out as it stands under status 200, so a case can vary the message and the codes
// while the transport stays good.
HttpAnswer Reply(const std::string& body)
{
    return HttpAnswer { 200, { { "Content-Type", "text/xml" } }, QByteArray::fromStdString(body), 0, false };
}

// Bad in two ways at once: the status is 500 and the body is HTML where the client expects a reply
// in XML.
HttpAnswer ErrorPage()
{
    return HttpAnswer { 500, { { "Content-Type", "text/html" } },
        QByteArray("<html><body><h1>Internal Server Error</h1></body></html>"), 0, false };
}

// Codes are put in without escaping or trimming: blanks and line ends reach the client, which the
// cleaning case below relies on. An empty list gives an empty element, not a missing one.
std::string Codes(const std::vector<std::string>& codes)
{
    std::string xml = "<groupcodes>";
    for (const std::string& code : codes)
        xml += "<code>" + code + "</code>";
    return xml + "</groupcodes>";
}

// Keeps the order of the array, so a comparison with a plain vector also checks which code came
// first.
std::vector<std::string> Texts(const PlistValue& array)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < array.count(); ++i)
        texts.push_back(array.at(i).toString().toStdString());
    return texts;
}

// The base for the tests of web requests. It keeps copies of the preferences and flags it changes,
// and its helpers turn the recorded panels and broadcasts into plain vectors to compare.
class GroupCodesTest : public CustomerListTest {
protected:
    void SetUp() override
    {
        // The base goes first, so the values set below replace whatever it chose.
        CustomerListTest::SetUp();
        savedBarcode = *getMyBarcodeAppPrefs();
        savedOneUp = *getMyNewOneUpPrefs();
        savedV3 = doV3;
        savedOld = isOldMethod;
        // Both flags are global, so they are set here rather than taken from whatever ran before.
        doV3 = 0;
        isOldMethod = 0;
        const std::string host = "127.0.0.1:" + std::to_string(server.Port());
        getMyAdvanced2Prefs()->ipAddress = CStr255_AC(host.c_str());
        getMyBarcodeAppPrefs()->ipAddress = CStr63_AC(host.c_str());
        getMyAdvanced2Prefs()->computerStation = 3;
        // A camera: the handler's camera face holds the current ticket.
        getMyInputPrefs()->input = 2;
    }
    void TearDown() override
    {
        // The base cleans up while the test's values still stand; the saved ones come back only
        // after it.
        CustomerListTest::TearDown();
        *getMyBarcodeAppPrefs() = savedBarcode;
        *getMyNewOneUpPrefs() = savedOneUp;
        doV3 = savedV3;
        isOldMethod = savedOld;
    }

    // The window asks the group-code service whether it is the v3 one as it
    // opens: the tests look at the requests after that.
    TPreviewImageWindow* Open()
    {
        // The qualified name is needed: a plain Open() here would call this method again without
        // end.
        TPreviewImageWindow* opened = PreviewWindowTest::Open();
        // From here on the record starts at zero, which lets tests read Requests()[0] as the first
        // request of their own call.
        server.ForgetRequests();
        return opened;
    }

    // Images join the list in the order of the calls, and the expected ids in the requests follow
    // that order.
    TImageFileObject* Marked(const std::string& name)
    {
        TImageFileObject* image = Add(name, SolidJPEG(60, 40, { 0, 120, 200 }));
        image->MarkImage(true);
        return image;
    }

    // Returns the whole record, not just the newest panel, so tests that loop compare against a
    // count taken before the call.
    std::vector<std::string> Panels() const
    {
        std::vector<std::string> texts;
        for (const auto& panel : alerts.Panels())
            texts.push_back(panel.message);
        return texts;
    }

    // The images broadcast to be shown, in order.
    std::vector<TImageFileObject*> Shown() const
    {
        std::vector<TImageFileObject*> shown;
        // The code is checked before the cast, because the data pointer is an image only for this
        // one broadcast; other codes may carry something else.
        for (const auto& [code, data] : recorder.calls)
            if (code == kShowCustomersFirstImage)
                shown.push_back(static_cast<TImageFileObject*>(data));
        return shown;
    }

    // A new fixture is built for each test, so answers and requests do not carry over from one
    // test to the next.
    LocalHttpServer server;
    // Held as whole structures, since the getters return pointers to the live preferences and a
    // saved pointer would show the changed values.
    tBarcodeAppPrefs savedBarcode;
    tNewOneUpPrefStruct savedOneUp;
    char savedV3 { 0 }, savedOld { 0 };
};

// ---- Searching the ticket's group codes -------------------------------------------------------

TEST_F(GroupCodesTest, OnlyTheFoundMessagesGiveTheirCodesAndTheFirstBecomesTheTicket)
{
    ASSERT_NE(Open(), nullptr);
    struct Case {
        const char* label;
        HttpAnswer answer;
        // Two kinds of nothing: no value means the search must return null, while an empty vector
        // means it must return an array without entries.
        std::optional<std::vector<std::string>> codes;
    };
    // The same codes go into found and not-found replies alike, so it is the message alone that
    // decides whether they count.
    const std::string both = Codes({ "G1", "G2" });
    const Case cases[] = {
        { "data found", Reply("<response><message>Data found</message>" + both + "</response>"),
          std::vector<std::string> { "G1", "G2" } },
        { "codes found", Reply("<response><message>Group Code(s) Found</message>" + both + "</response>"),
          std::vector<std::string> { "G1", "G2" } },
        { "search results", Reply("<response><message>Search Results</message>" + both + "</response>"),
          std::vector<std::string> { "G1", "G2" } },
        { "found, no codes", Reply("<response><message>Data found</message><groupcodes></groupcodes></response>"),
          std::vector<std::string> {} },
        { "another message", Reply("<response><message>Nothing</message>" + both + "</response>"), std::nullopt },
        { "no message", Reply("<response>" + both + "</response>"), std::nullopt },
        { "no reply", ErrorPage(), std::nullopt },
    };
    for (const Case& c : cases) {
        // Set anew on each pass, because a successful search replaces the ticket: after the first
        // case it is G1, and the next request would ask for ids=G1.
        handler.SetCurrentStudent(CStr255_AC("T100"));
        server.Answer("/main/search", c.answer);
        const std::size_t before = server.Requests().size();
        const PlistValue codes = window->FindGroupNumberWithTicketNumber();
        // Exactly one more request, also for the error page: a failed search is not repeated.
        ASSERT_EQ(server.Requests().size(), before + 1) << c.label;
        EXPECT_EQ(server.Requests().back().target, "/main/search?ids=T100") << c.label;
        if (!c.codes) {
            EXPECT_TRUE(codes.isNull()) << c.label;
            EXPECT_EQ(Student(), "T100") << c.label;
            continue;
        }
        ASSERT_TRUE(codes.isArray()) << c.label;
        EXPECT_EQ(Texts(codes), *c.codes) << c.label;
        // With G1 and G2 found the ticket becomes G1; with an empty array there is no first code,
        // so T100 stays.
        EXPECT_EQ(Student(), c.codes->empty() ? "T100" : c.codes->front()) << c.label;
    }
    // The search itself raises no panel in these cases, not even for the error page.
    EXPECT_TRUE(Panels().empty());
}

// An empty ticket does not stop the search: the operator gets one panel and the request goes out
// all the same.
TEST_F(GroupCodesTest, AnEmptyTicketIsToldAndStillSearched)
{
    ASSERT_NE(Open(), nullptr);
    handler.SetCurrentStudent(CStr255_AC());
    server.Answer("/main/search", Reply("<response><message>Nothing</message></response>"));
    EXPECT_TRUE(window->FindGroupNumberWithTicketNumber().isNull());
    EXPECT_EQ(Panels(), (std::vector<std::string> { "FindIdOnWeb - converted GetCurrentStudent is empty???" }));
    ASSERT_EQ(server.Requests().size(), 1u);
    // Only the path is compared, which leaves open how the query looks when there is no ticket.
    EXPECT_EQ(server.Requests()[0].path, "/main/search");
}

// ---- The sitting of a ticket's group codes -------------------------------------------------------

class GroupCodeSittingTest : public GroupCodesTest {
protected:
    void SetUp() override
    {
        GroupCodesTest::SetUp();
        savedSpecialDb = gIsSpecialDbMode;
        // The camera handler's filter admits only the current customer's
        // images outside a started sitting too.
        gIsSpecialDbMode = true;
        tInputPrefs* input = getMyInputPrefs();
        // The search for a sitting depends on this switch; a test below turns it off and expects
        // no request.
        input->enableCustomerOrderMode = 1;
        input->input = 2;
        input->alwaysShowAllCustomers = 0;
        input->doAutoPreviewNewImage = 0;
        // The ticket is set before the folder is listed, since the filter goes by the current
        // customer: of the four files written below, only T100_1.jpg gets into the list.
        handler.SetCurrentStudent(CStr255_AC("T100"));
        for (const char* name : { "T100_1.jpg", "G1_1.jpg", "G2_1.jpg", "G2_2.jpg" })
            vorltest::WriteFileBytes(sitting + "/" + name, SolidJPEG(60, 40, { 200, 0, 0 }));
        const FSSpec first = filetest::ItemSpec(sitting, "T100_1.jpg");
        handler.SetCurrentFile(first);
        // Takes the folder's volume and directory from the first file, so the files have to be on
        // disk before this call.
        handler.PutFilesInList(first.vRefNum, first.parID, false);
        server.Answer("/main/search",
            Reply("<response><message>Group Code(s) Found</message>" + Codes({ "G1", "G2" }) + "</response>"));
    }
    void TearDown() override
    {
        GroupCodesTest::TearDown();
        // Restored after the base is torn down, in the reverse order of SetUp.
        gIsSpecialDbMode = savedSpecialDb;
    }
    bool savedSpecialDb { false };
};

TEST_F(GroupCodeSittingTest, TheImagesOfEveryGroupCodeOfTheTicketAreLoaded)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(Listed(), (std::vector<std::string> { "T100_1.jpg" }));
    EXPECT_TRUE(window->NewGroupCodeSearchSitting(CStr255_AC("T100")));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/main/search?ids=T100");
    // The list is replaced, not extended: T100_1.jpg is gone, and the one image of G1 comes before
    // the two of G2.
    EXPECT_EQ(Listed(), (std::vector<std::string> { "G1_1.jpg", "G2_1.jpg", "G2_2.jpg" }));
    // The search by itself leaves the first code, G1, as the ticket. Loading the sitting ends on
    // the last one, G2.
    EXPECT_EQ(Student(), "G2");
}

// A true result does not mean that images were loaded: both calls return true while the list stays
// as it was and no request is sent.
TEST_F(GroupCodeSittingTest, NothingHappensOutsideSchoolWorkOrWhenTheTicketIsNotGiven)
{
    ASSERT_NE(Open(), nullptr);
    getMyInputPrefs()->enableCustomerOrderMode = 0;
    EXPECT_TRUE(window->NewGroupCodeSearchSitting(CStr255_AC("T100")));
    getMyInputPrefs()->enableCustomerOrderMode = 1;
    // The ticket dialog cancelled.
    std::vector<IDType> posed;
    // Cancels whatever window is posed and notes its identifier, so the test can tell which dialog
    // came up.
    SetModalResponder([&posed](TWindow* w) {
        posed.push_back(w->GetIdentifier());
        return kCanc;
    });
    EXPECT_TRUE(window->NewGroupCodeSearchSitting(CStr255_AC()));
    // A single entry: after the cancel the ticket is not asked for a second time.
    EXPECT_EQ(posed, (std::vector<IDType> { MakeOSType("pelm") }));
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(Listed(), (std::vector<std::string> { "T100_1.jpg" }));
}

// A ticket scanned outside a sitting while several tickets make one
// customer: the next school customer is the sitting of the ticket's codes.
TEST_F(GroupCodeSittingTest, ATicketScannedOutsideASittingStartsTheSittingOfItsCodes)
{
    ASSERT_NE(Open(), nullptr);
    gNewCustomerOrderMultipleScanMode = true;
    const bool answer = window->NewSchoolPhotographySitting(CStr255_AC("T100"));
    // Cleared before the checks, because a failed ASSERT leaves the test at once and would
    // otherwise leave the global flag on for later tests.
    gNewCustomerOrderMultipleScanMode = false;
    EXPECT_TRUE(answer);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/main/search?ids=T100");
    EXPECT_EQ(Listed(), (std::vector<std::string> { "G1_1.jpg", "G2_1.jpg", "G2_2.jpg" }));
}

// ---- One new group code for the marked images ------------------------------------------------------------

TEST_F(GroupCodesTest, TheMarkedImagesGetOneUsableGroupCode)
{
    ASSERT_NE(Open(), nullptr);
    Marked("SMITH_1.jpg");
    // Left unmarked and placed between marked images, so a request built from the whole list would
    // show up in the ids.
    Add("OTHER_1.jpg", SolidJPEG(60, 40, { 0, 0, 0 }));
    Marked("SMITH_2.jpg");
    Marked("JONES.jpg");
    // The search host is not the one that creates codes.
    getMyAdvanced2Prefs()->ipAddress = CStr255_AC("127.0.0.1:9");
    struct Case {
        const char* label;
        HttpAnswer answer;
        bool linked;
        // The handler's group code after the call. OLD99 is the value set before it, so it stands
        // for a code left alone.
        const char* code;
    };
    // Blanks and line ends are taken out before the code is judged, so the first case comes down
    // to the five characters 12345 and is accepted, while 1234 is too short. The path of nine
    // characters is long enough and still refused, which shows that length is not the only test.
    const Case cases[] = {
        { "blanks and a line end", Reply("<response>" + Codes({ " 12 34 5 \n" }) + "</response>"), true, "12345" },
        { "four characters", Reply("<response>" + Codes({ "1234" }) + "</response>"), false, "OLD99" },
        { "a path", Reply("<response>" + Codes({ "../x" }) + "</response>"), false, "OLD99" },
        { "a longer path", Reply("<response>" + Codes({ "../abcdef" }) + "</response>"), false, "OLD99" },
        { "no codes", Reply("<response><message>Created</message></response>"), false, "OLD99" },
        { "an error page", ErrorPage(), false, "OLD99" },
    };
    for (const Case& c : cases) {
        // Put back on each pass; otherwise the 12345 of the first case would still be there when
        // the refused codes are checked.
        handler.SetGroupCode(CStr255_AC("OLD99"));
        server.Answer("/main/create", c.answer);
        const std::size_t requests = server.Requests().size();
        const std::size_t panels = alerts.Panels().size();
        EXPECT_EQ(window->LinkMarkedFilesToGroupCode(), c.linked) << c.label;
        ASSERT_EQ(server.Requests().size(), requests + 1) << c.label;
        // The ticket part SMITH follows the first image only, and each entry ends in a comma, the
        // last one included. JONES.jpg has no underscore and adds just its name.
        EXPECT_EQ(server.Requests().back().target, "/main/create?ids=SMITH_1.jpg,SMITH,SMITH_2.jpg,JONES.jpg,")
            << c.label;
        EXPECT_EQ(Utf8(handler.GetGroupCode()), c.code) << c.label;
        // Success is silent. The failures share one panel text, whether the code was unusable,
        // absent or replaced by an error page.
        if (c.linked) {
            EXPECT_EQ(alerts.Panels().size(), panels) << c.label;
        } else {
            ASSERT_EQ(alerts.Panels().size(), panels + 1) << c.label;
            EXPECT_EQ(alerts.Panels().back().message, "An error occured getting a Group Code...") << c.label;
        }
    }
}

// ---- The confirmation window -----------------------------------------------------------------------------

// "YES" to the question: the marked images get one new code, every image
// of the list is renamed to it, and the list is emptied for the next sitting.
TEST_F(GroupCodesTest, GroupCodeAndRenameLinksRenamesAndEmptiesTheList)
{
    ASSERT_NE(Open(), nullptr);
    Marked("SMITH_1.jpg");
    // Not marked, so it is missing from the ids below, yet it is renamed along with the marked
    // image.
    Add("SMITH_2.jpg", SolidJPEG(60, 40, { 0, 0, 0 }));
    server.Answer("/main/create", Reply("<response>" + Codes({ "12345" }) + "</response>"));
    // Queued ahead of the menu command, because the question is posed and answered while
    // DoMenuCommand is still running.
    alerts.QueueAnswer(1);
    window->DoMenuCommand(6363);
    ASSERT_FALSE(alerts.Panels().empty());
    EXPECT_EQ(alerts.Panels()[0].message, "Get Groupcode and Rename files?");
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(server.Requests()[0].target, "/main/create?ids=SMITH_1.jpg,SMITH,");
    EXPECT_EQ(Utf8(handler.GetGroupCode()), "12345");
    // Only the part before the underscore changes: SMITH_1.jpg becomes 12345_1.jpg, so the two
    // images keep different names.
    EXPECT_TRUE(std::filesystem::exists(sitting + "/12345_1.jpg"));
    EXPECT_TRUE(std::filesystem::exists(sitting + "/12345_2.jpg"));
    EXPECT_FALSE(std::filesystem::exists(sitting + "/SMITH_1.jpg"));
    EXPECT_FALSE(std::filesystem::exists(sitting + "/SMITH_2.jpg"));
    EXPECT_TRUE(Listed().empty());
}

TEST_F(GroupCodesTest, WithoutMarkedImagesNothingIsConfirmed)
{
    ASSERT_NE(Open(), nullptr);
    Add("SMITH_1.jpg", SolidJPEG(60, 40, { 0, 0, 0 }));
    int posed = 0;
    // Would answer yes if a window were posed, so the cancel result below can only come from the
    // check for marked images.
    SetModalResponder([&posed](TWindow*) {
        ++posed;
        return kYes;
    });
    EXPECT_EQ(window->ShowMarkedImagesToConfirm(), kCanc);
    EXPECT_EQ(posed, 0);
    EXPECT_EQ(Panels(), (std::vector<std::string> { "Please mark at least one image first..." }));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(GroupCodesTest, FourteenMarkedImagesFillFiveRowsOfCells)
{
    ASSERT_NE(Open(), nullptr);
    for (int i = 1; i <= 14; ++i)
        Marked("KID_" + std::to_string(i) + ".jpg");
    server.Answer("/main/create", Reply("<response>" + Codes({ "ABCDE" }) + "</response>"));
    // The checks on the cells sit inside the responder. If it never ran they would be skipped
    // without a sound, so this flag is tested after the call.
    bool checked = false;
    SetModalResponder([&](TWindow* confirm) -> IDType {
        if (confirm->GetIdentifier() != MakeOSType("cnfm"))
            return kCanc;
        checked = true;
        // The preview window is hidden while the confirmation is up; the end of the test checks
        // that it comes back.
        EXPECT_FALSE(window->IsShown());
        EXPECT_EQ(confirm->GetFrame(), CLongRect_AC(-4, 0, 1440, 900));
        auto* scroller = dynamic_cast<TScroller*>(confirm->FindSubView(MakeOSType("scrl")));
        TView* cells = confirm->FindSubView(MakeOSType("view"));
        EXPECT_TRUE(scroller && cells);
        // EXPECT does not stop the lambda, and ASSERT cannot be used in one that returns a value,
        // so missing views are handled here before they are used.
        if (!scroller || !cells)
            return kCanc;
        // The resource's 'view' is 994 wide, its scroller 620 high.
        const long width = (994 - 45) / 3;
        // In whole numbers the width is 949 / 3 = 316 and the height 610 / 2 = 305. Two rows with
        // their gaps, 5 + 305 + 5 + 305, fill the 620 of the scroller exactly.
        const long height = (scroller->GetSize().v - 10) / 2;
        EXPECT_EQ(scroller->GetSize().v, 620);
        EXPECT_EQ(cells->CountSubViews(), 14);
        std::vector<int> rows;
        // No cell starts at -1, so the first cell always opens a row in the loop below.
        long lastTop = -1;
        for (long i = 0; i < cells->CountSubViews(); ++i) {
            TView* cell = cells->GetSubViews()[std::size_t(i)];
            const CLongRect_AC frame = cell->GetFrame();
            EXPECT_EQ(frame.GetSize(), CLongPoint_AC(width, height)) << i;
            // A change of top edge marks a new row, and its first cell has to start at the left
            // margin of 5. This relies on the cells being stored row by row.
            if (frame.top != lastTop) {
                rows.push_back(0);
                lastTop = frame.top;
                EXPECT_EQ(frame.left, 5) << i;
            }
            ++rows.back();
            auto* picture = dynamic_cast<TImageView*>(cell->FindSubView(MakeOSType("pict")));
            EXPECT_TRUE(picture && picture->GetImageNum() == i + 1 && picture->GetOffscreen()) << i;
            // The number is added to the identifier itself: image 1 has 'mrk1', and image 10 goes
            // on past 'mrk9' to the next character, 'mrk:'. Identifiers stay distinct beyond nine
            // images.
            EXPECT_NE(cell->FindSubView(MakeOSType("mrk0") + IDType(i + 1)), nullptr) << i;
            auto* name = dynamic_cast<TStaticText*>(cell->FindSubView(MakeOSType("tckt")));
            CStr255_AC text;
            // If the view is missing the text stays empty, and the comparison below fails instead
            // of the test crashing.
            if (name)
                name->GetText(text);
            EXPECT_EQ(text.ToUtf8(), "KID_" + std::to_string(i + 1) + ".jpg") << i;
        }
        EXPECT_EQ(cells->GetSubViews().front()->GetFrame().top, 5);
        EXPECT_EQ(rows, (std::vector<int> { 3, 3, 3, 3, 2 }));
        // Five rows of 305 with a gap of 5 above each: 5 + 4 * 310 + 305 = 1550. There is no gap
        // below the last row.
        EXPECT_EQ(cells->GetSize().v, 5 + 4 * (height + 5) + height);
        // The scroller shows the last rows.
        EXPECT_GT(scroller->GetScrollTranslation().v, 0);
        // Drawn before the surface is grabbed, so the picture shows the current cells.
        confirm->UpdateWindow();
        const QImage image = confirm->GetSurface()->grab().toImage();
        EXPECT_FALSE(image.isNull());
        // The picture is kept for a person to look at; the test only checks that it could be
        // written, not what it shows.
        EXPECT_TRUE(image.save(QString::fromStdString(filetest::Scratch("screen") + "/confirm-marked.png")));
        // One choice: the second box checked clears the first.
        auto* first = dynamic_cast<TCheckBox*>(confirm->FindSubView(MakeOSType("mrk0") + 13));
        // Boxes 13 and 14 both lie in the last row, which is the part the scroller shows at this
        // point.
        auto* second = dynamic_cast<TCheckBox*>(confirm->FindSubView(MakeOSType("mrk0") + 14));
        std::string why;
        EXPECT_TRUE(first && vorltest::ClickControl(first, &why)) << why;
        EXPECT_TRUE(first && first->IsOn());
        EXPECT_TRUE(second && vorltest::ClickControl(second, &why)) << why;
        EXPECT_TRUE(second && second->IsOn());
        EXPECT_TRUE(first && !first->IsOn());
        EXPECT_TRUE(vorltest::ClickControl(confirm->FindSubView(kCanc), &why)) << why;
        // Not the identifier of either button, so the kCanc returned below has to come from the
        // click and not from this answer.
        return MakeOSType("none");
    });
    EXPECT_EQ(window->ShowMarkedImagesToConfirm(), kCanc);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(window->IsShown());
    // An answer was ready for the request, but cancelling must not ask for a code at all.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(GroupCodesTest, ConfirmingShowsTheCheckedImageAndLinksTheMarkedOnes)
{
    OpenAndRecord();
    TImageFileObject* images[] = { Marked("SMITH_1.jpg"), Marked("SMITH_2.jpg"), Marked("SMITH_3.jpg") };
    struct Case {
        const char* label;
        std::vector<int> boxes; // clicked in order
        HttpAnswer answer;
        IDType result;
        // Null stands for no broadcast, which is what confirming without a checked box gives.
        TImageFileObject* shown;
    };
    // Clicking box 1 and then box 2 leaves only the second, so images[1] is shown. In the last
    // case the code 123 is too short: the result changes to 'NOP ', but the image of box 3 is
    // broadcast nonetheless.
    const Case cases[] = {
        { "the second checked", { 1, 2 }, Reply("<response>" + Codes({ "12345" }) + "</response>"), kYes, images[1] },
        { "none checked", {}, Reply("<response>" + Codes({ "12345" }) + "</response>"), kYes, nullptr },
        { "the link fails", { 3 }, Reply("<response>" + Codes({ "123" }) + "</response>"), MakeOSType("NOP "),
          images[2] },
    };
    for (const Case& c : cases) {
        // Shown() reads the whole record, so the broadcasts of the case before have to go first.
        recorder.calls.clear();
        handler.SetGroupCode(CStr255_AC());
        server.Answer("/main/create", c.answer);
        const std::size_t requests = server.Requests().size();
        SetModalResponder([&](TWindow* confirm) -> IDType {
            EXPECT_FALSE(window->IsShown()) << c.label;
            std::string why;
            for (int box : c.boxes)
                EXPECT_TRUE(vorltest::ClickControl(confirm->FindSubView(MakeOSType("mrk0") + IDType(box)), &why))
                    << c.label << ": " << why;
            EXPECT_TRUE(vorltest::ClickControl(confirm->FindSubView(kYes), &why)) << c.label << ": " << why;
            return MakeOSType("none");
        });
        EXPECT_EQ(window->ShowMarkedImagesToConfirm(), c.result) << c.label;
        EXPECT_TRUE(window->IsShown()) << c.label;
        EXPECT_EQ(Shown(), c.shown ? std::vector<TImageFileObject*> { c.shown } : std::vector<TImageFileObject*> {})
            << c.label;
        ASSERT_EQ(server.Requests().size(), requests + 1) << c.label;
        // The checked box chooses what is shown, not what is linked: the ids name all three marked
        // images in each case.
        EXPECT_EQ(server.Requests().back().target, "/main/create?ids=SMITH_1.jpg,SMITH,SMITH_2.jpg,SMITH_3.jpg,")
            << c.label;
        // The group code was emptied at the top of the pass, and a failed link must leave it so.
        EXPECT_EQ(Utf8(handler.GetGroupCode()), c.result == kYes ? "12345" : "") << c.label;
    }
}

// ---- Errors and the production station ---------------------------------------------------------------------

TEST_F(GroupCodesTest, AFailedRequestIsShownWithItsDescription)
{
    ASSERT_NE(Open(), nullptr);
    brennixXmlParser client;
    server.Answer("/", Reply("<response>saved</response>"));
    client.setfHostAddress(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
    // True means that an error was found and shown, the opposite sense to the sending methods
    // further down, where true is success.
    EXPECT_FALSE(window->DoErrorChecking(client.getNextJobToProcess()));
    EXPECT_TRUE(Panels().empty());

    int port = 0;
    {
        // Lives only for this block: it supplies a port that was just in use, and by the time the
        // client connects the server behind it is gone.
        LocalHttpServer stopped;
        port = stopped.Port();
    }
    client.setfHostAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    const BrennixCommand failed = client.getNextJobToProcess();
    ASSERT_TRUE(failed.hasURLError());
    EXPECT_TRUE(window->DoErrorChecking(failed));
    // The description is read from the error itself, so the test does not depend on how the
    // network library words a refused connection.
    EXPECT_EQ(Panels(), (std::vector<std::string> {
        "NSURLError Returned: \"" + failed.urlError.localizedDescription().toStdString() + "\"" }));
}

// Starts with an open window, a sitting number, two images and a background template, so that both
// reports to the station have all their values.
class ProductionStationTest : public GroupCodesTest {
protected:
    void SetUp() override
    {
        GroupCodesTest::SetUp();
        // A failure here also keeps the test body from running, so the tests can use window
        // without checking it.
        ASSERT_NE(Open(), nullptr);
        window->SetSittingID(42);
        Add("IMG_6.jpg", SolidJPEG(60, 40, { 0, 0, 0 }));
        Add("IMG_7.jpg", SolidJPEG(60, 40, { 0, 0, 0 }));
        // Files are counted from one: number 2 is IMG_7.jpg, the name the report is expected to
        // carry.
        handler.SetCurrentFile(2);
        getMyNewOneUpPrefs()->defaultFolder = "Beach";
        FSSpec templateFile {};
        // The name is a Pascal string: the length goes in byte 0 and the six letters follow
        // without a terminating zero. With the default folder it is reported as Beach/Sunset.jpg.
        templateFile.name[0] = 6;
        std::memcpy(templateFile.name + 1, "Sunset", 6);
        window->SetNewCKTemplate(templateFile);
        server.Answer("/", Reply("<response>saved</response>"));
    }

    // Decodes percent escapes, so the slash in the background's path compares as plain text. A key
    // that is absent gives an empty string.
    static QString Value(const vorltest::HttpRecord& record, const char* key)
    {
        return QUrlQuery(record.query).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    }
};

TEST_F(ProductionStationTest, TheFinishedJobAndItsBackgroundAreSavedOnlyWhenBothRepliesAreGood)
{
    EXPECT_TRUE(window->SendToServerForProductionStation());
    EXPECT_EQ(Panels(), (std::vector<std::string> { "File Path saved to server successfully!" }));
    // A copy, because its targets are still needed after further requests have been added to the
    // record.
    const std::vector<vorltest::HttpRecord> sent = server.Requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Value(sent[0], "fuseaction"), "vorl.saveproduction");
    EXPECT_EQ(Value(sent[0], "sittingid"), "42");
    EXPECT_EQ(Value(sent[0], "imgloc"), "IMG_7.jpg");
    EXPECT_EQ(Value(sent[1], "fuseaction"), "vorl.updatebg");
    EXPECT_EQ(Value(sent[1], "sittingid"), "42");
    EXPECT_EQ(Value(sent[1], "bg"), "Beach/Sunset.jpg");

    // Each reply in turn refused, as an error page or as no XML at all.
    const HttpAnswer notXml { 200, { { "Content-Type", "text/html" } }, QByteArray("<html><body>oops</body></html>"), 0,
        false };
    for (std::size_t refused = 0; refused < 2; ++refused)
        for (const HttpAnswer& bad : { ErrorPage(), notXml }) {
            // Answers are set by the whole target, query included, so one of the two reports can
            // be refused alone. Both are set on each pass, which clears the refusal of the pass
            // before.
            server.Answer(sent[refused].target.toStdString(), bad);
            server.Answer(sent[1 - refused].target.toStdString(), Reply("<response>saved</response>"));
            const std::size_t before = alerts.Panels().size();
            const std::size_t requests = server.Requests().size();
            EXPECT_FALSE(window->SendToServerForProductionStation()) << refused;
            // Both reports go out even when the first is refused; the failure shows only in the
            // result and the panel.
            EXPECT_EQ(server.Requests().size(), requests + 2) << refused;
            const std::vector<std::string> panels = Panels();
            ASSERT_EQ(panels.size(), before + 1) << refused;
            // Finding the text at position 0 means that the panel starts with it. The rest differs
            // between an error page and a reply that is not XML.
            EXPECT_EQ(panels.back().rfind("NSURLError Returned: \"", 0), 0u) << panels.back();
        }
}

TEST_F(ProductionStationTest, AGreenScreenCustomerIsReportedWithTheImagesFullPath)
{
    const FSSpec image = filetest::ItemSpec(sitting, "IMG_7.jpg");
    std::string path;
    // The expected path is made from the same file specification, as the scratch folder can differ
    // from run to run.
    ASSERT_EQ(FSSpecToPath(image, path), noErr);
    EXPECT_TRUE(window->SendServerCommandWithCKTemplateAndFilePath(image));
    std::vector<vorltest::HttpRecord> sent = server.Requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Value(sent[0], "fuseaction"), "vorl.savesitting");
    EXPECT_EQ(Value(sent[0], "sittingid"), "42");
    // The full path here, where the finished-job report above carries the bare file name.
    EXPECT_EQ(Value(sent[0], "imgloc").toStdString(), path);
    EXPECT_EQ(Value(sent[1], "fuseaction"), "vorl.updatebg");
    EXPECT_EQ(Value(sent[1], "bg"), "Beach/Sunset.jpg");

    // A refused first reply counts too.
    server.Answer(sent[0].target.toStdString(), ErrorPage());
    EXPECT_FALSE(window->SendServerCommandWithCKTemplateAndFilePath(image));
    // One panel for the two calls: the successful one told the operator nothing.
    ASSERT_EQ(Panels().size(), 1u);

    // A file whose path cannot be made sends nothing.
    FSSpec nowhere { -32000, 424242, { 1, 'x' } };
    const std::size_t before = server.Requests().size();
    EXPECT_FALSE(window->SendServerCommandWithCKTemplateAndFilePath(nowhere));
    // The path is made before the first report, so a failure there leaves no half-finished pair on
    // the server.
    EXPECT_EQ(server.Requests().size(), before);
}

// ---- Predefined texts by label ----------------------------------------------------------------------------------

TEST(PredefinedTextByLabel, TheFirstTextWithTheLabelIsSet)
{
    // This test has no fixture to set up Qt, so it asks for the application itself.
    vorltest::EnsureQtApplication();
    TPredefinedStringHandler texts;
    // Keeps the handler from saving these made-up texts when it is destroyed at the end of the
    // test.
    texts.SetSaveOnDelete(false);
    for (short n = 1; n <= 20; ++n) {
        // The label stands at both 4 and 9, so a search that went on after the first match, or ran
        // backwards, would change text 9.
        texts.SetLabel(n, CStr255_AC(n == 4 || n == 9 ? "Last Name" : "Other"));
        texts.SetString(n, CStr255_AC("old"));
    }
    EXPECT_TRUE(findAndSetEditableText(&texts, CStr255_AC("Last Name"), CStr255_AC("Lind")));
    EXPECT_FALSE(findAndSetEditableText(&texts, CStr255_AC("Nickname"), CStr255_AC("Lindy")));
    // Going through all twenty shows that text 9 kept its old value and that the label not found
    // changed nothing.
    for (short n = 1; n <= 20; ++n) {
        CStr255_AC text;
        texts.GetString(n, text);
        EXPECT_EQ(text.ToUtf8(), n == 4 ? "Lind" : "old") << n;
    }
}

} // namespace
} // namespace prevwintest
