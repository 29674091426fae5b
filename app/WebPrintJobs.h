#pragma once
// Print jobs from the print web server ("Vorl-Mullox.app") and the print
// station ("Vorl-PrintStation.app"): each `printJob` message is acknowledged
// ("Job received"), its image downloaded on a background thread into
// "VorlPrintStationFolder/<MM-DD-YYYY>" in the application folder, the
// package of its print code printed on the main thread and the outcome sent
// back. An `updatelistprintcodes` message is answered with the print codes
// annotated with the package names.
//
// The handler is reached only through the notification centre's dispatch
// (siblingMessageHooks().printWebServerMessage, connected by
// ConnectWebPrintJobs), after its check of the sender.
//
// One download at a time: gRunningInThread (foundation/ImageDownloadState.h)
// is set while it runs, and a job that comes meanwhile is acknowledged and
// waits its turn (each job gets its own answer). A job whose quantity is
// no whole number from 1 to the station's most prints is refused, and a job
// printed today already (known by what it asks for) is answered as such
// and not printed again. The download accepts http and https only, at most
// kWebPrintMaximumImageBytesSetting bytes, within the connect and total
// time-outs of the settings below.

#include "system/PlistValue.h"

#include <QString>

#include <cstddef>
#include <memory>

struct WebPrintHandOff;

// Settings (user defaults), with their defaults.
inline constexpr const char* kWebPrintMaximumImageBytesSetting = "webPrintMaximumImageBytes";
inline constexpr std::size_t kDefaultWebPrintMaximumImageBytes = 200u * 1024 * 1024;
inline constexpr const char* kWebPrintConnectTimeoutSetting = "webPrintConnectTimeout";
inline constexpr double kDefaultWebPrintConnectTimeout = 30;
inline constexpr const char* kWebPrintTimeoutSetting = "webPrintTimeout";
inline constexpr double kDefaultWebPrintTimeout = 300;

// What the job dictionary's archive may take in the input handler.
inline constexpr std::size_t kWebPrintJobBufferBytes = 32768;

// The folder of the images downloaded for web print jobs, in the application
// folder.
inline constexpr const char* kPrintStationFolderName = "VorlPrintStationFolder";

// The message of the print web server or the print station (user
// information). Main thread.
void doPrintWebServerAppNotifications(const PlistValue& userInfo);

class ImageDownloadController {
public:
    ImageDownloadController() = default;
    // Starts the download thread for `job` unless one runs: false (the job is
    // dropped) while gRunningInThread is set. Main thread.
    bool doSetupImageDownloadThread(const PlistValue& job);

    // Where a download goes and what it may take, read on the main thread
    // before the thread starts.
    struct Limits {
        std::size_t maximumBytes { kDefaultWebPrintMaximumImageBytes };
        double connectTimeout { kDefaultWebPrintConnectTimeout };
        double timeout { kDefaultWebPrintTimeout };
    };
    static Limits CurrentLimits();

    // The thread body: the download step, then gRunningInThread cleared.
    static void doSetupRunImageDLThread(PlistValue job, Limits limits, std::shared_ptr<WebPrintHandOff> handOff);
    // Downloads `url` whole into `savePath`: written under a temporary name
    // in its folder as it comes and renamed, so a failed download leaves
    // nothing. False,
    // with the reason in `error`, when the transfer or the write failed
    // (`downloadFailed` tells which).
    static bool DownloadToFile(const QString& url, const QString& savePath, const Limits& limits, QString* error,
                               bool* downloadFailed = nullptr);
    // The download step (download thread); its print step and error replies
    // go to the main thread through `handOff`.
    static void issueDownloadFileCommand(const PlistValue& job, const Limits& limits,
                                         const std::shared_ptr<WebPrintHandOff>& handOff);
    // The print step (main thread). `downloadedPath`: the file this job
    // downloaded (empty for a flash-card job), deleted after the print.
    static void printImage(PlistValue job, const QString& downloadedPath);
    // Sends `job` back as the reply.
    static void errorNotification(const PlistValue& job);
};

// At quit (main thread): a download still running hands its job to nothing,
// and a job handed over but not yet printed is dropped. The next download
// opens the hand-off again.
void CloseWebPrintJobHandOff();

// Connects the handler to the notification centre's hook.
void ConnectWebPrintJobs();
