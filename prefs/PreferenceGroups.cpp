/*
 * Keeps one process-wide registry of who owns which preference record, and serves lookups, factory
 * steps, the dump and single-group reads and writes from it. Owners hand in entries through the
 * Register functions, which finish their checks before storing anything, so a refusal leaves the
 * registry as it was. Registration and lookup functions first run RegisterAllPreferenceGroups, so
 * callers need no set-up call. A group can also add a factory step and a dump converter, in the
 * same maps as entries registered on their own. Reads and writes pair the group's functions with
 * the key's row, which supplies initial size and short-block rule.
 */
#include "prefs/PreferenceGroups.h"

#include "prefs/FactoryDefaults.h"
#include "prefs/PreferenceBlocks.h"

#include "foundation/CocoaContext.h"
#include "system/Log.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <array>
#include <deque>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace {

// The order here is the order in which the converters run, and membership decides whether a dump
// key can be registered at all. A key added here stays out of the dump until a converter is
// registered for it.
constexpr const char* kDumpKeys[] = {
    "inputPrefs", "previewWindowPrefs", "chromaKeyPrefs", "startSittingPrefs", "sittingDirectoryPrefs",
    "previewImagePrefs", "promptForImagePrefs", "outputCanvases", "sepiatonePrefs", "oldTimePhotoPrefs",
    "overlayFolderPrefs", "predefinedStrings", "resizeImagesPrefs", "outputPrefs", "printserverPrefs",
    "printingPrefs", "sonyPrinterPrefs", "dnpPrinterPrefs", "chooserPrinterPrefs", "colorSyncPrefs",
    "externalVideoMonitorPrefs", "slideShowPrefs", "CDWritePrefs", "printCountPrefs", "customerOrderPrefs",
    "databasePrefs", "logFilePrefs", "CDBurnPrefs", "flashCardWritePrefs", "VorlXQuinteloPrefs",
    "Advanced1+2Prefs", "videoPrefs",
};

// A step of setAllMyDefaults: an owner's function, or a group's factory function.
struct tFactoryStepEntry {
    // Exactly one of these two is set: RegisterFactoryStep fills function, RegisterPreferenceGroup
    // fills groupFactory. RunFactoryStep tests only function and relies on the other being there
    // when it is null.
    tFactoryFunction function { nullptr };
    bool (*groupFactory)() { nullptr };
};

// Entries are copied in, but the texts behind a group's name and key are not, so an owner must
// pass strings that live as long as the registry, such as literals. The two maps hold their own
// copies of the names.
struct tRegistry {
    std::deque<tPreferenceGroup> groups; // stable addresses: callers keep pointers to entries
    // Indexed by the value of tPreferenceFamily. The slot of kOutputCanvases stays empty, because
    // those tables go into canvases.
    std::array<std::optional<tPreferenceFamilyGroup>, kPreferenceFamilyCount> families;
    std::optional<tCanvasTables> canvases;
    std::map<std::string, tFactoryStepEntry> factorySteps;
    std::map<std::string, tDumpConverter> dumpConverters;
};

tRegistry& Registry()
{
    // Built on first use, so a registration made while other static objects are still being
    // constructed finds it ready.
    static tRegistry registry;
    return registry;
}

// Two null pointers do not match, so groups without a key do not collide with each other and a
// null dump key is not found.
bool Same(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

bool IsDumpKey(const char* key)
{
    for (const char* k : kDumpKeys)
        if (Same(k, key))
            return true;
    return false;
}

// The result is always false, so a check can log and leave in one return statement. The name may
// be null, as for a group with neither name nor key.
bool Refuse(const char* what, const char* name, const char* why)
{
    NSLog("%s: [%s] refused: %s", what, name ? name : "(none)", why);
    return false;
}

// Does not run the owners' registration; FindPreferenceGroup does that first. Groups kept only in
// memory have no key and are passed over here, so a single one of them is found through
// FindPreferenceGroupNamed.
const tPreferenceGroup* GroupWithKey(const QString& key)
{
    for (const tPreferenceGroup& g : Registry().groups)
        if (g.key && key == QLatin1String(g.key))
            return &g;
    return nullptr;
}

} // namespace

bool RegisterPreferenceGroup(const tPreferenceGroup& group)
{
    // An owner's registration function comes through here too, so this call must return at once
    // while that run is under way, or the two would call each other without end.
    RegisterAllPreferenceGroups(); // the store's own groups first: a later one cannot take their keys
    constexpr const char* kWhat = "RegisterPreferenceGroup";
    tRegistry& registry = Registry();
    if (!group.name || !*group.name)
        return Refuse(kWhat, group.key, "the group has no name");
    for (const tPreferenceGroup& g : registry.groups) {
        if (Same(g.name, group.name))
            return Refuse(kWhat, group.name, "registered already");
        if (group.key && Same(g.key, group.key))
            return Refuse(kWhat, group.name, "its key is registered already");
    }
    if (group.record && group.recordSize == 0)
        return Refuse(kWhat, group.name, "a record without a size");
    if (group.key) {
        const tPreferenceKey* row = FindPreferenceGroupKey(QString::fromLatin1(group.key));
        if (!row)
            return Refuse(kWhat, group.name, "the key is not one of the store's keys");
        // myWritePreferenceGroup and myReadPreferenceGroup call these two without a test of their
        // own and rely on this check.
        if (!group.writeTo || !group.readFrom)
            return Refuse(kWhat, group.name, "a stored group needs its writer and reader");
        // The zeroed rule clears the record through this accessor. Together with the size check
        // above, such a group is sure to have both an address and a size.
        if (row->shortBlock == tShortBlock::kZeroed && !group.record)
            return Refuse(kWhat, group.name, "a zeroed group needs its record");
    }
    if (group.factoryStep) {
        if (!IsFactoryStepName(group.factoryStep) || !group.setToFactoryDefaults)
            return Refuse(kWhat, group.name, "unknown factory step or no factory function");
        // The map also holds the steps from RegisterFactoryStep, so a step has one owner whichever
        // way it was registered first.
        if (registry.factorySteps.count(group.factoryStep))
            return Refuse(kWhat, group.name, "its factory step is registered already");
    }
    if (group.dumpKey) {
        if (!IsDumpKey(group.dumpKey) || !group.convertToDictionary)
            return Refuse(kWhat, group.name, "unknown dump key or no converter");
        if (registry.dumpConverters.count(group.dumpKey))
            return Refuse(kWhat, group.name, "its dump key is registered already");
    }

    // Nothing may refuse the group from here on: a check placed below this line could leave a
    // group listed without its step or converter.
    registry.groups.push_back(group);
    if (group.factoryStep)
        registry.factorySteps[group.factoryStep] = { nullptr, group.setToFactoryDefaults };
    if (group.dumpKey)
        registry.dumpConverters[group.dumpKey] = group.convertToDictionary;
    return true;
}

// Log lines name the family by the key of its first number: the DNP family, whose numbers start
// with 45, appears as "DNP DS-40 Prefs".
bool RegisterPreferenceFamily(const tPreferenceFamilyGroup& family)
{
    RegisterAllPreferenceGroups(); // the store's own groups first: a later one cannot take their keys
    constexpr const char* kWhat = "RegisterPreferenceFamily";
    const int index = static_cast<int>(family.family);
    const QString firstKey = GetPreferenceFamilyKey(family.family, GetPreferenceFamilyKeys(family.family).numbers[0]);
    const QByteArray name = firstKey.toLatin1();
    // A canvas is addressed by type and canvas number, but the functions of a family take one
    // number only. FindPreferenceFamily therefore gives nullptr for this family.
    if (family.family == tPreferenceFamily::kOutputCanvases)
        return Refuse(kWhat, name.constData(), "the canvas tables register with RegisterCanvasTables");
    if (!family.record || family.recordSize == 0 || !family.writeTo || !family.readFrom)
        return Refuse(kWhat, name.constData(), "the family needs its records, writer and reader");
    if (Registry().families[index])
        return Refuse(kWhat, name.constData(), "registered already");
    Registry().families[index] = family;
    return true;
}

bool RegisterCanvasTables(const tCanvasTables& tables)
{
    RegisterAllPreferenceGroups(); // the store's own groups first: a later one cannot take their keys
    constexpr const char* kWhat = "RegisterCanvasTables";
    if (!tables.table || tables.tableSize == 0 || !tables.writeCanvas || !tables.readCanvas)
        return Refuse(kWhat, "OutputCanvases", "the tables need their records, writer and reader");
    // A legacy part with only some members set refuses the whole registration, so later code can
    // go by IsEmpty or IsComplete and need not test each function.
    if (!tables.legacy.IsEmpty() && !tables.legacy.IsComplete())
        return Refuse(kWhat, "OutputCanvases", "the legacy canvas record needs all its functions");
    if (Registry().canvases)
        return Refuse(kWhat, "OutputCanvases", "registered already");
    Registry().canvases = tables;
    return true;
}

bool RegisterFactoryStep(const char* name, tFactoryFunction function)
{
    RegisterAllPreferenceGroups(); // the store's own groups first: a later one cannot take their keys
    constexpr const char* kWhat = "RegisterFactoryStep";
    // A null name is turned away before it serves as a map key, since a std::string cannot be
    // built from a null pointer.
    if (!name || !IsFactoryStepName(name) || !function)
        return Refuse(kWhat, name, "not a step of the factory order, or no function");
    if (Registry().factorySteps.count(name))
        return Refuse(kWhat, name, "registered already");
    Registry().factorySteps[name] = { function, nullptr };
    return true;
}

bool RegisterPreferenceDumpConverter(const char* dumpKey, tDumpConverter convert)
{
    RegisterAllPreferenceGroups(); // the store's own groups first: a later one cannot take their keys
    constexpr const char* kWhat = "RegisterPreferenceDumpConverter";
    if (!IsDumpKey(dumpKey) || !convert)
        return Refuse(kWhat, dumpKey, "not a key of the dump, or no converter");
    if (Registry().dumpConverters.count(dumpKey))
        return Refuse(kWhat, dumpKey, "registered already");
    Registry().dumpConverters[dumpKey] = convert;
    return true;
}

const tPreferenceGroup* FindPreferenceGroup(const QString& key)
{
    RegisterAllPreferenceGroups();
    return GroupWithKey(key);
}

// The pointers lead into the registry and stay valid while further groups are added;
// ForgetPreferenceRegistryForTesting ends their life.
std::vector<const tPreferenceGroup*> GetRegisteredPreferenceGroups()
{
    RegisterAllPreferenceGroups();
    std::vector<const tPreferenceGroup*> groups;
    for (const tPreferenceGroup& g : Registry().groups)
        groups.push_back(&g);
    return groups;
}

const tPreferenceGroup* FindPreferenceGroupNamed(const char* name)
{
    RegisterAllPreferenceGroups();
    for (const tPreferenceGroup& g : Registry().groups)
        if (Same(g.name, name))
            return &g;
    return nullptr;
}

const tPreferenceFamilyGroup* FindPreferenceFamily(tPreferenceFamily family)
{
    RegisterAllPreferenceGroups();
    const auto& entry = Registry().families[static_cast<int>(family)];
    return entry ? &*entry : nullptr;
}

const tCanvasTables* FindCanvasTables()
{
    RegisterAllPreferenceGroups();
    return Registry().canvases ? &*Registry().canvases : nullptr;
}

bool IsFactoryStepRegistered(const char* name)
{
    RegisterAllPreferenceGroups();
    return Registry().factorySteps.count(name ? name : "") > 0;
}

// True means that a step was registered and called, not that it succeeded: the bool of a group's
// factory function is dropped. The argument reaches only functions that came through
// RegisterFactoryStep.
bool RunFactoryStep(const char* name, short argument)
{
    RegisterAllPreferenceGroups();
    auto it = Registry().factorySteps.find(name ? name : "");
    if (it == Registry().factorySteps.end())
        return false;
    if (it->second.function)
        it->second.function(argument);
    else
        it->second.groupFactory();
    return true;
}

tDumpConverter FindPreferenceDumpConverter(const QString& dumpKey)
{
    RegisterAllPreferenceGroups();
    auto it = Registry().dumpConverters.find(dumpKey.toStdString());
    return it == Registry().dumpConverters.end() ? nullptr : it->second;
}

std::span<const char* const> GetPreferenceDumpKeys()
{
    return kDumpKeys;
}

// The converters run anew at each call and nothing is kept between calls. A key without a
// converter is left out rather than entered with an empty value.
PlistValue CopyPreferenceDumpDictionary()
{
    PlistValue dump = PlistValue::Dictionary();
    for (const char* key : kDumpKeys)
        if (auto convert = FindPreferenceDumpConverter(QString::fromLatin1(key)))
            dump.insert(QString::fromLatin1(key), convert());
    return dump;
}

void myWritePreferenceGroup(const QString& key, bool synchronize)
{
    const tPreferenceGroup* group = FindPreferenceGroup(key);
    const tPreferenceKey* row = FindPreferenceGroupKey(key);
    if (!group || !row) {
        NSLog("myWritePreferenceGroup: no group registered for [%s]", qUtf8Printable(key));
        return;
    }
    CocoaContext context;
    // The row's size is where the stream starts, for example 350 for kPrintServerPrefKey; the
    // content comes from the owner's writer alone.
    const QByteArray block = MakePreferenceBlock(row->initialSize, [group](CStream_AC* s) { group->writeTo(s); });
    WriteToMyUserDefaults(PlistValue(block), key, synchronize);
}

void myReadPreferenceGroup(const QString& key)
{
    const tPreferenceGroup* group = FindPreferenceGroup(key);
    const tPreferenceKey* row = FindPreferenceGroupKey(key);
    if (!group || !row) {
        NSLog("myReadPreferenceGroup: no group registered for [%s]", qUtf8Printable(key));
        return;
    }
    CocoaContext context;
    const PlistValue value = ReadFromMyUserDefaults(key);
    // Returning here keeps a missing value apart from a short block: for a kZeroed key a short
    // block clears the record, while a missing value must leave it alone.
    if (!value.isData())
        return;
    const QByteArray block = value.toData();
    // A kKept or kError group may come without a record accessor, hence the null; registration
    // refuses a kZeroed one without it. The exception for a strict key is not caught here and
    // reaches the caller.
    ReadPreferenceBlock(block, row->shortBlock, group->record ? group->record() : nullptr, group->recordSize,
                        [group](CStream_AC* s) { group->readFrom(s); });
}

// Pointers handed out earlier by the Find functions dangle after this. The registry holds no note
// of whether the owners have run, so clearing it does not by itself make them register again.
void ForgetPreferenceRegistryForTesting()
{
    Registry() = tRegistry {};
}

void ForgetCanvasTablesForTesting()
{
    // The owners must have registered before the slot is emptied; otherwise their run, started by
    // the test's own RegisterCanvasTables, would fill it first and the test's tables would be
    // refused.
    RegisterAllPreferenceGroups();
    Registry().canvases.reset();
}
