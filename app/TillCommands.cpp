/*
 * Turns an event from the till into one action on the station. The handler takes a command word
 * and, for a midway order, a path out of the event's parameters, checks their lengths and passes
 * both to Perform, which compares the word with the known commands. The order reports act on the
 * authorization window, looked up anew for each event, and a word that matches none has no effect.
 */
#include "app/TillCommands.h"

#include "foundation/CompanionApps.h"
#include "foundation/Messages.h"
#include "orders/MidwayOrders.h"
#include "orders/PointOfSale.h"
#include "preview/PreviewNotifications.h"
#include "preview/TPreviewImageWindow.h"

#include "framework/Window.h"
#include "system/Log.h"

#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxCommandBytes = 255;
constexpr std::size_t kMaxMidwayPathBytes = 511;

std::string ItemText(const PlistValue& item)
{
    return item.isString() ? item.toString().toStdString() : std::string();
}

void Perform(const std::string& command, const std::string& midwayPath)
{
    // Null when no authorization window is found; the reports on an accepted, running or released
    // order then do nothing.
    TAuthorizationWindow* authorization = FindAuthorizationWindow();
    if (command == "TestWEXONewCustomer") {
        if (TPreviewImageWindow* preview = GetPreviewImageWindow())
            preview->DoSetDefaultsForWEXOCustomer();
        else
            mySendErrorNotification(CStr255_AC("Vorl Main Window could not open"), getSittingIDFromDictionary());
    } else if (command == "SwitchVorlToFront") {
        MyBringApplicationToFront(MakeOSType("ZARe"), MakeOSType("APPL"));
    } else if (command == "TestMidwayOrder") {
        getDictionary(midwayPath.c_str());
    } else if (command == "OrderStarted") {
        if (authorization)
            authorization->SetStatus("Order File Accepted");
    } else if (command == "OrderInProgress") {
        if (authorization)
            authorization->SetStatus("Order in Progress");
    } else if (command == "OrderHasError" || command == "CancelOrder") {
        DisplayNormalMessage(command == "CancelOrder" ? "Tillwo cancelled the order..."
                                                      : "Order has an error; please check...");
        // Looked up again after the message, so that CancelOrder acts on the window that exists
        // now and not on a pointer taken before the message was shown.
        if ((authorization = FindAuthorizationWindow()))
            authorization->CancelOrder();
    } else if (command == "ReleaseOrder") {
        if (authorization)
            authorization->ReleaseOrder();
    }
}

} // namespace

void DoHandleDoScriptCommandFromTillwoApp(long, TAppleEvent* event, TAppleEvent* reply)
{
    if (!event)
        return;
    std::string command;
    std::string midwayPath;
    // This text wins over item 1 of the direct object. When it cannot be read it is cleared, which
    // lets item 1 take its place below.
    if (event->HasParameter(MakeOSType("TEXT")) && event->GetTextParameter(MakeOSType("TEXT"), command) != noErr) {
        NSLog("Till command: the 'TEXT' parameter is not a text");
        command.clear();
    }
    const bool hasDirectObject = event->HasParameter(MakeOSType("----"));
    if (hasDirectObject) {
        const PlistValue& direct = event->GetParameters().value(QStringLiteral("----"));
        // A plain text reads as a list of one item.
        std::vector<PlistValue> items;
        if (direct.isArray()) {
            for (std::size_t i = 0; i < direct.count(); ++i)
                items.push_back(direct.at(i));
        } else if (direct.isString()) {
            items.push_back(direct);
        }
        if (items.empty()) {
            NSLog("Till command: the direct object is not a list or is empty");
            if (reply)
                reply->SetErrorNumber(errAEWrongDataType);
            return;
        }
        const std::string first = ItemText(items[0]);
        if (command.empty())
            command = first;
        // The path is the third item, and the second is not read: a list of "TestMidwayOrder", "x"
        // and "/a/b" gives the path "/a/b". With two items the path stays empty.
        if (items.size() > 2)
            midwayPath = ItemText(items[2]);
        NSLog("Till command: %zu items, command %zu bytes, path %zu bytes", items.size(), first.size(),
              midwayPath.size());
        // A path of 511 bytes is kept and one of 512 is dropped; the command itself is still
        // performed, with an empty path.
        if (midwayPath.size() > kMaxMidwayPathBytes) {
            NSLog("Till command: the midway order's path is longer than %zu bytes and is not used", kMaxMidwayPathBytes);
            midwayPath.clear();
        }
        if (command.empty()) {
            command = ItemText(direct);
            if (command.empty())
                NSLog("Till command: received with an empty string");
        }
    }
    if (command.size() > kMaxCommandBytes) {
        NSLog("Till command: a command of %zu bytes is none the station knows", command.size());
        return;
    }
    NSLog("Till command [%s]", command.c_str());
    Perform(command, midwayPath);
}
