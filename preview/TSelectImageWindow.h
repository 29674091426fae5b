#pragma once
// Fetching images of an earlier sitting, and the file-info window.
//
// - gotoSelectImageWindow: the whole dialogue. The operator names the
//   sitting folder (window 1258, text 'fldr'; skipped when every sub-folder
//   of the main images folder is searched) and the image number (window
//   1257, 'imag'); the select-image window (1270) then shows that image and
//   its neighbours by number as a grid of checkable thumbnails, and OK moves
//   the checked ones into the current sitting's list.
// - TSelectImageWindow: fills the screen; its own hot-folder handler
//   collects the images found, its thumbnail file ("Icon Resource File" in
//   the preferences folder) holds their pictures while it lives.
// - TSelectImageView ('slvw'): holds the grid (view resources 1619, 1620,
//   1610, 1611, 1612 for 1, 3, 5, 7 and 9 cells) whose cells are the icon
//   check boxes 'icn1' … and the texts 'txt1' …; it frames the selected cell
//   in red.
// - TFileInfoWindow ('fiin', view resource 1254): the name ('flnm'), pixel
//   size ('wdth', 'hght') and rotation ('rost') of the shown image.
//
// Main thread only.

#include "foundation/WindowBases.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"
#include "framework/View.h"

class TDummyCameraHandler;
class TFile;

inline constexpr short kSelectImageBackdropResource = 1256;
inline constexpr short kImageNumberWindowResource = 1257;
inline constexpr short kFolderNameWindowResource = 1258;
inline constexpr short kSelectImageWindowResource = 1270;
inline constexpr short kFileInfoWindowResource = 1254;
inline constexpr IDType kFileInfoWindowID = MakeOSType("fiin");
// The pictures of the cells: 'PICT' 8000 + cell.
inline constexpr short kCellPictureBase = 8000;

// The last folder name entered.
extern TemplatePascalStr<32> gLastFolderName;

// False only when refused in customer-order mode.
bool gotoSelectImageWindow();

// The thumbnail file "Icon Resource File" in the user's preferences folder,
// emptied of earlier thumbnails and open for reading and writing with its
// resource fork current. The caller owns it; null when it cannot be made.
TFile* OpenIconResourceFile();

// The folder-name (1258) and image-number (1257) windows: a button ends the
// modal dialog with its identifier.
class TSelectImageDialog : public TWindow {
public:
    TSelectImageDialog() = default;
    TSelectImageDialog(const TSelectImageDialog&) = default;
    TSelectImageDialog* Clone() const override { return new TSelectImageDialog(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

class TSelectImageWindow : public TResizeToScreenWindow {
public:
    TSelectImageWindow() = default;
    // A copy has no handler or thumbnail file of its own.
    TSelectImageWindow(const TSelectImageWindow& other);
    // Closes and deletes the thumbnail file, empties and frees the own list.
    ~TSelectImageWindow() override;
    TSelectImageWindow* Clone() const override { return new TSelectImageWindow(*this); }

    // Makes the own hot-folder handler.
    void DoPostCreate(TDocument* itsDocument) override;
    // 'ok  ' and 'done' end the modal dialog.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // Looks for image `imageId` and its neighbours by the layout choice and
    // fills the grid; false (after a message) when nothing was found.
    // `folder` is the main images folder in folder-id form.
    bool SetImageToShowSpecs(FSSpec folder, long imageId, TemplatePascalStr<32> folderName);
    // The checked cells' files move into the current input handler's list;
    // the own list ends empty.
    void PutSelectedImagesInMainFileList();

    TDummyCameraHandler* GetOwnHandler() const { return fHandler; }
    // The thumbnail file while the window lives (null before the search).
    TFile* GetIconFile() const { return fIconFile; }
    short GetNumberOfImagesFound() const { return fFound; }

private:
    FSSpec fFolder {};
    long fImageId { 0 };
    TemplatePascalStr<32> fFolderName;
    TDummyCameraHandler* fHandler { nullptr };
    TFile* fIconFile { nullptr };
    short fFound { 0 };
};

class TSelectImageView : public TView {
public:
    TSelectImageView() = default;
    TSelectImageView(const TSelectImageView&) = default;
    ~TSelectImageView() override = default;
    TSelectImageView* Clone() const override { return new TSelectImageView(*this); }

    // A cell that is clicked becomes the selected item (both redrawn).
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // 3 columns, 2 rows, nothing selected.
    void DoPostCreate(TDocument* itsDocument) override;
    // The view, then a red frame 2 pixels wide, 2 pixels outside the
    // selected item and every icon radio of the grid that is on. The
    // window's thumbnail file is made the current resource file first, so
    // that the cells drawn after it find their pictures.
    void Draw(const CLongRect_AC& area) override;

    void SetNumberOfImages(short count) { fNumberOfImages = count; }
    void SetNumberOfColumns(short count) { fNumberOfColumns = count; }
    void SetNumberOfRows(short count) { fNumberOfRows = count; }
    short GetNumberOfImages() const { return fNumberOfImages; }
    void SetSelectedItem(TView* item) { fSelectedItem = item; }
    TView* GetSelectedItem() const { return fSelectedItem; }

private:
    short fNumberOfImages { 0 };
    short fNumberOfColumns { 0 };
    short fNumberOfRows { 0 };
    TView* fSelectedItem { nullptr };
};

class TFileInfoWindow : public TAlignWindow {
public:
    TFileInfoWindow() = default;
    TFileInfoWindow(const TFileInfoWindow&) = default;
    TFileInfoWindow* Clone() const override { return new TFileInfoWindow(*this); }

    // 'flnm', 'wdth', 'hght' and, for 0, 90, 180 or 270 degrees, 'rost'.
    void SetFileInfo(const CStr255_AC& name, CPoint_AC size, float rotation);
};

// The file-info window ('fiin') in the window list, or null.
TFileInfoWindow* FindOpenFileInfoWindow();
// The file-info window: the existing one, else a new one from 1254 (hidden).
// Null when it cannot be made.
TFileInfoWindow* GetFileInfoWindow();

// Registers the classes above for the view resources.
void RegisterSelectImageClasses();
