#pragma once
// Icons that act as controls.
//
// TIconRadio: an icon that acts as a radio button: a click turns it on and
// turns off the icon radios beside it in the same super-view, then sends
// mRadioHit (12). A click on one that is on changes nothing but is still
// reported. Inside a TCluster, the radio turned on becomes the cluster's
// current choice (and its value). Its content is the black-and-white icon
// of `icon` (kind 1, drawn inverted when on) or a colour icon (kind 2,
// SetContentRsrcID(2, id): drawn with the selected transform on a shaded,
// framed ground when on).

#include "framework/DrawnViews.h"

class TIconRadio : public TIcon {
public:
    TIconRadio() = default;
    TIconRadio(const TIconRadio&) = default;
    TIconRadio* Clone() const override { return new TIconRadio(*this); }

    bool IsOn() const { return fOn; }
    // Turning one on turns its sibling icon radios off.
    void SetState(bool on, bool redraw);
    long GetValue() const { return fOn ? 1 : 0; }
    void SetValue(long value, bool redraw) { SetState(value != 0, redraw); }

    static constexpr short kIconContent = 1;
    static constexpr short kColorIconContent = 2;
    // What the radio shows (see above); other kinds are ignored.
    void SetContentRsrcID(short kind, short resourceID);
    short GetContentKind() const { return fContentKind; }

    void Draw(const CLongRect_AC& area) override;
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

private:
    bool fOn { false };
    short fContentKind { kIconContent };
};

// TIconCheckBox: an icon that acts as a check box. Its content is an icon
// (kind 1, the icon of `icon`) or a picture resource (kind 3: 'PICT' of the
// current resource chain, drawn at its own size, centred in the frame). A
// click that is released inside turns it on or off and sends mCheckBoxHit
// (4); the box in its top-left corner shows the state. Dimmed, it draws
// greyed and takes no clicks.
class TIconCheckBox : public TIcon {
public:
    static constexpr short kIconContent = 1;
    static constexpr short kPictureContent = 3;

    TIconCheckBox() = default;
    TIconCheckBox(const TIconCheckBox&) = default;
    TIconCheckBox* Clone() const override { return new TIconCheckBox(*this); }

    bool IsOn() const { return fOn; }
    void SetState(bool on, bool redraw);
    long GetValue() const { return fOn ? 1 : 0; }
    void SetValue(long value, bool redraw) { SetState(value != 0, redraw); }

    // What the control shows (see above).
    void SetContent(short kind, short resourceID, bool redraw);
    short GetContentKind() const { return fContentKind; }
    short GetContentID() const { return fContentID; }

    void Draw(const CLongRect_AC& area) override;
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

private:
    bool fOn { false };
    short fContentKind { kIconContent };
    short fContentID { -1 };
};
