#pragma once
// Target controls and icon selectors.
//
// - TTargetControl becomes the keyboard target while highlighted and shows
//   it with a sunken 3-D frame ('frme'); un-highlighted it gives the target
//   back to its window. TStaysTargetControl keeps frame and target after the
//   release, until another handler takes the target.
// - TIconSelect: a radio-style icon; icon resources come in pairs, n plain
//   and n + 1 highlighted; a selected icon shows its highlighted image. Its
//   selected state starts from the control's third flag ("selected").
// - TNoBoxCluster: a cluster without box or title; when one of its icons is
//   clicked (event 7) it turns the others off (32) and sends its window an
//   event numbered with the chosen icon's identifier, the cluster as source.
// - TFolderIcon: a click toggles the icon between resources 130 and 131.

#include "framework/Controls.h"
#include "framework/DrawnViews.h"

class TTargetControl : public TControl {
public:
    TTargetControl() = default;
    TTargetControl(const TTargetControl&) = default;
    ~TTargetControl() override = default;
    TTargetControl* Clone() const override { return new TTargetControl(*this); }

    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    void HiliteState(bool state, bool redraw) override;
};

class TStaysTargetControl : public TControl {
public:
    TStaysTargetControl() = default;
    TStaysTargetControl(const TStaysTargetControl&) = default;
    ~TStaysTargetControl() override = default;
    TStaysTargetControl* Clone() const override { return new TStaysTargetControl(*this); }

    void ResignedTarget() override;
    void HiliteState(bool state, bool redraw) override;
};

class TFolderIcon : public TIcon {
public:
    TFolderIcon() = default;
    TFolderIcon(const TFolderIcon&) = default;
    ~TFolderIcon() override = default;
    TFolderIcon* Clone() const override { return new TFolderIcon(*this); }

    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    void HiliteState(bool state, bool redraw) override;
};

class TNoBoxCluster : public TCluster {
public:
    TNoBoxCluster() = default;
    TNoBoxCluster(const TNoBoxCluster&) = default;
    ~TNoBoxCluster() override = default;
    TNoBoxCluster* Clone() const override { return new TNoBoxCluster(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void Draw(const CLongRect_AC& area) override;

protected:
    // No box: an empty widget that lets the clicks through.
    QWidget* MakeWidget(QWidget* surface) override;
    void UpdateWidget() override { }
};

class TIconSelect : public TIcon {
public:
    TIconSelect() = default;
    TIconSelect(const TIconSelect&) = default;
    ~TIconSelect() override = default;
    TIconSelect* Clone() const override { return new TIconSelect(*this); }

    bool IsSelected() const { return fSelected; }
    void SetState(bool selected, bool redraw);

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void HiliteState(bool state, bool redraw) override;

private:
    bool fSelected { false };
};

void RegisterTargetControlClasses();
