#pragma once
// The button bar across the top of the preview window (identifier 'wbar',
// made from view resource 1401). It follows the width of its master window:
// its background strip 'shad' is made as wide as the window, the page popup
// 'rset' stands at the right end (or below the strip, out of sight, when it
// is not wanted), the folder text 'fold' left of it, and 'ssss' is centred in
// the strip. The controls' commands go to the window; the bar only lays them
// out. Any of the subviews may be missing: the steps that need it are skipped.

#include "framework/View.h"

class TWindow;

class TTestWindowBarView : public TView {
public:
    TTestWindowBarView();
    // Copies the master window, the show-RSET switch, the folder text's full
    // width and the identifier.
    TTestWindowBarView(const TTestWindowBarView& other);
    ~TTestWindowBarView() override;
    TTestWindowBarView* Clone() const override;

    // The window whose content width the bar follows (not owned); null at first.
    TWindow* GetMasterWindow() const { return fMasterWindow; }
    TWindow* SetMasterWindow(TWindow* window);
    // Whether 'rset' is placed in the bar (false at first).
    bool GetDoShowRSET() const { return fDoShowRSET; }
    bool SetDoShowRSET(bool show);

    // Locates the bar at (0, 0) of its window; with a master window, makes it
    // and 'shad' as wide as the master's content and places the items.
    void AlignItems();
    // 'rset' (needs 'shad'): at top 4, 5 pixels from the strip's right end,
    // when shown; else below the strip.
    void AlignItemRSET();
    // 'fold' (needs 'rset'): at top 4, 5 pixels left of 'rset'. With a
    // master window it gives way to the window's controls in the strip: it
    // starts 5 pixels after the last of them, narrowed to the room left
    // (never wider than the view resource made it), and is hidden when that
    // room is too small for a name.
    void AlignItemFOLD();
    // 'ssss' (needs 'shad'): centred in the strip unless it is as wide or as
    // high as the strip.
    void AlignItemSSSS();

private:
    TWindow* fMasterWindow { nullptr };
    bool fDoShowRSET { false };
    // The width of 'fold' as the view resource made it (0 until first placed).
    long fFolderWidth { 0 };
};

// The view resource of the bar.
constexpr short kTestWindowBarViewID = 1401;
