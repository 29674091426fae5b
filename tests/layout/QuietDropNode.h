#pragma once
// A node for a layout's image object that shows no view and takes every
// setting without a word: the tests' nodes derive from it and answer only
// what they are about (the placement, the key).

#include "layout/DropViewPlacing.h"

namespace layouttest {

class QuietDropNode : public DropNodeForLayout {
public:
    TView* GetNodeView() override { return nullptr; }
    void SetResizeMode(short) override { }
    void SetNodeFileName(const unsigned char*) override { }
    void SetDropImageSpecs(bool, bool, short, short) override { }
    void SetImageSize(short) override { }
    void SetDoComposite(bool) override { }
    void SetImageWidthAndHeight(float, float) override { }
    void SetBorderSpecs(short, short, CRGBColor_AC) override { }
    void SetDoOtherAngle(short, short, short, bool) override { }
    void EnableAngleView(bool) override { }
    void SetRotationStartValue(float) override { }
    TShellKeyMgr2* GetChromaKeyMgr() const override { return nullptr; }
    void GetDefocusValues(short*, short*, float*) const override { }
    tJunkMaskStructure GetExclusionMask(CPoint_AC*) const override { return {}; }
    void GetJunkMaskPoints(CPoint_AC*) const override { }
};

} // namespace layouttest
