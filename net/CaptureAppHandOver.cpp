// The pictures the Nikon and Canon capture applications hand over: each
// message names a picture in the application's hand-over folder, which is
// copied into the sitting and then removed from that folder; the folder is
// swept when a sitting starts. The hand-over folder a message names is taken
// only inside the station's own hand-over root (the setting
// kCaptureHandOverRootSetting, by default the home folder's Pictures), and a
// file only when it lies inside the hand-over folder (symbolic links
// resolved): a message cannot make the station move or delete files anywhere
// else.

#include "net/CaptureApps.h"
#include "net/VorlNSNotificationCenter.h"

#include "foundation/FloatingAlert.h"
#include "prefs/InputPrefs.h"

#include "files/Sidecar.h"
#include "framework/Window.h"
#include "system/Log.h"
#include "system/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

#include <climits>
#include <cstdint>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kCustomerNotScannedAlert = "Please scan a valid barcode first\u2026";
constexpr const char* kNoStudent = "???";

bool hookAnswers(const std::function<bool()>& hook)
{
    return hook && hook();
}

bool isPreviewWindowOpen()
{
    return FindWindowWithIdentifier(MakeOSType("prev")) != nullptr;
}

std::string resolvedPath(const std::string& path)
{
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : std::string();
}

// Whether `path` is `root` or lies inside it (both resolved).
bool isInside(const std::string& path, const std::string& root)
{
    if (path.empty() || root.empty())
        return false;
    if (path == root)
        return true;
    const std::string prefix = root == "/" ? root : root + "/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

// The station's own root for the capture applications' hand-over folders.
std::string handOverRoot()
{
    const PlistValue setting = UserDefaults::standardUserDefaults().objectForKey(QString::fromLatin1(kCaptureHandOverRootSetting));
    const QString root = setting.isString() && !setting.toString().isEmpty() ? setting.toString()
                                                                             : QDir::homePath() + QStringLiteral("/Pictures");
    return resolvedPath(root.toStdString());
}

// Whether a capture application's message may make `folder` its hand-over
// folder; logged when not.
bool acceptableHandOverFolder(const char* maker, const QString& folder)
{
    const std::string root = handOverRoot();
    if (isInside(resolvedPath(folder.toStdString()), root))
        return true;
    NSLog("The %s capture application named %s as its hand-over folder, which is not inside %s: refused", maker,
          qUtf8Printable(folder), root.empty() ? "the hand-over root (missing)" : root.c_str());
    return false;
}

// The file `filePath` resolves to, when that is a regular file inside
// `folder` (both with their symbolic links resolved); empty otherwise.
std::string fileInsideFolder(const QString& folder, const QString& filePath)
{
    const std::string root = resolvedPath(folder.toStdString());
    const std::string file = resolvedPath(filePath.toStdString());
    if (root.empty() || file.empty())
        return std::string();
    const std::string prefix = root == "/" ? root : root + "/";
    if (file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0)
        return std::string();
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::string();
    return file;
}

void imageListChanged(long code, bool withLastImage)
{
    const CaptureAppHooks& hooks = captureAppHooks();
    if (hooks.imageListChanged)
        hooks.imageListChanged(code, withLastImage);
}

// Copies the hand-over file into the sitting, lists the copy and removes the
// file; false, and the file left, when the copy failed.
bool takeIntoSitting(const std::string& file)
{
    const CaptureAppHooks& hooks = captureAppHooks();
    std::string copy;
    if (!hooks.saveCopyInSittingFolder || !hooks.saveCopyInSittingFolder(file, copy)) {
        NSLog("The picture %s was not copied into the sitting: it stays in the hand-over folder", file.c_str());
        return false;
    }
    if (hooks.addFileToList)
        hooks.addFileToList(copy);
    return true;
}

void removeHandedOverFile(const std::string& file)
{
    if (::unlink(file.c_str()) != 0)
        NSLog("The handed-over picture %s could not be removed", file.c_str());
}

VorlNSNotificationCenter* notificationCenter(bool create)
{
    const CaptureAppHooks& hooks = captureAppHooks();
    return hooks.notificationCenter ? hooks.notificationCenter(create) : nullptr;
}

} // namespace

CaptureAppHooks& captureAppHooks()
{
    static CaptureAppHooks hooks;
    return hooks;
}

// ---- The two capture applications ----------------------------------------------

struct VorlNSNotificationCenter::CaptureApp {
    const char* maker;
    bool nikon;
    const char* folderKey;
    QString VorlNSNotificationCenter::* folder;
    std::function<bool()> SiblingMessageHooks::* enabled;
};

const VorlNSNotificationCenter::CaptureApp& VorlNSNotificationCenter::NikonCaptureApp()
{
    static const CaptureApp nikon { "Nikon", true, "prefSaveFolderPath", &VorlNSNotificationCenter::fFilePathToNikonImages,
                                    &SiblingMessageHooks::isNewNikonAppEnabled };
    return nikon;
}

const VorlNSNotificationCenter::CaptureApp& VorlNSNotificationCenter::CanonCaptureApp()
{
    static const CaptureApp canon { "Canon", false, "prefSaveFolderToPath", &VorlNSNotificationCenter::fFilePathToCanonImages,
                                    &SiblingMessageHooks::isNewCanonAppEnabled };
    return canon;
}

void VorlNSNotificationCenter::doNikonAppNotifications(const PlistValue& userInfo)
{
    doCaptureAppNotifications(NikonCaptureApp(), userInfo);
}

void VorlNSNotificationCenter::doCanonAppNotifications(const PlistValue& userInfo)
{
    doCaptureAppNotifications(CanonCaptureApp(), userInfo);
}

void VorlNSNotificationCenter::doCaptureAppNotifications(const CaptureApp& app, const PlistValue& userInfo)
{
    if (!userInfo.isDictionary())
        return;
    QString& handOverFolder = this->*app.folder;

    if (userInfo.contains("cameraStatus")) {
        if (app.nikon) {
            const QString cameraName = userInfo.value("cameraName").toString();
            if (const auto& setName = captureAppHooks().setNikonCameraName)
                setName(CStr255_AC::FromUtf8(cameraName.toStdString()));
            else
                NSLog("The Nikon capture application's camera: %s", qUtf8Printable(cameraName));
        }
        const auto status = static_cast<std::uint16_t>(userInfo.value("cameraStatus").toInteger());
        if (status == 0)
            imageListChanged(kCaptureAppCameraDisconnected, false);
        else if (status == 1)
            imageListChanged(kCaptureAppCameraStatusChanged, false);
        const QString named = userInfo.value(QString::fromLatin1(app.folderKey)).toString();
        if (acceptableHandOverFolder(app.maker, named))
            handOverFolder = named;
        return;
    }

    if (getMyInputPrefs()->enableCustomerOrderMode) {
        CStr255_AC student;
        const auto& currentStudent = siblingMessageHooks().currentStudent;
        if (currentStudent && currentStudent(student) && student == CStr255_AC(kNoStudent)) {
            myShowFloatingAlertWithString(QString::fromUtf8(kCustomerNotScannedAlert));
            return;
        }
    }
    const QString filePath = userInfo.value("filePath").toString();
    if (filePath.isEmpty())
        return;
    imageListChanged(kCaptureAppAcquiringImage, false);
    if (handOverFolder.isEmpty()) {
        const QString named = QFileInfo(filePath).absolutePath();
        if (!acceptableHandOverFolder(app.maker, named))
            return;
        handOverFolder = named;
    }
    if (!acceptableHandOverFolder(app.maker, handOverFolder))
        return;
    const std::string file = fileInsideFolder(handOverFolder, filePath);
    if (file.empty()) {
        NSLog("The %s capture application named %s, which is not a file of its hand-over folder %s: it is left alone", app.maker,
              qUtf8Printable(filePath), qUtf8Printable(handOverFolder));
        return;
    }
    if (!takeIntoSitting(file))
        return;
    imageListChanged(kCaptureAppFileNamed, true);
    imageListChanged(kCaptureAppFilesArrived, true);
    removeHandedOverFile(file);
}

void VorlNSNotificationCenter::doNikonAppNotificationWithFolderPath()
{
    doCaptureAppNotificationWithFolderPath(NikonCaptureApp());
}

void VorlNSNotificationCenter::doCanonAppNotificationWithFolderPath()
{
    doCaptureAppNotificationWithFolderPath(CanonCaptureApp());
}

void VorlNSNotificationCenter::doCaptureAppNotificationWithFolderPath(const CaptureApp& app)
{
    const SiblingMessageHooks& hooks = siblingMessageHooks();
    const QString& handOverFolder = this->*app.folder;
    if (!hookAnswers(hooks.*app.enabled) || !hookAnswers(hooks.isStartSitting) || !isPreviewWindowOpen() || handOverFolder.isEmpty())
        return;
    if (!acceptableHandOverFolder(app.maker, handOverFolder))
        return;
    const QStringList names = QDir(handOverFolder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (!name.contains(QLatin1String(".JPG")) && !name.contains(QLatin1String(".jpg")))
            continue;
        const QString path = handOverFolder + QLatin1Char('/') + name;
        const std::string file = fileInsideFolder(handOverFolder, path);
        if (file.empty()) {
            NSLog("%s is not a file of the hand-over folder: it is left alone", qUtf8Printable(path));
            continue;
        }
        // The capture application may still be writing it: the next sweep takes it.
        if (IsFileBeingWritten(file)) {
            NSLog("%s is still being written: it is taken at the next sweep", file.c_str());
            continue;
        }
        if (takeIntoSitting(file))
            removeHandedOverFile(file);
    }
}

// ---- Free functions ---------------------------------------------------------------

bool setupListenerForNikonApp()
{
    VorlNSNotificationCenter* center = notificationCenter(true);
    return center && center->setupListenerForNikonApp();
}

bool setupListenerForCanonApp()
{
    VorlNSNotificationCenter* center = notificationCenter(true);
    return center && center->setupListenerForCanonApp();
}

void destroyListenerForNikonApp()
{
    if (VorlNSNotificationCenter* center = notificationCenter(false))
        center->destroyListerForChildApps();
}

void doNewNikonFolderCheck()
{
    // The sweep itself asks whether the capture mode is on.
    if (VorlNSNotificationCenter* center = notificationCenter(false))
        center->doNikonAppNotificationWithFolderPath();
}

void doNewCanonFolderCheck()
{
    // The sweep itself asks whether the capture mode is on.
    if (VorlNSNotificationCenter* center = notificationCenter(false))
        center->doCanonAppNotificationWithFolderPath();
}
