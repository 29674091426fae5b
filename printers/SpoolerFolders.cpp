#include "printers/SpoolerFolders.h"

#include "printers/PrintServerPrefs.h"

#include <stdexcept>

bool gDontWarnAgain = false;

short createImageAndJobFolders()
{
    throw std::logic_error("createImageAndJobFolders is not written yet");
}

short createImageAndJobFolders2()
{
    throw std::logic_error("createImageAndJobFolders2 is not written yet");
}

long FindFolderByName(short vRefNum, long dirID, CStr255_AC name)
{
    return FindFolderByNameCocoa(vRefNum, dirID, name);
}

long FindFolderByNameCocoa(short, long, CStr255_AC)
{
    throw std::logic_error("FindFolderByNameCocoa is not written yet");
}

bool validateSpoolerFolder()
{
    throw std::logic_error("validateSpoolerFolder is not written yet");
}

void LaunchSpoolerApp(bool)
{
    throw std::logic_error("LaunchSpoolerApp is not written yet");
}
