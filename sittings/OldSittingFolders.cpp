#include "sittings/OldSittingFolders.h"

#include "foundation/FileDeletion.h"
#include "foundation/ProgressIndicator.h"
#include "sittings/FolderItems.h"
#include "prefs/SittingDirectoryPrefs.h"

#include "base/MacDates.h"
#include "files/TFile.h"
#include "framework/Alerts.h"

#include <memory>

namespace {

constexpr short kProgressWindowID = 9003;
constexpr short kDeleteOldSittingAlert = 1070;
constexpr short kDeleteVideosAlert = 1093;
constexpr short kSkipAnswer = 2;
constexpr short kStopAnswer = 3;
constexpr unsigned long kSecondsPerDay = 86400;
constexpr unsigned long kSecondsPerHour = 3600;

// The current time of day moved back to the hour before midnight, then by
// `days` days.
unsigned long CutOff(short days)
{
    unsigned long now = 0;
    GetDateTime(&now);
    DateTimeRec today {};
    GetTime(&today);
    return now - static_cast<unsigned long>(days) * kSecondsPerDay - static_cast<unsigned long>(today.hour) * kSecondsPerHour
        - kSecondsPerHour;
}

enum class Answer { goOn, skip, stop };

Answer AskAbout(short alertID, const unsigned char* name)
{
    ParamText(name, nullptr, nullptr, nullptr);
    // Stop is the answer that changes nothing (also when the alert is missing).
    const short answer = MacAppAlert(alertID, nullptr, kStopAnswer);
    if (answer == kStopAnswer)
        return Answer::stop;
    return answer == kSkipAnswer ? Answer::skip : Answer::goOn;
}

// What is done with one old item of the main images folder; false stops
// the walk.
using OldItemAction = bool (*)(const FolderItem& item, const FSSpec& folder, bool ask);

// Walks the main images folder from its last item to its first and hands
// every visible old item to `action`.
void WalkOldItems(short days, bool ask, OldItemAction action)
{
    const tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    const short vRefNum = prefs->mainVRefNum;
    const long mainDirID = prefs->mainDirID;
    long count = 0;
    if (getFolderItemCount(vRefNum, mainDirID, count) != noErr)
        return;

    TMyProgressIndicator* progress = getTMyProgressIndicator();
    if (!ask)
        progress->Start(count, kProgressWindowID, CStr255_AC("Deleting Old Sitting Folders\xC9"), 0);
    const unsigned long cutOff = CutOff(days);
    for (long index = count; index >= 1; --index) {
        FolderItem item;
        if (getFolderItem(vRefNum, mainDirID, index, item, true) == noErr && !item.isInvisible) {
            std::unique_ptr<TFile> file(makeFileInFolder(vRefNum, mainDirID, item.name));
            unsigned long created = 0;
            if (file && file->GetCreationDate(created) == noErr && created != 0 && created < cutOff) {
                // Only a folder of that name is ever deleted: a plain file
                // is offered when asking but has no folder to delete.
                const FSSpec folder { vRefNum, item.isFolder ? item.dirID : 0, {} };
                if (!action(item, folder, ask))
                    break;
            }
        }
        if (!ask && progress->IsVisible())
            progress->Continue(1);
    }
    progress->Stop();
}

} // namespace

void deleteOldSittingFolders(short days, bool ask)
{
    WalkOldItems(days, ask, [](const FolderItem& item, const FSSpec& folder, bool ask) {
        if (ask) {
            const Answer answer = AskAbout(kDeleteOldSittingAlert, item.name);
            if (answer != Answer::goOn)
                return answer == Answer::skip;
        }
        if (item.isFolder)
            DeleteFolderAndContents(folder);
        return true;
    });
}

void deleteVideosInOldSittingFolders(short days, bool ask)
{
    WalkOldItems(days, ask, [](const FolderItem& item, const FSSpec& folder, bool ask) {
        if (!item.isFolder)
            return true;
        if (ask && doesFolderHaveVideoFiles(folder)) {
            const Answer answer = AskAbout(kDeleteVideosAlert, item.name);
            if (answer != Answer::goOn)
                return answer == Answer::skip;
        }
        DeleteVideoFilesInFolder(folder);
        return true;
    });
}

short daysForDeletionItem(short item)
{
    const short index = item - 1 < 1 ? 1 : short(item - 1);
    if (index <= 6)
        return short(index + 1);
    switch (index) {
    case 7:
        return 14;
    case 8:
        return 30;
    case 9:
        return 60;
    default:
        return 90;
    }
}
