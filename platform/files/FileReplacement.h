#pragma once
// Writing a file whole, for the writers of image and cache files: the new
// contents go into a temporary file beside the target (AtomicFileReplacement)
// that already carries the type and creator in its sidecar, and replace the
// target, sidecar and all, only once everything is written and on the disk.
// Until then the old file stays as it was; without a successful `Commit`
// nothing is left behind.

#include "base/AtomicFile.h"
#include "files/Files.h"

#include <memory>
#include <string>

class FileReplacement {
public:
    // `target` need not exist; its folder must. Type and creator 0 write no
    // Finder info.
    FileReplacement(const FSSpec& target, OSType fileType, OSType creator);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // noErr when the temporary file is ready, else why not.
    OSErr Status() const { return fStatus; }
    const std::string& TargetPath() const { return fPath; }

    // The streaming form: appends bytes (false once a write failed; the
    // reason is then in `Status`). Writers that need to seek use `fd()`.
    bool Write(const void* data, std::size_t size);
    int fd() const;
    // Tells the replacement that a writer using `fd()` failed.
    void Fail(OSErr err);

    // Flushes the temporary file and renames it over the target with its
    // sidecar; a new file gets `newFileMode` (0600 for customer data), a
    // replaced one keeps its mode. noErr, or the error (the target then is
    // as it was).
    OSErr Commit(unsigned newFileMode = 0644);

private:
    std::string fPath;
    std::unique_ptr<AtomicFileReplacement> fReplacement;
    OSErr fStatus { noErr };
    bool fCommitted { false };
};
