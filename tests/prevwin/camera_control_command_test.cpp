// The preview window's camera menu: its settings item poses the window of the
// input's camera, which is closed and freed after.

#include "PreviewWindowFixture.h"

#include "capture/canon/CanonCameraControlWindow.h"
#include "capture/nikon/NikonCameraControlWindow.h"
#include "capture/nikon/NikonCapabilities.h"
#include "capture/nikon/NikonModuleControl.h"
#include "capture/nikon/TNikonCameraHandler.h"

#include "framework/Controls.h"

#include "support/ScriptedMAIDModule.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace prevwintest;

constexpr CommandNumber kCameraControlCommand = 1246;
constexpr UInt32 kGetSet = kNkMAIDCapOperation_Get | kNkMAIDCapOperation_Set;

// Runs the camera menu against a scripted Nikon module instead of a real camera. SetUp describes
// the module and one body with three shutter speeds; the test then opens the preview window for
// several inputs and looks at the window its command poses.
class CameraControlCommand : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        // Any module bundle already in the test resources is removed, so that the one made below
        // is the only one there to be found.
        const std::string resources = vorltest::UseTestResources();
        for (const auto& entry : fs::directory_iterator(resources))
            if (entry.path().string().ends_with(" Module.bundle"))
                fs::remove_all(entry.path());
        vorltest::MakeModuleBundle(resources + "/Type0015 Module.bundle");
        // These globals belong to the process and may still describe the module of an earlier
        // test. They are cleared before the handler is made, so that it starts without an open
        // module or source.
        g_pMAIDEntryPoint = nullptr;
        pRefMod = nullptr;
        pRefSrc = nullptr;
        ulSrcID = 0;
        module.Module().caps.push_back({ kNikonCapModuleMode, kNkMAIDCapType_Unsigned, kGetSet });
        vorltest::ScriptedObject& body = module.Module().AddChild(kNkMAIDObjectType_Source, 5);
        vorltest::ScriptedCapability speeds { kNikonCapShutterSpeed, kNkMAIDCapType_Enum, kGetSet };
        speeds.arrayType = kNkMAIDArrayType_PackedString;
        speeds.elementBytes = 1;
        // The length is given because the names contain nulls, at which a plain C string would
        // end: 5 + 6 + 6 = 17 bytes, the last being the literal's own terminator. The literal is
        // in pieces because "\0" directly followed by "1" would be read as the single octal escape
        // \01.
        const std::string names("1/60\0" "1/125\0" "1/250", 17);
        speeds.bytes.assign(names.begin(), names.end());
        speeds.current = 1;
        body.caps.push_back(speeds);
        nikon = std::make_unique<TNikonCameraHandler>();
    }

    // The responder goes first, as it may refer to locals of a test that has ended. The handler is
    // freed last, so it still exists while the base class tears down.
    void TearDown() override
    {
        SetModalResponder(nullptr);
        PreviewWindowTest::TearDown();
        nikon.reset();
    }

    // Declared before the handler, so it is destroyed after it and the handler never outlives the
    // module it talks to.
    vorltest::ScriptedMAIDModule module;
    std::unique_ptr<TNikonCameraHandler> nikon;
};

// The camera menu of a started sitting: "Nikon Camera" for input type 17,
// "Canon Camera" for 18, whose "Camera Settings…" poses the body's window;
// an input without a camera of its own (15, a hot folder) gets no camera
// menu, nor does a sitting that was not started.
TEST_F(CameraControlCommand, TheCameraMenuPosesTheWindowOfTheInputsCameraAndFreesIt)
{
    setCurrentCameraHandler(nikon.get());
    // The camera must be found before the case table is built, because the table copies the model
    // handler's pointer.
    ASSERT_EQ(nikon->FindCamera(), 0);
    ASSERT_NE(nikon->GetModelHandler(), nullptr);

    enum class Kind { none, nikon, canon };
    struct Case {
        SInt16 input;
        bool started;
        TCameraHandler* camera;
        Kind kind;
        TNikonBaseCameraHandler* model;
        const char* title; // of the camera menu in the bar
    };
    // The last case has a Nikon input and a Nikon handler but no started sitting, which shows that
    // the input alone does not bring the menu.
    for (const Case& c : { Case { 17, true, nikon.get(), Kind::nikon, nikon->GetModelHandler(), "Nikon Camera" },
                           Case { 18, true, &handler, Kind::canon, nullptr, "Canon Camera" },
                           Case { 15, true, &handler, Kind::none, nullptr, nullptr },
                           Case { 17, false, nikon.get(), Kind::none, nullptr, nullptr } }) {
        SCOPED_TRACE(testing::Message() << "input " << c.input << (c.started ? " started" : " not started"));
        getMyInputPrefs()->input = c.input;
        // The started flag is set on the fixture's own handler in every case, also when the Nikon
        // handler is the current camera.
        handler.SetStartSitting(c.started);
        setCurrentCameraHandler(c.camera);
        ASSERT_NE(Open(), nullptr);
        // The menu bar is read after Open, since the input, the started flag and the camera
        // handler have to be in place when the window is opened. The camera menu is the one with
        // ID 16.
        const std::vector<short> bar = GetMenuBarIDs();
        const bool hasCameraMenu = std::find(bar.begin(), bar.end(), 16) != bar.end();
        EXPECT_EQ(hasCameraMenu, c.title != nullptr);
        if (c.title) {
            Str255 title = { 0 };
            GetMenuTitle(GetMenuHandle(16), title);
            EXPECT_EQ(CStr255_AC(title).ToUtf8(), c.title);
        }
        // Forgets the values set on the module so far, so that the check for an empty list below
        // covers only this round's camera window.
        module.sets.clear();
        TWindow* posed = nullptr;
        bool nikonWindow = false;
        bool canonWindow = false;
        TNikonBaseCameraHandler* model = nullptr;
        bool shutterDimmed = false;
        short shutterItems = 0;
        // The posed window is gone once the command returns, so everything worth knowing about it
        // is copied out here while it is alive. The answer "ok  " then ends the dialog.
        SetModalResponder([&](TWindow* shown) {
            posed = shown;
            auto* nikonControl = dynamic_cast<TNikonCameraControlWindow*>(shown);
            nikonWindow = nikonControl != nullptr;
            canonWindow = dynamic_cast<TMyCanonCameraControlWindow*>(shown) != nullptr;
            model = nikonControl ? nikonControl->GetModelHandler() : nullptr;
            if (auto* shutter = dynamic_cast<TPopup*>(shown->FindSubView(MakeOSType("shsp")))) {
                shutterDimmed = shutter->IsDimmed();
                shutterItems = shutter->GetNumberOfItems();
            }
            return MakeOSType("ok  ");
        });
        std::string log;
        bool chosen = false;
        std::string why;
        {
            // The inner block limits the capture of standard output to the command; the text is
            // taken before the capture ends.
            vorltest::StdoutCapture out;
            chosen = ChooseFromMenuBar(kCameraControlCommand, &why);
            log = out.Text();
        }
        // The responder holds references to this round's locals and must not outlast them.
        SetModalResponder(nullptr);
        window->Close();
        window = nullptr;
        const std::vector<short> after = GetMenuBarIDs();
        EXPECT_EQ(std::find(after.begin(), after.end(), 16), after.end()) << "the camera menu goes with the window";
        // For these cases the command cannot be chosen, so no window was posed and the checks
        // below do not apply.
        if (c.kind == Kind::none) {
            EXPECT_FALSE(chosen);
            EXPECT_EQ(posed, nullptr);
            continue;
        }
        ASSERT_TRUE(chosen) << why;
        ASSERT_NE(posed, nullptr);
        EXPECT_FALSE(IsOpen(posed)); // closed and freed
        EXPECT_EQ(nikonWindow, c.kind == Kind::nikon);
        EXPECT_EQ(canonWindow, c.kind == Kind::canon);
        // Null for the Canon case on both sides, because only a Nikon window is asked for its
        // model handler.
        EXPECT_EQ(model, c.model);
        if (c.kind == Kind::nikon) {
            EXPECT_FALSE(shutterDimmed);
            // One item for each name in the packed string of SetUp: 1/60, 1/125 and 1/250.
            EXPECT_EQ(shutterItems, 3);
        }
        // Opening the window and confirming it unchanged must not write anything to the camera.
        EXPECT_TRUE(module.sets.empty());
        EXPECT_NE(log.find("Camera control window returned okay..."), std::string::npos) << log;
    }
    handler.SetStartSitting(false);
}

} // namespace
