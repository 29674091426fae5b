#pragma once
// The framework's streamable mix-in: an object that can write itself to a
// stream and read itself back. The base stores nothing; classes override
// ReadFrom and WriteTo with their own items, and Clone with a copy made by
// their copy constructor (the caller owns the copy).

class CStream_AC;

class MStreamable_AC {
public:
    virtual ~MStreamable_AC();

    virtual void ReadFrom(CStream_AC* stream);
    virtual void WriteTo(CStream_AC* stream) const;
    virtual MStreamable_AC* Clone() const = 0;

protected:
    MStreamable_AC() = default;
    MStreamable_AC(const MStreamable_AC&) = default;
    MStreamable_AC& operator=(const MStreamable_AC&) = default;
};
