#pragma once
// Byte-order filters of the framework's streams. A filter attached to a
// stream decides the order in which its typed items (integers, longs,
// floats, doubles) are stored. Raw blocks written with WriteBytes never pass
// through a filter: they keep the order in which they lie in memory.
//
// A stream without a filter stores numbers in host order, as the framework
// did on the machines the stored formats come from. Writers that need
// big-endian output from an unfiltered stream (layout files, print jobs)
// swap their values to file order themselves before writing them; swapping
// once more in the stream would undo that.

#include <bit>

class CStreamFilter_AC {
public:
    virtual ~CStreamFilter_AC() = default;

    std::endian GetByteOrder() const { return fByteOrder; }

protected:
    explicit CStreamFilter_AC(std::endian byteOrder)
        : fByteOrder(byteOrder)
    {
    }

private:
    std::endian fByteOrder;
};

// Least significant byte first, whatever the host (the preference streams).
class CLittleEndianFilter_AC final : public CStreamFilter_AC {
public:
    CLittleEndianFilter_AC()
        : CStreamFilter_AC(std::endian::little)
    {
    }
};

// Most significant byte first, whatever the host.
class CBigEndianFilter_AC final : public CStreamFilter_AC {
public:
    CBigEndianFilter_AC()
        : CStreamFilter_AC(std::endian::big)
    {
    }
};
