#include "sittings/TStartSittingHandler.h"

#include "system/Log.h"

bool TStartSittingHandler::ProcessFunction1()
{
    NSLog("TStartSittingHandler::ProcessFunction1: not built yet");
    return false;
}

bool TStartSittingHandler::GetFileName(long, CStr255_AC&)
{
    return false;
}

TCustomServerCopyHandler::TCustomServerCopyHandler()
{
    fStartValue = 1;
}

bool TCustomServerCopyHandler::ProcessFunction1()
{
    NSLog("TCustomServerCopyHandler::ProcessFunction1: not built yet");
    return false;
}

bool TCustomServerCopyHandler::ProcessFunction2()
{
    NSLog("TCustomServerCopyHandler::ProcessFunction2: not built yet");
    return true;
}

bool TCustomServerCopyHandler::GetFileName(long, CStr255_AC& name)
{
    NSLog("TCustomServerCopyHandler::GetFileName: not built yet");
    name = CStr255_AC();
    return false;
}

OSType TCustomServerCopyHandler::GetBaseName()
{
    NSLog("TCustomServerCopyHandler::GetBaseName: not built yet");
    return MakeOSType("canc");
}

TStartSittingHandler* createStartSittingHandler()
{
    return new TCustomServerCopyHandler;
}

void deleteStartSittingHandler(TStartSittingHandler* handler)
{
    delete handler;
}

OSType GetStartSittingIDWindow(short&, short&, CStr255_AC)
{
    NSLog("GetStartSittingIDWindow: not built yet");
    return MakeOSType("canc");
}

OSType GetPhotographerIDWindow(short& value, short& maximum)
{
    return GetStartSittingIDWindow(value, maximum, CStr255_AC("Please Enter Your Photographer ID:"));
}

OSType GetPCCardNumberWindow(short& value, short& maximum)
{
    return GetStartSittingIDWindow(value, maximum, CStr255_AC("Please Enter The PC-Card ID:"));
}
