#pragma once
// Shared pieces of the image-list tests: an input handler that takes the
// image files the system reads by name, a dependent that records what the
// list broadcasts, and a scope that makes a handler the current one.

#include "foundation/CurrentInputHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "foundation/ValidImageFileNames.h"

#include "base/MDependable_AC.h"
#include "files/TFile.h"

#include <string>
#include <utility>
#include <vector>

namespace imagelisttest {

// Takes the files whose names are image files of the system (".jpg", ...).
class NamedImagesHandler : public TVORLFileHandler {
public:
    bool IsValidFile(TFile* file) override { return file && isValidFileForHere(file->GetName()); }
};

// Records each broadcast: its code and the image object (or null).
class RecordingDependent : public MDependable_AC {
public:
    void DoUpdate(long code, MDependable_AC*, void* data, CDependencySpace_AC*) override
    {
        calls.emplace_back(code, data);
    }
    std::vector<long> Codes() const
    {
        std::vector<long> codes;
        for (const auto& call : calls)
            codes.push_back(call.first);
        return codes;
    }
    long Count(long code) const
    {
        long n = 0;
        for (const auto& call : calls)
            n += call.first == code;
        return n;
    }
    std::vector<std::pair<long, void*>> calls;
};

// Makes `handler` the current input handler while it lives; frees the
// handler's images at the end.
class CurrentHandlerScope {
public:
    explicit CurrentHandlerScope(TVORLFileHandler& handler)
        : fHandler(handler)
    {
        setCurrentInputHandler(&handler);
    }
    ~CurrentHandlerScope()
    {
        fHandler.ClearFileList();
        setCurrentInputHandler(nullptr);
    }
    CurrentHandlerScope(const CurrentHandlerScope&) = delete;
    CurrentHandlerScope& operator=(const CurrentHandlerScope&) = delete;

private:
    TVORLFileHandler& fHandler;
};

// The names of the listed images, in list order.
inline std::vector<std::string> ListedNames(TVORLFileHandler& handler)
{
    std::vector<std::string> names;
    for (long i = 1; i <= handler.GetFileList()->GetSize(); ++i) {
        const FSSpec& fileSpec = handler.GetFileList()->GetImage(i)->GetFile()->GetFileSpec();
        names.emplace_back(reinterpret_cast<const char*>(fileSpec.name + 1), fileSpec.name[0]);
    }
    return names;
}

} // namespace imagelisttest
