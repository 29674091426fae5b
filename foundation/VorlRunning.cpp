#include "foundation/VorlRunning.h"

#include "system/Bundle.h"
#include "system/InstanceLock.h"

#include <QString>

bool isVorlRunning()
{
    std::string identifier = GetBundleInfoString("CFBundleIdentifier");
    if (identifier.empty())
        identifier = "com.vorl.vorlx";
    return !AcquireInstanceLock(QString::fromStdString(identifier));
}
