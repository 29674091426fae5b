/*
 * Supplies the parts of a camera handler that do not depend on a particular camera: image
 * numbering, the list of saved copies, the temp file and the school filter, and it makes random
 * ids for names. The handler owns the list object, but the files in it are freed by
 * ClearSavedFileList, so ProcessFunction12 has to run before the handler is destroyed. IsValidFile
 * remembers the student it finds in fCurrentStudent, so one call influences the next.
 */
#include "capture/TCameraHandler.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "foundation/DateUtilities.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/FileIdentity.h"
#include "foundation/Kwelta_MUID.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CList_AC.h"
#include "files/Catalog.h"
#include "files/TFile.h"
#include "system/Log.h"

#include <QString>
#include <QStringList>

namespace {

bool sittingStarted()
{
    const TVORLFileHandler* handler = getCurrentInputHandler();
    return handler && handler->IsStartSitting();
}

} // namespace

TCameraHandler::TCameraHandler()
    : fSavedFileList(new CList_AC())
    , fTempFileSpec { gMiscellaneousFolder.vRefNum, gMiscellaneousFolder.parID, {} }
{
    fStartValue = fNextImageNumber;
}

TCameraHandler::~TCameraHandler()
{
    delete fSavedFileList;
}

short TCameraHandler::ProcessFunction6()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    // With 12 files in the sitting the next number is 13; without a current handler it is 1.
    fNextImageNumber = static_cast<short>((handler ? handler->GetNumberOfFiles() : 0) + 1);
    return 0;
}

short TCameraHandler::ProcessFunction12()
{
    ClearSavedFileList();
    return 0;
}

void TCameraHandler::ClearSavedFileList()
{
    // The list is 1-based and holds plain pointers, so the files are freed before the list forgets
    // them.
    for (long i = 1; i <= fSavedFileList->GetSize(); ++i)
        delete static_cast<TFile*>(fSavedFileList->At(i));
    fSavedFileList->DeleteAll();
}

bool TCameraHandler::GetTempFileSpec(FSSpec* fileSpec) const
{
    if (!fileSpec)
        return false;
    *fileSpec = fTempFileSpec;
    FSSpec probe = fTempFileSpec;
    return IsExistingFile(&probe);
}

bool TCameraHandler::IsValidFile(TFile* file)
{
    if (!file)
        return false;
    FInfo info {};
    // A file whose Finder info cannot be read is not refused here; the later tests decide.
    if (file->GetFinderInfo(info) == noErr) {
        if ((info.fdType == MakeOSType("TEXT") && info.fdCreator == MakeOSType("ZARe"))
            || info.fdType == MakeOSType("adpr"))
            return false;
    }
    const QString path = FSSpecToNSStringPath(file->GetFileSpec());
    if (path.isEmpty() || IsInvisibleItemAtPath(path.toStdString()))
        return false;

    const bool started = sittingStarted();
    if (!IsSchoolPhotographyMode() || !(started || gIsSpecialDbMode) || getMyInputPrefs()->alwaysShowAllCustomers)
        return true;

    // In a search by time the date window alone decides, both ends included, and the student's
    // name is not compared.
    if (gDoNewSearchByTime) {
        unsigned long created = 0;
        if (file->GetCreationDate(created) != noErr)
            return false;
        return created >= gBegDateRef && created <= gEndDateRef;
    }

    const FSSpec fileSpec = file->GetFileSpec();
    const CStr255_AC name = GetFullFileName(&fileSpec);
    if (fCurrentStudent.Bytes().starts_with("???") && !started) {
        const FSSpec folder { file->GetVolRefNum(), file->GetFileSpec().parID, {} };
        CStr255_AC student = getNextCustomerFromInfoFile(CStr255_AC(), folder);
        if (student.Length() == 0)
            student = getCustomerNameFromFileName(name);
        if (student.Length() == 0)
            student = CStr255_AC("???");
        fCurrentStudent = student;
    }
    // Whole ids, upper-cased (a to z only): student 12 never takes
    // 123_001.jpg or 1200_001.jpg, whether or not the database asks for
    // exact matches.
    CStr255_AC student = fCurrentStudent;
    convertStringToUpper(student);
    CStr255_AC fileStudent = getCustomerNameFromFileName(name);
    convertStringToUpper(fileStudent);
    return fileStudent == student;
}

QString getRandomHexNSString2()
{
    CocoaContext context;
    const QStringList parts = Kwelta_MUID::MUID().split('-');
    for (const QString& part : parts)
        NSLog("getRandomHexNSString2: %s", qUtf8Printable(part));
    return parts.join(QString());
}

QString getRandomHexNSString()
{
    return getRandomHexNSString2();
}

CStr255_AC getRandomHexString()
{
    const QString id = getRandomHexNSString();
    // An empty id gives an empty string, which callers can test for.
    if (id.isEmpty())
        return {};
    return CStr255_AC::FromUtf8(id.toStdString());
}
