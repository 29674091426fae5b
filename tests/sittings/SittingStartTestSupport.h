#pragma once
// A sitting's start in tests: the application object with the application's
// view classes and resources, a main images folder of the test's own, the
// start-sitting preferences at their factory values, an input handler that
// receives the sitting folder, and the windows posed modally answered from
// a queue (texts typed into fields, then the button that closes the window).

#include "app/Vorl2000Application.h"
#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "prefs/StartSittingPrefs.h"

#include "framework/Controls.h"
#include "framework/Window.h"

#include "../foundation/FileTestSupport.h"
#include "ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace sittingstart {

// One answer of a posed window: the texts (UTF-8) or numbers put into its
// fields, then the code of the button that closes it.
struct WindowAnswer {
    std::map<std::string, std::string> texts;
    std::map<std::string, long> numbers;
    std::string button;
};

class SittingStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        fMainPath = filetest::Scratch("Main Images");
        const FSSpec main = filetest::FolderSpec(fMainPath);
        tSittingDirectoryStruct* dirs = getMySittingDirectoryPrefs();
        dirs->mainVRefNum = main.vRefNum;
        dirs->mainDirID = main.parID;
        fAppPath = filetest::Scratch("Application");
        const FSSpec app = filetest::FolderSpec(fAppPath);
        appvRefNum = app.vRefNum;
        appDirID = app.parID;
        sittingFSSpec = FSSpec { -9999, -9999, {} };
        SetModalResponder([this](TWindow* window) { return Answer(window); });
    }

    void TearDown() override
    {
        SetModalResponder(nullptr);
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        setMySittingDirectoryPrefToFactoryDefaults(getMySittingDirectoryPrefs());
        sittingFSSpec = FSSpec { -9999, -9999, {} };
    }

    IDType Answer(TWindow* window)
    {
        fPosed.push_back(window);
        if (fAnswers.empty())
            return MakeOSType("canc");
        const WindowAnswer answer = fAnswers.front();
        fAnswers.pop_front();
        for (const auto& [id, text] : answer.texts) {
            if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(Code(id))))
                field->SetTextUtf8(text);
        }
        for (const auto& [id, number] : answer.numbers) {
            if (auto* field = dynamic_cast<TNumberText*>(window->FindSubView(Code(id))))
                field->SetValue(number, false);
        }
        return Code(answer.button);
    }

    static OSType Code(const std::string& id)
    {
        OSType code = 0;
        for (std::size_t i = 0; i < 4; ++i)
            code = (code << 8) | static_cast<unsigned char>(i < id.size() ? id[i] : ' ');
        return code;
    }

    vorltest::RecordingAlertPresenter fAlerts;
    TVorl2000Application fApplication;
    imagelisttest::NamedImagesHandler fHandler;
    imagelisttest::CurrentHandlerScope fScope { fHandler };
    std::string fMainPath;
    std::string fAppPath;
    std::deque<WindowAnswer> fAnswers;
    std::vector<TWindow*> fPosed; // only counted: posed windows are closed afterwards
};

} // namespace sittingstart
