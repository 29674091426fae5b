#pragma once
// Finding a customer's images by the number on a barcode card. The operator
// scans a card in the preview window's thumbnail-window mode; the search
// window (view 8000) shows the images that belong to the number as three rows
// of thumbnails (cells made from template 1317), the operator ticks the wanted
// ones and confirms, and the ticked files replace the current input handler's
// image list. In the three-ID mode (barcode-app preference threeIDs) a name
// is ID1_ID2_ID3 and the rows hold the names with the number in the first,
// second and third place; in the single mode the rows hold the names with the
// number (or the next one that has images), the numbers below and the
// numbers above. Main thread only.

#include "base/CStr255_AC.h"
#include "files/Files.h"
#include "framework/DrawnViews.h"
#include "framework/Events.h"
#include "framework/Window.h"

#include <array>
#include <vector>

class CList_AC;
class TBehavior;
class TFile;

// The number last searched during this run (0 at first); it pre-fills the
// number dialog.
extern UInt32 gLastBarcodeNumber;

// New lists of file objects (the caller owns the list and its files), never
// null, in catalog order. The folder is (volume, its own directory id).
// Folders, invisible files and order files (".i", ".info") are skipped.
// ...2 takes every name holding `text`; ...3 takes the names holding it
// first at position 1 (mode 1), L + 2 (mode 2) or 2L + 3 (mode 3), L being the
// text's length.
CList_AC* getAllFilesInFolderWithBaseName2(const FSSpec& folder, const CStr255_AC& text);
CList_AC* getAllFilesInFolderWithBaseName3(const FSSpec& folder, const CStr255_AC& text, short mode);

class TMyBarcodeClass {
public:
    explicit TMyBarcodeClass(UInt32 number);
    ~TMyBarcodeClass(); // frees the lists it still holds
    TMyBarcodeClass(const TMyBarcodeClass&) = delete;
    TMyBarcodeClass& operator=(const TMyBarcodeClass&) = delete;

    // Three-ID mode: lists 1-3 by the number's place in the name.
    void FindImageMethod1();
    // Single mode: the number (or the next with images), below, above.
    void FindImageMethod2();
    // List n (1-3), null for any other n or before a search.
    CList_AC* GetImageList(short n) const;
    // Hands list n over to the caller (null afterwards here).
    CList_AC* TakeImageList(short n);
    // How many folder passes the last search made.
    long GetScanCount() const { return fScanCount; }

    UInt32 fNumber { 0 };
    SInt16 fLimit { 10 };

private:
    CList_AC* Scan(UInt32 number);
    FSSpec Folder() const;

    CList_AC* fLists[3] { nullptr, nullptr, nullptr };
    long fScanCount { 0 };
    // The folder's names as read once for the passes of one single-mode
    // search (length-prefixed, as the catalog gives them).
    std::vector<std::array<unsigned char, 64>> fEntries;
    bool fEntriesRead { false };
};

// One row of thumbnail cells.
class TThumbnailListView : public TView {
public:
    TThumbnailListView() = default;
    TThumbnailListView(const TThumbnailListView& other);
    ~TThumbnailListView() override;
    TThumbnailListView* Clone() const override { return new TThumbnailListView(*this); }

    // The row takes the list and its files.
    void SetImageList(CList_AC* list);
    CList_AC* GetImageList() const { return fImageList; }
    // Cells 1..count from template 1317, left to right.
    void CreateThumbNailViews(short count);
    bool IsAnyFileMarked() const;
    // The ticked cells' files, in cell order, to the current input handler.
    void AddMarkedFiles();
    // Deletes every cell, the hover labels and the list.
    void RemoveViews();
    void RemoveBehaviors();
    // Ticks or unticks every cell.
    void MarkAll(bool on);
    // The cells, in order.
    std::vector<TView*> Cells() const;

private:
    CList_AC* fImageList { nullptr };
    std::vector<TBehavior*> fBehaviors;
};

// The picture of a cell: the file's embedded thumbnail, made on first draw.
class TMyThumbNailView : public TPicture {
public:
    TMyThumbNailView() = default;
    TMyThumbNailView(const TMyThumbNailView& other);
    ~TMyThumbNailView() override;
    TMyThumbNailView* Clone() const override { return new TMyThumbNailView(*this); }
    void Draw(const CLongRect_AC& area) override;

    GWorldPtr GetCachedThumbnail() const { return fThumbnail; }
    // How often a thumbnail was made for this cell.
    int GetThumbnailMakes() const { return fMakes; }

private:
    GWorldPtr fThumbnail { nullptr };
    int fMakes { 0 };
};

class TMyThumbnailListWindow : public TWindow {
public:
    TMyThumbnailListWindow() = default;
    TMyThumbnailListWindow(const TMyThumbnailListWindow&) = default;
    ~TMyThumbnailListWindow() override = default;
    TMyThumbnailListWindow* Clone() const override { return new TMyThumbnailListWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoKeyEvent(TToolboxEvent* event) override;

    void DoSearch(UInt32 number);
    void FindImage();
    // Empties the three rows.
    void RemoveAllViews();
    TThumbnailListView* GetRow(short n) const;

    UInt32 fLastNumber { 0 };
    // Folder passes of the last search.
    long fLastScanCount { 0 };
};

// The file's thumbnail (embedded, else the resource-fork preview, made when
// missing) as a new offscreen turned by the image's stored rotation, else by
// the input preferences' default rotation; null when there is none.
GWorldPtr getThumbnailOffscreen(TFile* file);

// The mode message of the windows, by threeIDs.
CStr255_AC barcodeModeMessage();

// The entry point of the preview window's new-sitting step in the barcode
// mode, with the scanned ID (empty: ask for the number).
void gotoNewThumbnailWindowMode(const CStr255_AC& id);

void RegisterBarcodeImageSearchClasses();
