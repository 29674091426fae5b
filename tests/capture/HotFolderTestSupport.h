#pragma once
// A hot-folder sitting for the tests: a hot folder and a sitting folder under
// the test's root, a hot-folder handler that is the current input and camera
// handler with its sitting started, the preferences at their factory values
// with the camera kind, and a presenter that records the messages.

#include "prefs/InputPrefs.h"
#include "capture/TDummyCameraHandler.h"

#include "foundation/CurrentInputHandler.h"
#include "app/ViewClassRegistration.h"
#include "foundation/FileTestSupport.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "base/MacDates.h"
#include "files/TFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

namespace hotfoldertest {

// The names in a folder (dot-files and sidecars left out), sorted.
inline std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline void WriteBytes(const std::string& path, std::size_t size, unsigned char seed)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(seed + i * 7 + (i >> 9));
    vorltest::WriteFileBytes(path, bytes);
}

// On top of another fixture (`Base`) where a test needs both.
template <class Base = ::testing::Test>
class HotFolderSittingOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        setMyInputPrefToFactoryDefaults(getMyInputPrefs());
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        input = getMyInputPrefs();
        input->kind = kInputKindCamera;
        input->input = 15;
        input->promptToSave = 0;
        input->dummyCameraDelay = 0;
        copy = &getMyStartSittingPrefs()->copyImagePref;
        names = getBaseNamePrefPtr();
        names->type = 4; // the source's own name unless a test says otherwise
        hot = filetest::Scratch("Hot Folder");
        sitting = filetest::Scratch("Sitting");
        handler = std::make_unique<TDummyCameraHandler>();
        handler->IDummyCameraHandler();
        handler->SetHotFolderFSSpec(filetest::FolderSpec(hot));
        handler->SetStartSittingFSSpec(filetest::FolderSpec(sitting));
        handler->SetStartSitting(true);
        setCurrentInputHandler(handler.get());
        setCurrentCameraHandler(handler.get());
        setCheckForNewFiles(true);
    }

    void TearDown() override
    {
        handler->ClearFileList();
        handler->ClearSavedFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        handler.reset();
        SetWallClock(nullptr);
        Base::TearDown();
    }

    // Puts a file into the hot folder as the camera software would.
    std::string Drop(const std::string& name, std::size_t size = 4096, unsigned char seed = 1)
    {
        const std::string path = hot + "/" + name;
        WriteBytes(path, size, seed);
        return path;
    }

    std::vector<std::string> Listed() const
    {
        std::vector<std::string> listed;
        TImageFileList* list = handler->GetFileList();
        for (long i = 1; i <= list->GetSize(); ++i)
            listed.push_back(filetest::Name(list->GetImage(i)->GetFile()->GetFileSpec().name));
        return listed;
    }

    vorltest::RecordingAlertPresenter alerts;
    tInputPrefs* input { nullptr };
    tCopyImagesPref* copy { nullptr };
    tBaseNameStruct* names { nullptr };
    std::string hot;
    std::string sitting;
    std::unique_ptr<TDummyCameraHandler> handler;
};

class HotFolderSitting : public HotFolderSittingOn<> {};

} // namespace hotfoldertest
