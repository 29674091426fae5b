#pragma once
// The root of the framework's classes. Every framework object can be a source
// and a dependent: Changed(code, data) reaches each dependent's DoUpdate at
// once, before it returns (see base/MDependable_AC.h).

#include "base/MDependable_AC.h"

class TObject : public MDependable_AC {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    ~TObject() override = default;

    // Deletes the object (the framework's way of freeing what it allocated).
    virtual void Free() { delete this; }
};
