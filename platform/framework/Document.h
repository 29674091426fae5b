#pragma once
// TDocument: a document kept in a file. Read opens the file and calls
// DoRead; Save calls DoWrite on a new file beside the old one and puts it in
// the old one's place only when writing succeeded (the old contents stay
// intact on failure). The change count grows with every done command that
// causes a change and names the document as its object to notify, shrinks
// when one is undone, and is 0 after reading and saving.

#include "EventHandler.h"

#include "base/MacTypes.h"

class TFile;

class TDocument : public TEventHandler {
public:
    // Takes ownership of `file` (may be null: the document has no file yet).
    explicit TDocument(TFile* file = nullptr, TEventHandler* nextHandler = nullptr);
    ~TDocument() override;
    TDocument(const TDocument&) = delete;
    TDocument& operator=(const TDocument&) = delete;

    TFile* GetFile() const { return fFile; }
    void SetFile(TFile* file); // takes ownership; frees the old one

    OSErr Read();
    OSErr Save();

    long GetChangeCount() const { return fChangeCount; }
    void SetChangeCount(long count) { fChangeCount = count; }
    bool IsChanged() const { return fChangeCount != 0; }

    // Subclasses read and write their contents. `file` is open (data fork
    // with the file's permissions for reading, write permission for saving).
    virtual OSErr DoRead(TFile* file, bool forPrinting);
    virtual OSErr DoWrite(TFile* file, bool makingCopy);

    void DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                  CDependencySpace_AC* dependencySpace) override;
    void DoSetupMenus() override;
    void DoMenuCommand(CommandNumber command) override;

private:
    TFile* fFile { nullptr };
    long fChangeCount { 0 };
};
