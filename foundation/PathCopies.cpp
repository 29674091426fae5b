/*
 * Copies single files and whole folder trees by path through std::filesystem, with error codes
 * turned into a message for the caller. A single file is written to a hidden sibling first and
 * renamed over its destination, and then its sidecar is handled. A folder is built in place by the
 * recursive copyTree, and its public wrapper removes the partial tree if any item fails.
 */
#include "foundation/PathCopies.h"

#include "files/Sidecar.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A name beside `to` that no other copy uses at the same time.
fs::path temporarySibling(const fs::path& to)
{
    // Process id and counter together keep names apart between processes and within one: for
    // b.tif, process 812 and a first call the name is .~b.tif.812.0.partial.
    static std::atomic<unsigned> counter { 0 };
    return to.parent_path() / (".~" + to.filename().string() + "." + std::to_string(::getpid()) + "."
                               + std::to_string(counter.fetch_add(1)) + ".partial");
}

bool copyTree(const fs::path& from, const fs::path& to, std::string& error)
{
    std::error_code ec;
    if (!fs::create_directory(to, ec) || ec) {
        error = "cannot make " + to.string() + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    fs::directory_iterator it(from, ec);
    if (ec) {
        error = "cannot list " + from.string() + ": " + ec.message();
        return false;
    }
    // When increment fails, the iterator becomes the end iterator and the loop stops; the check of
    // ec after the loop then reports it.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const fs::path source = it->path();
        const fs::path target = to / source.filename();
        // symlink_status doesn't follow links, so a link to a folder is copied as a link and never
        // descended into.
        const fs::file_status status = fs::symlink_status(source, ec);
        if (ec)
            break;
        if (fs::is_symlink(status))
            fs::copy_symlink(source, target, ec);
        else if (fs::is_directory(status)) {
            if (!copyTree(source, target, error))
                return false;
        } else if (fs::is_regular_file(status))
            fs::copy_file(source, target, fs::copy_options::none, ec);
        else {
            error = source.string() + " is neither a file, a folder nor a link";
            return false;
        }
        if (ec)
            break;
    }
    if (ec) {
        error = "cannot copy " + from.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

bool CopyFileAtPath(const std::string& from, const std::string& to, std::string& error)
{
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) {
        error = from + " is no file";
        return false;
    }
    const fs::path temporary = temporarySibling(to);
    if (!fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec) || ec) {
        error = ec ? ec.message() : std::string("the copy failed");
        // The message is taken before this call, because remove overwrites ec.
        fs::remove(temporary, ec);
        return false;
    }
    // The temporary lies in the destination's own folder, so this is a rename within one folder
    // and replaces an existing file in one step.
    fs::rename(temporary, to, ec);
    if (ec) {
        error = ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    CopySidecarAlong(from, to);
    return true;
}

bool CopyFolderTreeAtPath(const std::string& from, const std::string& to, std::string& error)
{
    std::error_code ec;
    if (!fs::is_directory(from, ec)) {
        error = from + " is no folder";
        return false;
    }
    // Looks at the entry itself, so even a link whose target is missing counts as existing.
    if (fs::exists(fs::symlink_status(to, ec))) {
        error = to + " exists";
        return false;
    }
    if (copyTree(from, to, error))
        return true;
    fs::remove_all(to, ec);
    return false;
}
