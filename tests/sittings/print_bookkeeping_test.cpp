// The images a print has printed: each joins the save list (only with
// autoSaveAfterPrinting during a sitting) and the remove list, once.

#include "sittings/TVORLFileHandler.h"

#include "printers/PrintingPrefs.h"

#include "base/CLongintList_AC.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class BookkeepingHandler : public TVORLFileHandler {
public:
    static std::vector<long> Values(const CLongintList_AC& list)
    {
        std::vector<long> values;
        for (long i = 1; i <= list.GetSize(); ++i)
            values.push_back(list.At(i));
        return values;
    }
    std::vector<long> SaveList() const { return Values(*fSaveList); }
    std::vector<long> RemoveList() const { return Values(*fRemoveList); }
};

struct Case {
    const char* name;
    bool autoSave;
    bool inSitting;
    std::vector<short> printed;
    std::vector<long> saved;
    std::vector<long> removed;
};

const Case kCases[] = {
    { "saving in a sitting", true, true, { 4, 2, 4, 0, -1, 7, 2 }, { 4, 2, 7 }, { 2, 4, 7 } },
    { "saving outside a sitting", true, false, { 3, 1, 3 }, {}, { 1, 3 } },
    { "no saving", false, true, { 5, 5, 1 }, {}, { 1, 5 } },
    { "nothing printed", true, true, { 0, -1 }, {}, {} },
};

TEST(PrintBookkeeping, PrintedImagesJoinTheSaveAndRemoveListsOnce)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        getMyPrintingPrefs()->autoSaveAfterPrinting = c.autoSave ? 1 : 0;
        BookkeepingHandler handler;
        handler.SetStartSitting(c.inSitting);
        for (short index : c.printed)
            handler.PostProcessFile(index);
        EXPECT_EQ(handler.SaveList(), c.saved);
        EXPECT_EQ(handler.RemoveList(), c.removed);
    }
    getMyPrintingPrefs()->autoSaveAfterPrinting = 0;
}

} // namespace
