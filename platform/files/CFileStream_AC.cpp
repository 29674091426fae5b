/*
 * Moves bytes between a caller's buffer and a TFile's data fork, raising File Manager errors as
 * exceptions. The position lives in the file's mark, so moving that mark elsewhere moves the
 * stream too.
 */
#include "CFileStream_AC.h"

#include "TFile.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"

CFileStream_AC::CFileStream_AC(TFile* file)
    : fFile(file)
{
}

CFileStream_AC::~CFileStream_AC() = default;

TFile* CFileStream_AC::OpenFile() const
{
    if (!fFile || !fFile->IsOpen())
        Throw_AC(fnOpnErr);
    return fFile;
}

void CFileStream_AC::ReadBytes(void* buffer, long count)
{
    if (count < 0)
        Throw_AC(paramErr);
    TFile* file = OpenFile();
    long position = 0;
    long size = 0;
    ThrowIfOSErr_AC(file->GetDataMark(position));
    ThrowIfOSErr_AC(file->GetDataLength(size));
    // At position 90 of 100, a count of 20 is refused before any byte is read; subtracting avoids
    // the overflow position + count could hit.
    if (count > size - position)
        Throw_AC(eofErr);
    long got = count;
    const OSErr err = file->ReadData(buffer, got);
    if (err != noErr || got != count) {
        // The failed read may have advanced the mark, so it goes back to where the call began.
        file->SetDataMark(position);
        Throw_AC(err != noErr ? err : OSErr(eofErr));
    }
}

void CFileStream_AC::WriteBytes(const void* buffer, long count)
{
    if (count < 0)
        Throw_AC(paramErr);
    long written = count;
    ThrowIfOSErr_AC(OpenFile()->WriteData(buffer, written));
}

long CFileStream_AC::GetPosition() const
{
    long mark = 0;
    ThrowIfOSErr_AC(OpenFile()->GetDataMark(mark));
    return mark;
}

void CFileStream_AC::SetPosition(long position)
{
    TFile* file = OpenFile();
    long size = 0;
    ThrowIfOSErr_AC(file->GetDataLength(size));
    // A position equal to the size is accepted: it is the end of the fork.
    if (position < 0 || position > size)
        Throw_AC(paramErr);
    ThrowIfOSErr_AC(file->SetDataMark(position));
}

long CFileStream_AC::GetSize() const
{
    long size = 0;
    ThrowIfOSErr_AC(OpenFile()->GetDataLength(size));
    return size;
}
