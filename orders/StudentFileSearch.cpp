/*
 * Collects a student's files by running a shell script over a folder and handing the files it
 * names to the current input handler. The script's answer comes back as one string, which is cut
 * into lines; each line is taken as a path relative to the folder and checked on disk before use.
 * A path that readDictionaryFileandProcess2 accepts ends the whole search, and files added before
 * it stay on the list. A null answer is the case that brings up the alert.
 */
#include "orders/StudentFileSearch.h"

#include "foundation/BundleScripts.h"
#include "foundation/CocoaContext.h"
#include "foundation/CocoaUtilities.h"
#include "foundation/CurrentInputHandler.h"
#include "orders/PreviewSelectionFiles.h"
#include "sittings/TVORLFileHandler.h"

#include "files/Files.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "system/Log.h"

#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <string>
#include <vector>

namespace {

// The path of the resource script, or empty when it is missing or may not run.
std::string bundleScript(const char* name)
{
    std::string path;
    return FindBundleScript(name, path) == BundleScriptState::kFound ? path : std::string();
}

void showNothingFound(const QString& code, const QString& folder)
{
    const QString detail = QStringLiteral("found NOTHING for code[%1]\nin folder:\n[%2]\n\n").arg(code, folder);
    NSLog("OOPS... %s", detail.toUtf8().constData());
    if (AlertPresenter* presenter = GetAlertPresenter())
        presenter->ShowAlertPanel((QStringLiteral("OOPS...\n") + detail).toStdString(), "ok");
}

} // namespace

void doNewSearchInAllDaysFolders(const CStr255_AC& code, const QString& folder)
{
    CocoaContext context;
    const QString student = CStr255ToNSString(code);
    NSLog("%s\n\n\n", QString(44, QLatin1Char('=')).toUtf8().constData());
    const std::string script = bundleScript("getnewestfiles.sh");
    NSLog("latexpath = %s", script.c_str());
    const std::vector<std::string> command { "/bin/sh", script, folder.toStdString(), "100", student.toStdString() };
    NSLog("     cmd = [/bin/sh \"%s\" \"%s\" 100 \"%s\"]", script.c_str(), command[2].c_str(), command[4].c_str());
    // A missing script gives a null QString and so ends in the alert below. An answer that is
    // empty but not null passes that test and reaches the loop.
    const QString response = script.empty() ? QString() : runShellCommand(command);
    NSLog("response = [%s]", response.isNull() ? "(null)" : response.toUtf8().constData());
    if (response.isNull()) {
        showNothingFound(student, folder);
        return;
    }
    const QStringList lines = response.trimmed().split(QLatin1Char('\n'));
    NSLog("arr has %lu objects = %s", static_cast<unsigned long>(lines.size()), response.trimmed().toUtf8().constData());
    for (QString line : lines) {
        // With the folder "/days", the line "./03-07/a.xml" becomes "/days/03-07/a.xml".
        if (line.startsWith(QLatin1String("./")))
            line = line.mid(2);
        const QString fullPath = folder + QLatin1Char('/') + line;
        // Splitting an empty answer still gives one empty line, which is dropped here.
        if (line.isEmpty() || !QFileInfo(fullPath).isFile()) {
            NSLog("something wrong w this formatted path?? = [%s]", fullPath.toUtf8().constData());
            continue;
        }
        if (readDictionaryFileandProcess2(student, fullPath))
            return;
        NSLog("adding fullpath = %s", fullPath.toUtf8().constData());
        TVORLFileHandler* handler = getCurrentInputHandler();
        if (!handler)
            continue;
        auto* file = new TFile();
        if (file->Specify(NSStringFilePathToFSSpec(fullPath)) != noErr) {
            // The handler has not been given this file yet, so it must be deleted here.
            delete file;
            continue;
        }
        NSLog("xmlURL = %s", QUrl::fromLocalFile(fullPath).toString().toUtf8().constData());
        NSLog("success");
        handler->AddFileToList(file);
    }
}
