#pragma once
// Stand-in groups for the preference store's tests: small records of three
// 16-bit fields registered under keys whose real owners are not built here,
// each logging what the store does with it. The registry takes plain
// function pointers, so every slot gets its own instantiated functions.

#include "prefs/FactoryDefaults.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"

#include "support/TestEnvironment.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace prefsfakes {

#pragma pack(push, 2)
struct FakeRecord {
    SInt16 a { 0 };
    SInt16 b { 0 };
    SInt16 c { 0 };
};
#pragma pack(pop)

inline std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

// Called with "<what>:<key>" for everything the stand-ins are asked to do.
inline std::function<void(const std::string&)>& OnEvent()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

inline void Log(const std::string& what, const std::string& key)
{
    Events().push_back(what + ":" + key);
    if (OnEvent())
        OnEvent()(Events().back());
}

// -1: the writer writes the three fields; otherwise that many zero bytes.
inline long& FakeWriteSize()
{
    static long size = -1;
    return size;
}

inline void WriteFake(CStream_AC* s, const FakeRecord& r)
{
    if (FakeWriteSize() >= 0) {
        const std::vector<unsigned char> zeros(static_cast<std::size_t>(FakeWriteSize()), 0);
        s->WriteBytes(zeros.data(), FakeWriteSize());
        return;
    }
    s->WriteInteger(r.a);
    s->WriteInteger(r.b);
    s->WriteInteger(r.c);
}

inline void ReadFake(CStream_AC* s, FakeRecord& r)
{
    r.a = s->ReadInteger();
    r.b = s->ReadInteger();
    r.c = s->ReadInteger();
}

// ---- Single groups ----

constexpr std::size_t kSlots = 48;

struct GroupSlot {
    std::string key;
    FakeRecord record;
};

inline std::array<GroupSlot, kSlots>& Slots()
{
    static std::array<GroupSlot, kSlots> groupSlots;
    return groupSlots;
}

template <std::size_t I>
struct SlotFunctions {
    static GroupSlot& S() { return Slots()[I]; }
    static void* Record() { return &S().record; }
    static void WriteTo(CStream_AC* s)
    {
        Log("write", S().key);
        WriteFake(s, S().record);
    }
    static void ReadFrom(CStream_AC* s)
    {
        Log("read", S().key);
        ReadFake(s, S().record);
    }
    static void Validate() { Log("validate", S().key); }
    static void FixUp() { Log("fixup", S().key); }
    static void Reset() { Log("reset", S().key); }
};

template <std::size_t... I>
tPreferenceGroup MakeGroup(std::size_t slot, std::index_sequence<I...>)
{
    static const tPreferenceGroup kGroups[] = { [] {
        tPreferenceGroup g;
        g.record = &SlotFunctions<I>::Record;
        g.recordSize = sizeof(FakeRecord);
        g.writeTo = &SlotFunctions<I>::WriteTo;
        g.readFrom = &SlotFunctions<I>::ReadFrom;
        g.validate = &SlotFunctions<I>::Validate;
        g.fixUp = &SlotFunctions<I>::FixUp;
        g.resetBeforeReading = &SlotFunctions<I>::Reset;
        return g;
    }()... };
    return kGroups[slot];
}

// Registers a stand-in under `key` and returns its record.
inline FakeRecord* RegisterFakeGroup(const char* key)
{
    // A key registered again (each test starts with an empty registry) keeps
    // its slot.
    static std::size_t next = 0;
    std::size_t slot = 0;
    while (slot < next && Slots()[slot].key != key)
        ++slot;
    if (slot == next) {
        if (next == kSlots)
            throw std::runtime_error("prefs fakes: no group slot left");
        ++next;
    }
    Slots()[slot].key = key;
    Slots()[slot].record = FakeRecord {};
    tPreferenceGroup g = MakeGroup(slot, std::make_index_sequence<kSlots>());
    g.name = key;
    g.key = key;
    if (!RegisterPreferenceGroup(g))
        return nullptr;
    return &Slots()[slot].record;
}

// Stand-ins for every single-group key that no built owner registers.
inline std::map<std::string, FakeRecord*> RegisterFakesForUnownedKeys()
{
    std::map<std::string, FakeRecord*> fakes;
    for (const tPreferenceKey& row : GetPreferenceGroupKeys())
        if (!FindPreferenceGroup(QString::fromLatin1(row.key)))
            fakes[row.key] = RegisterFakeGroup(row.key);
    return fakes;
}

// ---- Families ----

inline std::array<std::map<short, FakeRecord>, kPreferenceFamilyCount>& FamilyRecords()
{
    static std::array<std::map<short, FakeRecord>, kPreferenceFamilyCount> records;
    return records;
}

template <int F>
struct FamilyFunctions {
    static constexpr auto kFamily = static_cast<tPreferenceFamily>(F);
    static std::string Key(short n) { return GetPreferenceFamilyKey(kFamily, n).toStdString(); }
    static void* Record(short n)
    {
        auto& records = FamilyRecords()[F];
        auto it = records.find(n);
        return it == records.end() ? nullptr : &it->second;
    }
    static void WriteTo(CStream_AC* s, short n)
    {
        Log("write", Key(n));
        WriteFake(s, FamilyRecords()[F][n]);
    }
    static void ReadFrom(CStream_AC* s, short n)
    {
        Log("read", Key(n));
        ReadFake(s, FamilyRecords()[F][n]);
    }
    static void Validate(short n) { Log("validate", Key(n)); }
    static void ValidateFamily() { Log("validateFamily", std::to_string(F)); }
    // The factory values of a stand-in: every field -1.
    static void SetToFactory(short n)
    {
        Log("factory", Key(n));
        FamilyRecords()[F][n] = FakeRecord { -1, -1, -1 };
    }
};

template <int F>
bool RegisterFakeFamilyOf(const std::set<short>& numbers)
{
    for (short n : numbers)
        FamilyRecords()[F][n] = FakeRecord {};
    tPreferenceFamilyGroup g;
    g.family = static_cast<tPreferenceFamily>(F);
    g.record = &FamilyFunctions<F>::Record;
    g.recordSize = sizeof(FakeRecord);
    g.writeTo = &FamilyFunctions<F>::WriteTo;
    g.readFrom = &FamilyFunctions<F>::ReadFrom;
    g.validate = &FamilyFunctions<F>::Validate;
    g.validateFamily = &FamilyFunctions<F>::ValidateFamily;
    g.setToFactoryDefaults = &FamilyFunctions<F>::SetToFactory;
    return RegisterPreferenceFamily(g);
}

// Registers a stand-in family whose records exist for `numbers` (every
// printer type 1-58 when empty).
inline bool RegisterFakeFamily(tPreferenceFamily family, std::set<short> numbers = {})
{
    if (numbers.empty())
        for (short n = 1; n <= 58; ++n)
            numbers.insert(n);
    switch (static_cast<int>(family)) {
    case 1: return RegisterFakeFamilyOf<1>(numbers);
    case 2: return RegisterFakeFamilyOf<2>(numbers);
    case 3: return RegisterFakeFamilyOf<3>(numbers);
    case 4: return RegisterFakeFamilyOf<4>(numbers);
    case 5: return RegisterFakeFamilyOf<5>(numbers);
    case 6: return RegisterFakeFamilyOf<6>(numbers);
    case 7: return RegisterFakeFamilyOf<7>(numbers);
    case 8: return RegisterFakeFamilyOf<8>(numbers);
    case 9: return RegisterFakeFamilyOf<9>(numbers);
    default: return false;
    }
}

inline FakeRecord& FamilyRecord(tPreferenceFamily family, short number)
{
    return FamilyRecords()[static_cast<int>(family)][number];
}

// ---- Canvas tables ----

using FakeTable = std::array<FakeRecord, 40>;

struct CanvasState {
    std::map<short, FakeTable> tables;
    std::map<std::pair<short, short>, tGenericCanvasValues> generic;
    std::set<std::pair<short, short>> inUse;
    std::set<short> changed;
};

inline CanvasState& Canvases()
{
    static CanvasState state;
    return state;
}

// The legacy file's canvas record of the stand-in tables: fields a and b,
// big-endian in the file. Only a is carried back into a table canvas (as a
// real canvas keeps the fields an old record lacks).
#pragma pack(push, 2)
struct FakeLegacyCanvas {
    SInt16 a { 0 };
    SInt16 b { 0 };
};
#pragma pack(pop)

inline void SwapFakeLegacyCanvas(void* record)
{
    auto* r = static_cast<FakeLegacyCanvas*>(record);
    r->a = SInt16(__builtin_bswap16(UInt16(r->a)));
    r->b = SInt16(__builtin_bswap16(UInt16(r->b)));
}

inline tLegacyCanvasConversion FakeLegacyCanvasConversion()
{
    tLegacyCanvasConversion l;
    l.recordSize = sizeof(FakeLegacyCanvas);
    l.swapFromHost = &SwapFakeLegacyCanvas;
    l.swapToHost = &SwapFakeLegacyCanvas;
    l.copyFromCanvas = [](short type, short canvas, void* record, unsigned char* name) {
        const FakeRecord& from = Canvases().tables[type][canvas - 1];
        *static_cast<FakeLegacyCanvas*>(record) = FakeLegacyCanvas { from.a, from.b };
        const std::string text = "Canvas " + std::to_string(canvas);
        name[0] = static_cast<unsigned char>(text.size());
        std::copy(text.begin(), text.end(), name + 1);
    };
    l.copyToCanvas = [](void* table, short canvas, const void* record) {
        short type = 0;
        for (auto& [t, fake] : Canvases().tables)
            if (fake.data() == table)
                type = t;
        Log("legacyCanvas", std::to_string(type) + "/" + std::to_string(canvas));
        static_cast<FakeRecord*>(table)[canvas - 1].a = static_cast<const FakeLegacyCanvas*>(record)->a;
    };
    l.isCanvasChanged = [](short type) { return Canvases().changed.count(type) > 0; };
    l.clearCanvasChanged = [](short type) { Canvases().changed.erase(type); };
    return l;
}

// With `legacy` the tables also convert the legacy file's canvas records.
inline bool RegisterFakeCanvasTables(const std::set<short>& types, bool legacy = false)
{
    for (short t : types)
        Canvases().tables[t] = FakeTable {};
    tCanvasTables c;
    c.table = [](short type) -> void* {
        auto it = Canvases().tables.find(type);
        return it == Canvases().tables.end() ? nullptr : it->second.data();
    };
    c.tableSize = sizeof(FakeTable);
    c.writeCanvas = [](CStream_AC* s, short type, short canvas) {
        if (canvas == 1)
            Log("write", GetPreferenceFamilyKey(tPreferenceFamily::kOutputCanvases, type).toStdString());
        WriteFake(s, Canvases().tables[type][canvas - 1]);
    };
    c.readCanvas = [](CStream_AC* s, short type, short canvas) {
        if (canvas == 1)
            Log("read", GetPreferenceFamilyKey(tPreferenceFamily::kOutputCanvases, type).toStdString());
        ReadFake(s, Canvases().tables[type][canvas - 1]);
    };
    c.setGenericCanvas = [](short type, short canvas, const tGenericCanvasValues& v) {
        if (canvas == 1)
            Log("generic", std::to_string(type));
        Canvases().generic[{ type, canvas }] = v;
    };
    c.setCanvasInUse = [](short type, short canvas, bool inUse) {
        if (inUse)
            Canvases().inUse.insert({ type, canvas });
    };
    c.setCanvasChanged = [](short type) { Canvases().changed.insert(type); };
    if (legacy)
        c.legacy = FakeLegacyCanvasConversion();
    ForgetCanvasTablesForTesting(); // the stand-ins replace the owner's tables
    return RegisterCanvasTables(c);
}

// ---- Factory steps ----

inline std::vector<std::string>& StepNames()
{
    static std::vector<std::string> names;
    return names;
}

template <std::size_t I>
void RecordStep(short argument)
{
    Log("factory", StepNames()[I] + "(" + std::to_string(argument) + ")");
}

template <std::size_t... I>
tFactoryFunction StepFunction(std::size_t index, std::index_sequence<I...>)
{
    static const tFactoryFunction kFunctions[] = { &RecordStep<I>... };
    return kFunctions[index];
}

// Registers a recorder for every factory step that nobody has registered.
inline void RegisterRecordingFactorySteps()
{
    std::set<std::string> seen;
    for (const tFactoryStepCall& call : GetFactoryStepOrder()) {
        if (!seen.insert(call.name).second || IsFactoryStepRegistered(call.name))
            continue;
        StepNames().push_back(call.name);
        if (StepNames().size() > 128)
            throw std::length_error("more factory steps than recorders");
        RegisterFactoryStep(call.name, StepFunction(StepNames().size() - 1, std::make_index_sequence<128>()));
    }
}

// ---- Resources ----

// Points the application's resources at a fresh folder holding only `files`
// (name -> contents); a factory property list is given as its dictionary.
inline std::string UseResources(const std::map<std::string, std::string>& files,
                                const PlistValue& factoryPreferences = PlistValue())
{
    static int count = 0;
    const std::string folder = vorltest::TestRoot() + "/resources-" + std::to_string(++count);
    std::filesystem::create_directories(folder);
    for (const auto& [name, contents] : files)
        vorltest::WriteFileBytes(folder + "/" + name, std::vector<unsigned char>(contents.begin(), contents.end()));
    if (!factoryPreferences.isNull()) {
        PlistValue root = PlistValue::Dictionary();
        root.insert(QStringLiteral("Vorl-X v14 Prefs Dictionary"), factoryPreferences);
        root.WriteFile(folder + "/Vorl-X Share v14 Default Pref.plist");
    }
    SetBundleResourcesPath(folder);
    return folder;
}

// A block of little-endian 16-bit values.
inline QByteArray Block(std::initializer_list<short> values, int extraBytes = 0)
{
    QByteArray b;
    for (short v : values) {
        b.append(char(v & 0xFF));
        b.append(char((v >> 8) & 0xFF));
    }
    b.append(QByteArray(extraBytes, '\x7F'));
    return b;
}

// ---- Between tests ----

// The stand-ins' own state as a new process has it; run before each test,
// as the registries they register with start empty then too.
inline void ResetFakes()
{
    Events().clear();
    OnEvent() = nullptr;
    FakeWriteSize() = -1;
    for (GroupSlot& slot : Slots())
        slot.record = FakeRecord {};
    for (auto& family : FamilyRecords())
        family.clear();
    Canvases() = CanvasState {};
    StepNames().clear();
}

} // namespace prefsfakes
