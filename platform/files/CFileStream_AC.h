#pragma once
// A stream over the data fork of an open TFile: the stream position is the
// file's mark, its size the fork's length. The file is not owned. A read
// past the end raises eofErr and moves nothing; an access while the file is
// not open raises fnOpnErr; other File Manager errors are raised as they
// come.

#include "base/CStream_AC.h"

class TFile;

class CFileStream_AC : public CStream_AC {
public:
    explicit CFileStream_AC(TFile* file = nullptr);
    ~CFileStream_AC() override;

    void SetFile(TFile* file) { fFile = file; }
    TFile* GetFile() const { return fFile; }

    void ReadBytes(void* buffer, long count) override;
    void WriteBytes(const void* buffer, long count) override;
    long GetPosition() const override;
    void SetPosition(long position) override;
    long GetSize() const override;

private:
    TFile* OpenFile() const;

    TFile* fFile { nullptr };
};
