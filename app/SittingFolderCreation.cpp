// The application's sitting-folder creation and the date and time texts
// that name sitting folders.

#include "app/Vorl2000Application.h"

#include "system/Log.h"

short TVorl2000Application::CreateCustomFolder()
{
    NSLog("CreateCustomFolder: not built yet");
    return -1;
}

void TVorl2000Application::GetDateString(DateTimeRec*, CStr31_AC& text)
{
    NSLog("GetDateString: not built yet");
    text = CStr31_AC();
}

void TVorl2000Application::GetTimeString(DateTimeRec*, CStr31_AC& text)
{
    NSLog("GetTimeString: not built yet");
    text = CStr31_AC();
}

void TVorl2000Application::BuildDateTimeString(CStr255_AC& name)
{
    NSLog("BuildDateTimeString: not built yet");
    name = CStr255_AC();
}

void TVorl2000Application::GetStartSittingFolderCreationStrings(CStr31_AC& date, CStr31_AC& time,
                                                                CStr255_AC& folderName, short)
{
    NSLog("GetStartSittingFolderCreationStrings: not built yet");
    date = CStr31_AC();
    time = CStr31_AC();
    folderName = CStr255_AC();
}
