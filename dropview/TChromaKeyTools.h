#pragma once
// TChromaKeyTools: the keying panel 'tool' of the tool windows, bound to the
// selected keyed node of the page: the node's key manager and offscreens
// (none of them owned by the panel). Besides the chroma-key view's commands
// it edits the node's junk and exclusion masks, its defocus settings, loads
// the default key into the node and stores the node's masks as the default
// masks. Every change re-keys and redraws the node and stores its key
// settings into the image file.
//
// Main thread only.

#include "chromakey/ChromaKeyView.h"

class TDropPreviewImage;

class TChromaKeyTools : public TChromaKeyView {
public:
    TChromaKeyTools() = default;
    TChromaKeyTools(const TChromaKeyTools& other) = default;
    // Lets go of the node's worlds and manager first.
    ~TChromaKeyTools() override;
    TChromaKeyTools* Clone() const override { return new TChromaKeyTools(*this); }

    void SetWorkingEnvironMent(TShellKeyMgr2* manager, GWorldPtr viewOffscreen, GWorldPtr graphicsOffscreen,
                               GWorldPtr compositeOffscreen, TView* node);
    // No key manager of its own: the labels and the modes only.
    void DoPostCreate(TDocument* itsDocument) override;
    // Re-keys, redraws the node and stores its key settings.
    void Refresh(bool all) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    TDropPreviewImage* GetNode() const;

private:
    void EditMask(short resourceID);
    void EditOldExclusion();
    void EditDefocus();
    void LoadDefault();
    void StoreMasksAsDefault();
    // The panel's window is closed after a mask edit, unless it is the
    // page's own tool window.
    void CloseUnlessPageTools();
};

void RegisterChromaKeyToolsClass();
