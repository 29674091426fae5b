#pragma once
// Adorners of the program: a sunken 3-D frame (the mark of the target
// control, 'frme'), a raised 3-D frame for buttons and a plain frame (both
// 'fram'), and leading zeros for edit and number fields. All are freed by
// the view that holds them when they are deleted from it.

#include "framework/Adorner.h"

class TInFrameAdorner : public TFrameAdorner {
public:
    TInFrameAdorner();
    TInFrameAdorner(const TInFrameAdorner&) = default;
    ~TInFrameAdorner() override = default;
    TInFrameAdorner* Clone() const override { return new TInFrameAdorner(*this); }
};

// Two-pixel frame on the view's adorn extent: dark grey (0x9000) left and
// top, light grey (0xF000) right and bottom.
class T3DFrameAdorner : public TFrameAdorner {
public:
    T3DFrameAdorner();
    T3DFrameAdorner(const T3DFrameAdorner&) = default;
    ~T3DFrameAdorner() override = default;
    T3DFrameAdorner* Clone() const override { return new T3DFrameAdorner(*this); }
    void Draw(TView* view, const CLongRect_AC& area) override;
};

// The same with the colours swapped (a raised frame).
class T3DButtonAdorner : public TFrameAdorner {
public:
    T3DButtonAdorner();
    // With an identifier of its own (a press frame found and removed by it).
    explicit T3DButtonAdorner(UInt32 identifier);
    T3DButtonAdorner(const T3DButtonAdorner&) = default;
    ~T3DButtonAdorner() override = default;
    T3DButtonAdorner* Clone() const override { return new T3DButtonAdorner(*this); }
    void Draw(TView* view, const CLongRect_AC& area) override;
};

// Pads the text of an edit or number field with "0" in front up to its
// maximum length (at most 255 characters) each time the field draws.
class TLeadingZerosAdorner : public TAdorner {
public:
    TLeadingZerosAdorner();
    TLeadingZerosAdorner(const TLeadingZerosAdorner&) = default;
    ~TLeadingZerosAdorner() override = default;
    TLeadingZerosAdorner* Clone() const override { return new TLeadingZerosAdorner(*this); }
    void Draw(TView* view, const CLongRect_AC& area) override;
};

// The priority at which target controls add their frame.
constexpr AdornerPriority kTargetFramePriority = 122;

void RegisterAdornerClasses();
