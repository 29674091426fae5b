#include "net/VorlNSNotificationCenter.h"

#include "system/AppleEvents.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/Notifications.h"

namespace {

QString applicationName()
{
    std::string name = GetBundleInfoString("CFBundleName");
    if (name.empty())
        name = "VORL-X";
    return QString::fromStdString(name);
}

} // namespace

VorlNSNotificationCenter::VorlNSNotificationCenter() = default;
VorlNSNotificationCenter::~VorlNSNotificationCenter() = default;

void VorlNSNotificationCenter::setup()
{
    if (fListener)
        return;
    fListener = std::make_unique<NotificationListener>(
        [](const std::string& sender, const QString& name, const QString& object, const PlistValue& userInfo) {
            const QString senderApp = userInfo.value("senderApp").toString();
            const bool known = !senderApp.isEmpty() && BusSenderOwnsCompanionName(sender, senderApp.toStdString());
            NSLog("notification %s (%s) from %s [%s]: %s", qUtf8Printable(name), qUtf8Printable(object), qUtf8Printable(senderApp),
                  sender.c_str(), known ? "received" : "dropped, the sender is not that companion");
        });
}

void VorlNSNotificationCenter::setupListenerForChildApps()
{
    NSLog("VorlNSNotificationCenter setupListenerForChildApps");
}

void mySendNotification(CStr255_AC text)
{
    PlistValue info = PlistValue::Dictionary();
    info.insert("senderApp", PlistValue(applicationName()));
    info.insert("notificationMessage", PlistValue(QString::fromStdString(text.ToUtf8())));
    PostDistributedNotification("myNotification", "test", info);
}

void mySendNotificationWithArray(const PlistValue& array)
{
    PlistValue info = PlistValue::Dictionary();
    info.insert("senderApp", PlistValue(applicationName()));
    info.insert("notificationArray", array.isArray() ? array : PlistValue::Array());
    PostDistributedNotification("myNotificationWithArray", "test", info);
}
