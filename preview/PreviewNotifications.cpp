/*
 * Reports to a companion browser by distributed notification, reads a sitting id from a property
 * list and shows a demonstration picture on the external monitors. Both senders end in
 * PostBrowserNotification, which wraps the text in a dictionary. Error texts first go through
 * ErrorNotificationMessage, which turns them into a query string. Failures are logged or passed
 * over quietly; no function here reports one to its caller other than by a result of 0.
 */
#include "preview/PreviewNotifications.h"

#include "preview/TPreviewImageWindow.h"

#include "foundation/AppFolders.h"
#include "foundation/FolderCreation.h"
#include "imaging/Offscreen.h"
#include "imaging/QuickTimeReading.h"
#include "sittings/ExternalMonitors.h"

#include "files/Files.h"
#include "files/Folders.h"
#include "system/Log.h"
#include "system/Notifications.h"
#include "system/PlistValue.h"
#include "system/URLConnection.h"

#include <QDir>
#include <QString>

#include <string>

namespace {

constexpr const char* kNotificationName = "myNotification";
constexpr const char* kNotificationObject = "test";
// The name the browser application knows this application by.
constexpr const char* kSenderApp = "Vorl-X Quintelo";

} // namespace

// Reads the leading number of a text and ignores what follows: " -12ab" is trimmed, the scan stops
// at position 3 and the result is -12. "abc" or a lone sign leaves nothing to convert, so toLong
// fails and the result is 0.
long IntegerValueOf(const PlistValue& value)
{
    if (value.isNumber())
        return long(value.toInteger());
    if (!value.isString())
        return 0;
    const QString text = value.toString().trimmed();
    int end = 0;
    if (end < text.size() && (text[end] == '-' || text[end] == '+'))
        ++end;
    // The limit counts the sign as well and keeps the number within a 64-bit long. A text of 20
    // digits is cut to its first 18 rather than refused.
    while (end < text.size() && text[end].isDigit() && end < 18)
        ++end;
    bool ok = false;
    const long number = text.left(end).toLong(&ok);
    return ok ? number : 0;
}

void PostBrowserNotification(const std::string& message)
{
    PlistValue info = PlistValue::Dictionary();
    info.insert("senderApp", PlistValue(QString::fromLatin1(kSenderApp)));
    info.insert("errorMessage", PlistValue(QString::fromStdString(message)));
    if (!PostDistributedNotification(kNotificationName, kNotificationObject, info))
        NSLog("The notification \"%s\" to the browser could not be posted: no session bus", message.c_str());
}

std::string ErrorNotificationMessage(const CStr255_AC& text, long sittingID)
{
    // Each is one value of the browser's query: a '&', '=', '#' or '%' in
    // the text must not end it or start another parameter.
    const QString id = PercentEncodeQueryValue(QString::number(sittingID));
    const QString message = PercentEncodeQueryValue(QString::fromStdString(text.ToUtf8()));
    // Sitting 42 with the text "A&B" gives "?f=gs.error&sittingid=42&msg=A%26B".
    return "?f=gs.error&sittingid=" + id.toStdString() + "&msg=" + message.toStdString();
}

void mySendErrorNotification(CStr255_AC text, long sittingID)
{
    const std::string message = ErrorNotificationMessage(text, sittingID);
    NSLog("mySendErrorNotification: %s", message.c_str());
    PostBrowserNotification(message);
}

// A kind of 0 wins over the text, which is then ignored. With any other kind the text decides: the
// start-over text goes out bare, without a sitting id, and everything else becomes an error
// message with the window's own sitting number.
void TPreviewImageWindow::SendNotification(short kind, CStr255_AC text)
{
    if (kind == 0) {
        PostBrowserNotification(kReturnMessage);
    } else if (text == CStr255_AC(kStartOverMessage)) {
        PostBrowserNotification(kStartOverMessage);
    } else {
        const std::string message = ErrorNotificationMessage(text, fSittingNumber);
        NSLog("SendNotification: %s", message.c_str());
        PostBrowserNotification(message);
    }
}

// The caller cannot tell a stored 0, or a text without a leading number, from a missing file.
long getSittingIDFromDictionary()
{
    const std::string path = ExchangeFolderPath() + "/" + kSittingInfoFileName;
    NSLog("getSittingIDFromDictionary: %s", path.c_str());
    const PlistValue dictionary = PlistValue::ReadFile(path);
    if (!dictionary.isDictionary())
        return 0;
    return IntegerValueOf(dictionary.value("sittingid"));
}

void doDemoImage()
{
    FSSpec folder {};
    createNewFolder(CStr31_AC("DemoSlides"), gOverlayFilesFSSpec.vRefNum, gOverlayFilesFSSpec.parID, &folder);
    std::string path;
    if (folder.parID == -9999 || FSSpecToPath(FSSpec { folder.vRefNum, folder.parID, {} }, path) != noErr)
        return;
    // QDir matches these patterns without regard to case, so "a.jpg" is found too. The sorting
    // ignores case as well, which puts "a.jpg" before "B.JPG" and decides which picture is first.
    const QStringList pictures = QDir(QString::fromStdString(path))
                                     .entryList({ "*.JPG", "*.JPEG" }, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (pictures.isEmpty())
        return;
    const CStr255_AC name = CStr255_AC::FromUtf8(pictures.first().toStdString());
    FSSpec picture {};
    if (FSMakeFSSpec(folder.vRefNum, folder.parID, name.Data(), &picture) != noErr)
        return;
    GWorldPtr world = getGWorldFromFileSpec(picture);
    if (!world)
        return;
    ShowOnExternalMonitors(world, nullptr, picture.name);
    // The offscreen is made for this one call and is freed here, so ShowOnExternalMonitors must be
    // finished with it when it returns.
    myDisposeGWorld(world, false);
}
