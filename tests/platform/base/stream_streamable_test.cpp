// Streamable objects and creating them by class name.

#include "base/CBufferStream_AC.h"
#include "base/CClassRegistration_AC.h"
#include "base/MStreamable_AC.h"
#include "base/StreamFilters.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks that streamable objects work through their base class and can be made from a class name.
// TRecordWriter streams this global rather than a member, so its instances share one value and a
// clone can restore what another object wrote. TSilentObject overrides nothing but Clone, which
// exposes the base class's own ReadFrom and WriteTo. The two constructor functions are what the
// registry calls to create an object.
short gRecordValue = 0;

// A writer object in the shape of the preference writers: no data of its
// own, it streams a global record.
class TRecordWriter : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override { gRecordValue = stream->ReadInteger(); }
    void WriteTo(CStream_AC* stream) const override { stream->WriteInteger(gRecordValue); }
    MStreamable_AC* Clone() const override { return new TRecordWriter(*this); }
};

class TSilentObject : public MStreamable_AC {
public:
    MStreamable_AC* Clone() const override { return new TSilentObject(*this); }
};

MStreamable_AC* _DefaultConstructor_TRecordWriter() { return new TRecordWriter; }
MStreamable_AC* _DefaultConstructor_TSilentObject() { return new TSilentObject; }

} // namespace

TEST(Streamable, OverridesRoundTripThroughTheBaseAndTheBaseStoresNothing)
{
    CBufferStream_AC out(4);
    out.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    // 513 is 0x0201, stored 01 02 in little-endian order; the silent object adds nothing, so the
    // other two of the 4 reserved bytes stay zero.
    gRecordValue = 513;
    std::unique_ptr<MStreamable_AC> writer(new TRecordWriter);
    writer->WriteTo(&out);
    std::unique_ptr<MStreamable_AC> silent(new TSilentObject);
    silent->WriteTo(&out);
    EXPECT_EQ(out.GetPosition(), 2);
    EXPECT_EQ(vorltest::ToHex(out.GetBuffer(), 4), "01 02 00 00");

    // Cleared so that 513 can come back only from the stream.
    gRecordValue = 0;
    CBufferStream_AC in(out.GetBuffer(), out.GetSize());
    in.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    std::unique_ptr<MStreamable_AC> copy(writer->Clone());
    copy->ReadFrom(&in);
    silent->ReadFrom(&in);
    EXPECT_EQ(gRecordValue, 513);
    EXPECT_EQ(in.GetPosition(), 2);
}

TEST(ClassRegistration, CreatesRegisteredClassesByName)
{
    CClassRegistration_AC::RegisterClass_AC("TRecordWriter", _DefaultConstructor_TRecordWriter, "TRecordWriter");
    // A second registration under the same name keeps the first.
    CClassRegistration_AC::RegisterClass_AC("TRecordWriter", _DefaultConstructor_TSilentObject, "TSilentObject");
    // A null name must be tolerated and register nothing under the class name given last.
    CClassRegistration_AC::RegisterClass_AC(nullptr, _DefaultConstructor_TSilentObject, "TSilentObject");

    EXPECT_TRUE(CClassRegistration_AC::IsRegistered_AC("TRecordWriter"));
    // Lookup goes by the first argument: TSilentObject was given only as the last one, so it is
    // unknown.
    EXPECT_FALSE(CClassRegistration_AC::IsRegistered_AC("TSilentObject"));
    // The caller owns the new object. The cast proves that the first registered constructor ran,
    // not the second.
    std::unique_ptr<MStreamable_AC> made(CClassRegistration_AC::NewByClassName_AC("TRecordWriter"));
    EXPECT_NE(dynamic_cast<TRecordWriter*>(made.get()), nullptr);
    EXPECT_EQ(CClassRegistration_AC::NewByClassName_AC("TUnknownView"), nullptr);
}
