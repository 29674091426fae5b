// The preview window's camera settings command: the window of the input's
// camera, posed modally, closed and freed.

#include "PreviewWindowFixture.h"

#include "capture/canon/CanonCameraControlWindow.h"
#include "capture/nikon/NikonCameraControlWindow.h"
#include "capture/nikon/NikonCapabilities.h"
#include "capture/nikon/NikonModuleControl.h"
#include "capture/nikon/TNikonCameraHandler.h"

#include "framework/Controls.h"

#include "support/ScriptedMAIDModule.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

using namespace prevwintest;

constexpr CommandNumber kCameraControlCommand = 1246;
constexpr UInt32 kGetSet = kNkMAIDCapOperation_Get | kNkMAIDCapOperation_Set;

class CameraControlCommand : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        const std::string resources = vorltest::UseTestResources();
        for (const auto& entry : fs::directory_iterator(resources))
            if (entry.path().string().ends_with(" Module.bundle"))
                fs::remove_all(entry.path());
        vorltest::MakeModuleBundle(resources + "/Type0015 Module.bundle");
        g_pMAIDEntryPoint = nullptr;
        pRefMod = nullptr;
        pRefSrc = nullptr;
        ulSrcID = 0;
        module.Module().caps.push_back({ kNikonCapModuleMode, kNkMAIDCapType_Unsigned, kGetSet });
        vorltest::ScriptedObject& body = module.Module().AddChild(kNkMAIDObjectType_Source, 5);
        vorltest::ScriptedCapability speeds { kNikonCapShutterSpeed, kNkMAIDCapType_Enum, kGetSet };
        speeds.arrayType = kNkMAIDArrayType_PackedString;
        speeds.elementBytes = 1;
        const std::string names("1/60\0" "1/125\0" "1/250", 17);
        speeds.bytes.assign(names.begin(), names.end());
        speeds.current = 1;
        body.caps.push_back(speeds);
        nikon = std::make_unique<TNikonCameraHandler>();
    }

    void TearDown() override
    {
        SetModalResponder(nullptr);
        PreviewWindowTest::TearDown();
        nikon.reset();
    }

    vorltest::ScriptedMAIDModule module;
    std::unique_ptr<TNikonCameraHandler> nikon;
};

TEST_F(CameraControlCommand, PosesTheWindowOfTheInputsCameraAndFreesIt)
{
    setCurrentCameraHandler(nikon.get());
    ASSERT_EQ(nikon->FindCamera(), 0);
    ASSERT_NE(nikon->GetModelHandler(), nullptr);
    ASSERT_NE(Open(), nullptr);
    window->DoSetupMenus();
    EXPECT_TRUE(IsCommandEnabled(kCameraControlCommand));

    enum class Kind { nikon, canon };
    struct Case {
        SInt16 input;
        TCameraHandler* camera;
        Kind kind;
        TNikonBaseCameraHandler* model;
    };
    for (const Case& c : { Case { 17, nikon.get(), Kind::nikon, nikon->GetModelHandler() },
                           Case { 18, &handler, Kind::canon, nullptr },
                           // A card reader: the Nikon window with nothing to talk to.
                           Case { 15, &handler, Kind::nikon, nullptr } }) {
        getMyInputPrefs()->input = c.input;
        setCurrentCameraHandler(c.camera);
        module.sets.clear();
        TWindow* posed = nullptr;
        bool nikonWindow = false;
        bool canonWindow = false;
        TNikonBaseCameraHandler* model = nullptr;
        bool shutterDimmed = false;
        short shutterItems = 0;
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
        {
            vorltest::StdoutCapture out;
            window->DoMenuCommand(kCameraControlCommand);
            log = out.Text();
        }
        SetModalResponder(nullptr);
        ASSERT_NE(posed, nullptr) << c.input;
        EXPECT_FALSE(IsOpen(posed)) << c.input; // closed and freed
        EXPECT_EQ(nikonWindow, c.kind == Kind::nikon) << c.input;
        EXPECT_EQ(canonWindow, c.kind == Kind::canon) << c.input;
        EXPECT_EQ(model, c.model) << c.input;
        if (c.kind == Kind::nikon) {
            EXPECT_EQ(shutterDimmed, c.model == nullptr) << c.input;
            EXPECT_EQ(shutterItems, c.model ? 3 : 0) << c.input;
        }
        EXPECT_TRUE(module.sets.empty()) << c.input;
        EXPECT_NE(log.find("Camera control window returned okay..."), std::string::npos) << c.input << log;
    }
}

} // namespace
