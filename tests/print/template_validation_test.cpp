// What a print request asks before it prints, counted through the layout
// readers: the editable texts of a template and of its nodes, and the group
// photos the sitting's folder must hold.

#include "print/TGeneralPrintHandler.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "layout/LayoutFile.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TNodeViewObject.h"
#include "layout/TTextObject.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/CLongintList_AC.h"
#include "base/FixMath.h"

#include "sittings/ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Request passes this type along with each canvas, so the cases below differ in their templates
// and folders and not in their printer.
constexpr short kType = kSonyUPDR150PrinterType;

// Builds a Pascal name: the length goes into name[0] and the characters follow from name[1], so
// "Card" becomes 4, C, a, r, d. Volume and folder stay zero, so whoever takes the spec must supply
// the folder. The length is not checked, so names must fit the field.
FSSpec Named(const std::string& name)
{
    FSSpec file {};
    file.name[0] = UInt8(name.size());
    std::memcpy(file.name + 1, name.data(), name.size());
    return file;
}

// PathToFSSpec describes the folder as an item of its parent. The returned spec instead carries
// the folder's own directory ID and an empty name, the form in which the template and node globals
// are set. The folder must already exist, which is why SetUp creates it first.
FSSpec FolderSpec(const std::string& path)
{
    FSSpec item {};
    EXPECT_EQ(PathToFSSpec(path, &item), noErr);
    return FSSpec { item.vRefNum, SInt32(GetFolderDirID(item)), { 0 } };
}

// 72 by 108 points, that is 1 by 1.5 inches; the tests check no positions, so every object shares
// this box.
CLongRect_AC Box()
{
    return CLongRect_AC(X2Fix(36), X2Fix(36), X2Fix(108), X2Fix(144));
}

// The number is the index under which the text is counted later: number 7 raises indexes[7]. The
// object belongs to the caller until WriteLayout deletes it.
TLayoutObject* EditText(short number)
{
    TEditTextObject* text = TEditTextObject::New(Box());
    text->fNumber = number;
    return text;
}

// The group number is part of the graphic's file name: "Group Photo 3" is later collected as 3.
TLayoutObject* GroupPhoto(const std::string& name)
{
    TGroupPhotoObject* photo = TGroupPhotoObject::New(Box());
    photo->fGraphicFile = Named(name);
    return photo;
}

TLayoutObject* Node(const std::string& file)
{
    auto* node = new TNodeViewObject;
    node->INodeViewObject(Box(), Named(file), nullptr);
    return node;
}

// Takes over the objects: they are written through the list and then deleted, so a caller must not
// use or pass them again.
void WriteLayout(const std::string& path, const std::vector<TLayoutObject*>& objects)
{
    CList_AC list;
    for (TLayoutObject* object : objects) {
        object->SetConstants();
        list.InsertLast(object);
    }
    LayoutFileHeader header;
    header.version = kNewLayoutVersion;
    // The page is given twice and both must agree at 72 points to the inch: 576 / 72 = 8 and 720 /
    // 72 = 10.
    header.pageHeight = 720;
    header.pageWidth = 576;
    header.widthInches = 8.0f;
    header.heightInches = 10.0f;
    header.resolution = 300;
    CBufferStream_AC stream;
    WriteLayoutFile(&stream, header, list);
    for (TLayoutObject* object : objects)
        delete object;
    vorltest::WriteFileBytes(path, Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize()));
}

class TemplateValidation : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        // The folders and the printing preferences are shared by the whole process, so copies are
        // taken before anything is changed and TearDown puts them back.
        fSavedTemplates = gTemplateFSSpec;
        fSavedNodes = gNodeFSSpec;
        fSavedPrinting = *getMyPrintingPrefs();
        templates = vorltest::TestRoot() + "/validation/templates";
        nodes = vorltest::TestRoot() + "/validation/nodes";
        sitting = vorltest::TestRoot() + "/validation/sitting";
        for (const std::string& folder : { templates, nodes, sitting })
            fs::create_directories(folder);
        gTemplateFSSpec = FolderSpec(templates);
        gNodeFSSpec = FolderSpec(nodes);
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(handler);
        // The handler learns of the sitting's folder only through this image, so the file must lie
        // where the group photos are put later.
        vorltest::WriteFileBytes(sitting + "/IMG_0001.jpg", { 0xFF, 0xD8 });
        FSSpec image {};
        ASSERT_EQ(PathToFSSpec(sitting + "/IMG_0001.jpg", &image), noErr);
        handler.AddFileToList(image);
        getMyPrintingPrefs()->doPromptForEditableText = 1;
        getMyPrintingPrefs()->doPromptForFileOverlay = 0;
    }
    void TearDown() override
    {
        fScope.reset();
        *getMyPrintingPrefs() = fSavedPrinting;
        gTemplateFSSpec = fSavedTemplates;
        gNodeFSSpec = fSavedNodes;
    }

    // A canvas request printing the template.
    void Request(TGeneralPrintHandler& request, const char* templateName)
    {
        // Clears what an earlier call left, since one test calls Request several times on the same
        // canvas.
        initializeCanvasStruct(&fCanvas);
        fCanvas.useCanvas = 1;
        CopyCanvasString(fCanvas.name, CStr255_AC(templateName).Data());
        CopyCanvasString(fCanvas.templateInfo.templateFile.name, CStr255_AC(templateName).Data());
        fCanvas.templateInfo.templateMode1 = 1;
        request.PrintWhat(cPrint_Canvas, true, false);
        // The canvas is passed by address and the request is questioned after this method has
        // returned, so it is a member of the fixture and not a local.
        request.SetCanvasToPrint(&fCanvas, kType);
    }

    // Declared before fScope and therefore destroyed after it, so the scope never outlives the
    // handler it was given.
    imagelisttest::NamedImagesHandler handler;
    std::string templates, nodes, sitting;

private:
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
    FSSpec fSavedTemplates {};
    FSSpec fSavedNodes {};
    tPrintingPrefs fSavedPrinting {};
    tNewCanvasSizesVersion14 fCanvas {};
};

// The texts of the template and of its node are asked for in one window;
// the count and the texts per number take both.
TEST_F(TemplateValidation, TextsOfTheTemplateAndItsNodesAreAskedForOnce)
{
    WriteLayout(nodes + "/Name Plate", { EditText(2) });
    WriteLayout(templates + "/Card", { EditText(7), Node("Name Plate") });
    TGeneralPrintHandler request;
    Request(request, "Card");

    short indexes[50] {};
    EXPECT_EQ(request.ValidateForEditableTextForTemplate(Named("Card"), indexes), 2);
    short expected[50] {};
    expected[7] = 1;
    expected[2] = 1;
    // Comparing all 50 entries also catches a text counted under a wrong number.
    EXPECT_EQ(std::vector<short>(indexes, indexes + 50), std::vector<short>(expected, expected + 50));

    // The responder must stand before the call, because the window is modal and is answered while
    // the call runs.
    vorltest::ModalResponderScope confirm(MakeOSType("ok  "));
    EXPECT_EQ(request.ValidateAllTemplatesForEditableText(), 2);
    EXPECT_EQ(confirm.Posed().size(), 1u);
}

// The group photo of the template's number must be in the sitting's folder:
// a file of another number that begins with the same digits is not it.
TEST_F(TemplateValidation, GroupPhotoIsLookedForByItsWholeNumber)
{
    WriteLayout(templates + "/Group", { GroupPhoto("Group Photo 3") });
    WriteLayout(templates + "/First", { GroupPhoto("Group Photo 1") });
    TGeneralPrintHandler request;

    // One round: the only group photo in the folder, the button answered if an alert comes, the
    // expected result, and the name the alert must show. A null name means that no alert may
    // appear.
    struct Case {
        const char* what;
        const char* templateName;
        const char* inFolder;
        short answer;
        short result;
        const char* asked;
    };
    // Answer 1 goes on and gives 1, answer 2 stops and gives -1. The last case queues 2 and still
    // expects 1, which shows that the answer was not needed.
    const Case cases[] = {
        { "the photo is there", "Group", "GROUP PHOTO 3.jpg", 1, 1, nullptr },
        { "group 13 only, printing anyway", "Group", "GROUP PHOTO 13.jpg", 1, 1, "GROUP PHOTO 3" },
        { "group 13 only, stopped", "Group", "GROUP PHOTO 13.jpg", 2, -1, "GROUP PHOTO 3" },
        { "group 12 is not group 1", "First", "GROUP PHOTO 12.jpg", 2, -1, "GROUP PHOTO 1" },
        { "group 1 with a suffix", "First", "Group Photo 1 Smith.jpg", 2, 1, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what earlier rounds left, so that just this round's photo is present; removing a
        // file that does not exist is no error.
        for (const char* photo : { "GROUP PHOTO 3.jpg", "GROUP PHOTO 13.jpg", "GROUP PHOTO 12.jpg",
                                   "Group Photo 1 Smith.jpg" })
            fs::remove(sitting + "/" + photo);
        vorltest::WriteFileBytes(sitting + "/" + c.inFolder, { 0xFF, 0xD8 });
        Request(request, c.templateName);
        vorltest::RecordingAlertPresenter alerts;
        alerts.QueueAnswer(c.answer);
        vorltest::StderrCapture log;
        EXPECT_EQ(request.ValidateAllTemplatesForGroupPhoto(), c.result);
        // A template that could not be read might also pass without an alert, so the log must show
        // that it was read.
        EXPECT_EQ(log.Text().find("cannot be read"), std::string::npos);
        if (c.asked) {
            ASSERT_EQ(alerts.Alerts().size(), 1u);
            EXPECT_EQ(alerts.Alerts()[0].alertID, 1074);
            EXPECT_EQ(alerts.Alerts()[0].params[0], c.asked);
        } else {
            EXPECT_TRUE(alerts.Alerts().empty());
        }
    }

    // The numbers are collected for the look-up.
    CLongintList_AC numbers;
    // The folder now holds only the photo of group 1, yet group 3 is collected: this call lists
    // what the template needs and does not depend on what is there. The list counts from 1.
    EXPECT_EQ(request.ValidateForGroupPhotoForTemplate(Named("Group"), &numbers), 1);
    ASSERT_EQ(numbers.GetSize(), 1);
    EXPECT_EQ(numbers.At(1), 3);
}

} // namespace
