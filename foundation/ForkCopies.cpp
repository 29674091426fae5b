#include "ForkCopies.h"

#include "files/TFile.h"

#include <algorithm>
#include <vector>

namespace {

constexpr long kForkCopyStep = 4096;

// Opens the file and makes sure its resource fork is open too (a file object
// need not use its resource fork for OpenFile to open it).
OSErr OpenWithResourceFork(TFile* file)
{
    OSErr err = file->OpenFile();
    if (err == noErr && !file->IsRsrcForkOpen()) {
        SInt8 dataPermission = 0;
        SInt8 rsrcPermission = 0;
        file->GetPermissions(dataPermission, rsrcPermission);
        err = file->OpenRsrcFork(rsrcPermission);
    }
    return err;
}

// Copies the resource fork step by step: each step reads up to the buffer's
// size at the offset and writes what it got at the same offset. A read that
// fails having read nothing, or a failed write, ends the copy; the
// destination keeps what was written. A completed copy ends the destination
// fork where the source's ends.
void CopyResourceForkBytes(TFile* from, TFile* to)
{
    long size = 0;
    if (from->GetRsrcLength(size) != noErr || size < 0)
        return;
    std::vector<char> buffer(std::size_t(std::min(size, kForkCopyStep)));
    long offset = 0;
    long total = 0;
    for (;;) {
        from->SetRsrcMark(offset, fsFromStart);
        to->SetRsrcMark(offset, fsFromStart);
        long count = long(buffer.size());
        const OSErr readErr = from->ReadRsrc(buffer.data(), count);
        if (readErr != noErr && count == 0)
            break;
        long written = count;
        if (to->WriteRsrc(buffer.data(), written) != noErr)
            return;
        total += written;
        if (total >= size) {
            to->SetRsrcLength(total);
            return;
        }
        offset += kForkCopyStep;
    }
}

} // namespace

void myNewCopyResourceFork(TFile* from, TFile* to)
{
    if (from == nullptr || to == nullptr)
        return;
    OpenWithResourceFork(from);
    OpenWithResourceFork(to);
    CopyResourceForkBytes(from, to);
    from->CloseFile();
    to->CloseFile();
}

OSErr myNewCopyDataAndResourceFork(TFile* from, TFile* to)
{
    if (from == nullptr || to == nullptr)
        return paramErr;
    if (OSErr err = OpenWithResourceFork(from))
        return err;
    if (OSErr err = OpenWithResourceFork(to)) {
        from->CloseFile();
        return err;
    }

    // The data fork in one piece.
    long length = 0;
    if (from->GetDataLength(length) == noErr && length >= 0) {
        std::vector<char> data(static_cast<std::size_t>(length));
        from->SetDataMark(0, fsFromStart);
        to->SetDataMark(0, fsFromStart);
        long count = length;
        if (from->ReadData(data.data(), count) == noErr && count == length) {
            long written = count;
            if (to->WriteData(data.data(), written) == noErr)
                to->SetDataLength(written);
        }
    }

    CopyResourceForkBytes(from, to);
    from->CloseFile();
    to->CloseFile();
    return to->OpenFile();
}
