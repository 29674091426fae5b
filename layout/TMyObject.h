#pragma once
// TMyObject ('myob'): a bare layout object with a frame and selection
// handles and nothing of its own: no drawing and no record in the layout
// file. The white-balance view places one on its page.

#include "layout/TLayoutObject.h"

class TMyObject : public TLayoutObject {
public:
    TMyObject() = default;
    TMyObject(const TMyObject& other) = default;
    ~TMyObject() override;

    static TMyObject* New(const CLongRect_AC& bounds);
    void IMyObject(const CLongRect_AC& bounds);

    TMyObject* Clone() const override;
};
