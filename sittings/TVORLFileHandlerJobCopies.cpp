// The input handler's copies of images for background print jobs.

#include "sittings/TVORLFileHandler.h"
#include "base/CLocaleText.h"

#include "foundation/FileCopying.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "sittings/CanvasBeingPrinted.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "base/MacException_AC.h"
#include "base/MacRoman.h"
#include "files/Catalog.h"
#include "files/Sidecar.h"
#include "files/TFile.h"
#include "system/Log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Characters a URL allows as they are (the rest is escaped).
bool allowedInURL(unsigned char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    // strchr also finds the terminating zero of its string, so a zero byte has to be excluded
    // separately. The percent sign is not in the list and is therefore escaped itself.
    return std::strchr("!#$&'()*+,-./:;=?@_~", c) != nullptr && c != 0;
}

std::string percentEscaped(const std::string& utf8Path)
{
    static const char kHex[] = "0123456789ABCDEF";
    // The escapes stand for MacRoman bytes, not UTF-8: "é" becomes %8E, not %C3%A9.
    const std::string macRoman = Utf8ToMacRoman(utf8Path);
    std::string out;
    // The bytes must be unsigned: with a signed char, values from 0x80 up would give negative
    // indexes into kHex.
    for (unsigned char c : macRoman) {
        if (c < 0x80 && allowedInURL(c)) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool pathExists(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a symbolic link whose target is gone still counts as taking
    // the name.
    return ::lstat(path.c_str(), &st) == 0;
}

// The stem (before the last ".") and the tail (from it on) of a name.
void splitName(const std::string& name, std::string& stem, std::string& tail)
{
    // Only the last dot counts: "a.b.jpg" gives "a.b" and ".jpg". The tail keeps its dot and is
    // empty when there is none.
    const auto dot = name.rfind('.');
    stem = dot == std::string::npos ? name : name.substr(0, dot);
    tail = dot == std::string::npos ? std::string() : name.substr(dot);
}

// Step 5: the source's name, or "<stem>_t<n><tail>" (the stem cut so that
// the name stays within 31 characters) for the first n not in the folder.
CStr255_AC freeCopyName(short vRefNum, long dirID, const CStr255_AC& sourceName)
{
    FSSpec probe {};
    // Any result other than noErr counts as a free name, here and in the loop.
    if (FSMakeFSSpec(vRefNum, dirID, sourceName, &probe) != noErr)
        return sourceName;
    std::string stem;
    std::string tail;
    splitName(std::string(sourceName.Bytes()), stem, tail);
    CStr255_AC candidate = sourceName;
    for (long n = 1; n <= 4999; ++n) {
        const std::string number = std::to_string(n);
        // With a stem of 27 characters, ".jpg" and n = 1, the length would be 34, so the stem is
        // cut to 24 and the name is exactly 31. At n = 10 the number grows by a digit and the stem
        // shrinks to 23.
        if (stem.size() + 2 + number.size() + tail.size() > 31) {
            const long keep = 31 - long(number.size() + tail.size() + 2);
            // A long tail can make keep negative, which would turn into a huge size without the
            // lower bound of zero.
            stem.resize(std::size_t(std::max(0L, keep)));
        }
        candidate = CStr255_AC((stem + "_t" + number + tail).c_str());
        if (FSMakeFSSpec(vRefNum, dirID, candidate, &probe) != noErr)
            break;
    }
    return candidate;
}

// Step 8: the copy takes the image's full name, or "<stem> copy <n>.<ext>";
// nothing is replaced and a copy that has the name already keeps it.
void giveFullName(FSSpec& copy, const CStr255_AC& fullName)
{
    std::string name(fullName.Bytes());
    // A slash would act as a separator in the POSIX paths used for the rename, so it becomes a
    // colon.
    std::replace(name.begin(), name.end(), '/', ':');
    std::string copyPath;
    if (FSSpecToPath(copy, copyPath) != noErr)
        return;
    std::string stem;
    std::string tail;
    splitName(name, stem, tail);
    // Round 0 tries the full name itself, later rounds "Anna copy 1.jpg", "Anna copy 2.jpg" and so
    // on. If all of them are taken, the copy keeps its present name.
    for (int n = 0; n <= 500; ++n) {
        const std::string candidate = n == 0 ? name : stem + " copy " + std::to_string(n) + tail;
        FSSpec target {};
        const OSErr made = FSMakeFSSpec(copy.vRefNum, copy.parID, CStr255_AC(candidate.c_str()), &target);
        std::string targetPath;
        // "File not found" is the welcome answer for a new name and still yields a path; other
        // errors are passed on to the test below.
        const OSErr pathMade = made == noErr || made == fnfErr ? FSSpecToPath(target, targetPath) : made;
        if (pathMade != noErr && pathMade != fnfErr) {
            NSLog("SaveAndReturnSavedFSSpec: the copy keeps its name (the full name cannot be a file name)");
            return;
        }
        // Must come before the existence test, or the copy would find itself in the way and be
        // renamed to "copy 1".
        if (targetPath == copyPath)
            return;
        if (pathExists(targetPath))
            continue;
        // The name can be taken between the test above and this call, so EEXIST simply moves on to
        // the next number.
        const int error = RenameNoReplace(copyPath, targetPath);
        if (error == EEXIST)
            continue;
        if (error != 0) {
            NSLog("SaveAndReturnSavedFSSpec: the copy could not be renamed (errno %d)", error);
            return;
        }
        // The sidecar follows only once the rename has succeeded, so the two do not end up under
        // different names.
        MoveSidecarAlong(copyPath, targetPath);
        const auto slash = targetPath.rfind('/');
        DropCatalogSnapshot(targetPath.substr(0, slash));
        // Updates the caller's spec, which would otherwise still name the file from before the
        // rename.
        PathToFSSpec(targetPath, &copy);
        return;
    }
}

} // namespace

short TVORLFileHandler::SetCurrentPathForFileWithErrorCode(FSSpec file)
{
    // Cleared first, so that after an error the path is empty and not that of the previous image.
    std::memset(fCurrentPath, 0, sizeof fCurrentPath);
    std::string path;
    const OSErr error = FSSpecToPath(file, path);
    if (error != noErr) {
        NSLog("SetCurrentPathForFileWithErrorCode: no path (%d)", int(error));
        return error;
    }
    // The limit applies to the escaped text, in which one escaped character takes three bytes.
    const std::string escaped = percentEscaped(path);
    // A job whose tail names no image cannot be printed: a path that does
    // not fit is an error, and no job is written.
    if (escaped.size() >= sizeof fCurrentPath) {
        NSLog("SetCurrentPathForFileWithErrorCode: the path does not fit (%zu bytes)", escaped.size());
        return bdNamErr;
    }
    // No terminator is copied: the text is shorter than the buffer, and the cleared bytes after it
    // end the string.
    std::memcpy(fCurrentPath, escaped.data(), escaped.size());
    return noErr;
}

short TVORLFileHandler::SaveAndReturnSavedFSSpec(short vRefNum, long dirID, long index, FSSpec* saved)
{
    if (!fImageList || index < 1 || index > fImageList->GetSize() || !saved)
        return paramErr;
    TImageFileObject* image = fImageList->GetImage(index);
    if (!image || !image->GetFile())
        return paramErr;
    FSSpec source {};
    image->GetFile()->GetFileSpec(source);
    const CStr255_AC fullName = image->GetFileName();
    if (gProgressIndicator) {
        gProgressIndicator->SetText1(CStr255_AC(source.name));
        gProgressIndicator->SetFileName(fullName);
    }

    // Done before any copying, so a path that cannot be used leaves no file behind in the job's
    // folder.
    const short pathError = SetCurrentPathForFileWithErrorCode(source);
    if (pathError != noErr) {
        // The operator is told which item of which package to send again.
        const CStr255_AC canvasName = getCanvasBeingPrintedName();
        std::string message = "Writing the image file '" + std::string(fullName.Bytes())
            + "' failed with error code: " + std::to_string(pathError) + "\rYou will need to send the canvas item '"
            + std::string(canvasName.Bytes()) + "' in package '" + std::string(fPackageName.Bytes()) + "' again";
        DisplayNormalMessage(message.c_str());
        Throw_AC(0);
    }

    // A video's still frame names its video beside it.
    std::memset(fVideoFilePath, 0, sizeof fVideoFilePath);
    const std::string lower = AsciiLowercased(fullName.Bytes());
    if (lower.find(".mp4.jpg") != std::string::npos || lower.find(".mov.jpg") != std::string::npos) {
        // The lower-case name serves only for the test; the video's name keeps its case. Dropping
        // the four characters of ".jpg" turns "Clip.MOV.jpg" into "Clip.MOV".
        const std::string videoName(fullName.Bytes().substr(0, fullName.Length() - 4));
        FSSpec video {};
        std::string videoPath;
        const OSErr made = FSMakeFSSpec(source.vRefNum, source.parID, CStr255_AC(videoName.c_str()), &video);
        const OSErr pathMade = made == noErr || made == fnfErr ? FSSpecToPath(video, videoPath) : made;
        // The video need not exist for its path to be stored. Unlike the image path it is not
        // escaped, and if it does not fit, the field stays empty without failing the job.
        if ((pathMade == noErr || pathMade == fnfErr) && !videoPath.empty() && videoPath.size() < sizeof fVideoFilePath)
            std::memcpy(fVideoFilePath, videoPath.data(), videoPath.size());
    }

    // The copy is made under the source spec's own name first; the full name is given afterwards
    // by renaming.
    const CStr255_AC copyName = freeCopyName(vRefNum, dirID, CStr255_AC(source.name));
    FSSpec folder {};
    folder.vRefNum = vRefNum;
    folder.parID = dirID;
    FSSpec copy = doCocoaServerCopyCreateUnique(source, folder, copyName);
    // An empty name in the returned spec is the sign that the copy failed.
    if (copy.name[0] == 0) {
        NSLog("SaveAndReturnSavedFSSpec: image file '%s' could not be copied",
              MacRomanToUtf8(fullName.Bytes()).c_str());
        return ioErr;
    }
    // A failed rename is not an error here: the copy exists and is returned under the name it has.
    giveFullName(copy, fullName);
    *saved = copy;
    return noErr;
}
