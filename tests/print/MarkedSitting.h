#pragma once
// The current input handler of a print: `count` one-byte images of a fresh
// folder, the first `marked` of them marked; it tells which images were
// post-processed. Not the current handler any more once it goes.

#include "foundation/CurrentInputHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CLongintList_AC.h"
#include "files/Files.h"
#include "files/TFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace jobtest {

class MarkedSitting : public TVORLFileHandler {
public:
    MarkedSitting(int count, int marked)
    {
        const std::string folder = vorltest::TestRoot() + "/markedsitting";
        std::filesystem::create_directories(folder);
        for (int i = 1; i <= count; ++i) {
            const std::string path = folder + "/img" + std::to_string(i) + ".jpg";
            std::ofstream(path).put('x');
            auto* file = new TFile();
            FSSpec fileSpec {};
            EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr);
            EXPECT_EQ(file->Specify(fileSpec), noErr);
            EXPECT_TRUE(AddToList(file));
            GetFileList()->GetImage(short(i))->MarkImage(i <= marked);
        }
        setCurrentInputHandler(this);
    }
    ~MarkedSitting() override
    {
        setCurrentInputHandler(nullptr);
        ClearFileList();
    }
    bool IsValidFile(TFile*) override { return true; }
    std::vector<long> PostProcessed() const
    {
        std::vector<long> indexes;
        for (const FSSpec& file : fRemoveList)
            indexes.push_back(GetFileList()->IndexOfFile(file));
        std::sort(indexes.begin(), indexes.end());
        return indexes;
    }
};

} // namespace jobtest
