// The persistent font registry.

#include "graphics/Fonts.h"

#include "base/AtomicFile.h"
#include "base/MacRoman.h"
#include "system/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Load skips stored entries below this number, so a stored font never takes the number of a
// classic one.
constexpr short kFirstAssigned = 1024;
// A larger file counts as unreadable, and Load then makes the registry read-only.
constexpr qint64 kMaxFileBytes = 4 << 20;

struct Classic {
    short number;
    const char* name;
    std::vector<const char*> families; // in order of preference, after the name itself
};

// Every row needs at least one family, because QDFontFamilyForNumber falls back to
// families.back(). Geneva stands under both 1 and 3, and only the lookup by name has to choose
// between them.
const std::vector<Classic>& ClassicFonts()
{
    static const std::vector<Classic> table = {
        { systemFont, "Chicago", { "Lucida Grande", "DejaVu Sans", "Liberation Sans" } },
        { applFont, "Geneva", { "DejaVu Sans", "Liberation Sans" } },
        { kFontIDNewYork, "New York", { "DejaVu Serif", "Liberation Serif" } },
        { kFontIDGeneva, "Geneva", { "DejaVu Sans", "Liberation Sans" } },
        { kFontIDMonaco, "Monaco", { "DejaVu Sans Mono", "Liberation Mono" } },
        { kFontIDVenice, "Venice", { "DejaVu Serif", "Liberation Serif" } },
        { kFontIDLondon, "London", { "DejaVu Serif", "Liberation Serif" } },
        { kFontIDAthens, "Athens", { "DejaVu Serif", "Liberation Serif" } },
        { kFontIDSanFrancisco, "San Francisco", { "DejaVu Sans", "Liberation Sans" } },
        { kFontIDToronto, "Toronto", { "DejaVu Serif", "Liberation Serif" } },
        { kFontIDCairo, "Cairo", { "DejaVu Sans", "Liberation Sans" } },
        { kFontIDLosAngeles, "Los Angeles", { "DejaVu Sans", "Liberation Sans" } },
        { kFontIDTimes, "Times", { "Times New Roman", "Liberation Serif", "Nimbus Roman", "DejaVu Serif" } },
        { kFontIDHelvetica, "Helvetica", { "Arial", "Liberation Sans", "Nimbus Sans", "DejaVu Sans" } },
        { kFontIDCourier, "Courier", { "Courier New", "Liberation Mono", "Nimbus Mono PS", "DejaVu Sans Mono" } },
        { kFontIDSymbol, "Symbol", { "Standard Symbols PS", "DejaVu Sans" } },
        { kFontIDTaliesin, "Taliesin", { "DejaVu Sans", "Liberation Sans" } },
    };
    return table;
}

// One instance serves the whole process, and Load fills it on first need. Assign relies on the
// ascending order of the map to find the highest number in use.
struct Registry {
    bool loaded { false };
    bool writable { true };
    std::map<short, QString> assigned; // numbers from 1024 up
};

Registry& R()
{
    static Registry registry;
    return registry;
}

QString DataHome()
{
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    // A relative value is ignored, as it would make the registry's place depend on the working
    // directory.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(xdg)))
        return QString::fromLocal8Bit(xdg);
    return QDir::homePath() + "/.local/share";
}

QString RegistryPath()
{
    return DataHome() + "/VORL-X/fonts.json";
}

bool HaveGui()
{
    // The cast gives null both when there is no application object and when it is a plain
    // QCoreApplication.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QStringList Installed()
{
    if (!HaveGui())
        return {};
    QStringList families;
    for (const QString& f : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(f))
            families << f;
    // The order matters beyond display: QDInstalledFonts walks this list, so new families receive
    // their numbers alphabetically.
    families.sort(Qt::CaseInsensitive);
    families.removeDuplicates();
    return families;
}

const Classic* ClassicByNumber(short number)
{
    for (const Classic& c : ClassicFonts())
        if (c.number == number)
            return &c;
    return nullptr;
}

const Classic* ClassicByName(const QString& name)
{
    // Rows 0 and 1 are passed over, so "Geneva" gives 3 and not 1. NumberOf handles "Chicago"
    // itself.
    for (const Classic& c : ClassicFonts())
        if (c.number >= kFontIDNewYork && name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

void Save()
{
    // Rewrites the whole file from the map, so Load must have run first or the stored numbers
    // would be lost. Both callers meet this, since they save only after Assign has added a family,
    // which NumberOf does after Load. When writing fails, the new numbers still hold in memory.
    Registry& r = R();
    if (!r.writable)
        return;
    QJsonArray fonts;
    for (const auto& [number, family] : r.assigned)
        fonts.append(QJsonObject { { "number", number }, { "family", family } });
    const QByteArray bytes = QJsonDocument(QJsonObject { { "version", 1 }, { "fonts", fonts } }).toJson();
    const QString path = RegistryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    int error = 0;
    if (!WriteFileAtomically(path.toStdString(), bytes.constData(), std::size_t(bytes.size()), 0644, &error))
        NSLog("Font registry: cannot write %s (errno %d)", qUtf8Printable(path), error);
}

// Reads the stored numbers. A file that cannot be parsed is set aside (and
// logged) so that it is not overwritten; a file that exists but cannot be
// read leaves the registry read-only for this run.
void Load()
{
    Registry& r = R();
    if (r.loaded)
        return;
    // Set before any early return, so that a missing, unreadable or damaged file is dealt with
    // only once per run.
    r.loaded = true;
    const QString path = RegistryPath();
    QFile file(path);
    // No file means an empty registry that may still be written.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) {
        NSLog("Font registry: cannot read %s; new fonts get numbers for this run only", qUtf8Printable(path));
        // Saving now would replace a file whose numbers were never read.
        r.writable = false;
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject() || !doc.object().value("fonts").isArray()) {
        const QString aside = path + ".corrupt-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
        QFile::rename(path, aside);
        NSLog("Font registry: %s is damaged, set aside as %s", qUtf8Printable(path), qUtf8Printable(aside));
        return;
    }
    for (const QJsonValue& v : doc.object().value("fonts").toArray()) {
        const QJsonObject o = v.toObject();
        // A missing or non-integer number becomes -1 and fails the range check below.
        const int number = o.value("number").toInt(-1);
        const QString family = o.value("family").toString();
        // A bad entry is skipped alone and the rest are kept. When a number occurs twice, the
        // first entry wins.
        if (number < kFirstAssigned || number > 32767 || family.isEmpty() || r.assigned.count(short(number)))
            continue;
        // A family also keeps only its first number: after 1030 "Foo", an entry 1031 "foo" is
        // dropped.
        bool taken = false;
        for (const auto& [n, f] : r.assigned)
            taken = taken || f.compare(family, Qt::CaseInsensitive) == 0;
        if (!taken)
            r.assigned[short(number)] = family;
    }
}

short FindAssigned(const QString& family)
{
    for (const auto& [number, f] : R().assigned)
        if (f.compare(family, Qt::CaseInsensitive) == 0)
            return number;
    // 0 can stand for not found because the keys start at 1024.
    return 0;
}

// Gives an installed family a number (without saving); 0 when all are taken.
short Assign(const QString& family)
{
    Registry& r = R();
    // Goes one above the highest number and leaves gaps alone: with 1024 and 1030 in use the next
    // is 1031.
    short number = r.assigned.empty() ? kFirstAssigned : short(r.assigned.rbegin()->first + 1);
    // Once 32767 is in use, the search from 1024 fills the gaps. An empty map also comes through
    // here and gets 1024.
    if (r.assigned.empty() || r.assigned.rbegin()->first == 32767) {
        number = 0;
        // The counter is an int because a short could not pass 32767 to end the loop.
        for (int n = kFirstAssigned; n <= 32767; ++n)
            if (!r.assigned.count(short(n))) {
                number = short(n);
                break;
            }
        if (number == 0)
            return 0;
    }
    r.assigned[number] = family;
    return number;
}

// The number of a family or classic name (UTF-8 aware); 0 when unknown.
short NumberOf(const QString& name, bool& changed)
{
    if (name.isEmpty())
        return 0;
    // Classic names come first, so an installed "Times" keeps 20 and is never given a number from
    // 1024 up.
    if (const Classic* c = ClassicByName(name))
        return c->number;
    if (name.compare(QLatin1String("Chicago"), Qt::CaseInsensitive) == 0)
        return systemFont;
    Load();
    // Stored names are tried before installed ones, so a family that has been removed still gives
    // its old number.
    if (short n = FindAssigned(name))
        return n;
    for (const QString& family : Installed())
        if (family.compare(name, Qt::CaseInsensitive) == 0) {
            // Stores the spelling of the installed family, not that of the caller.
            const short n = Assign(family);
            // Is only ever raised, never cleared, so a caller can pass one flag through many calls
            // and save once.
            changed = changed || n != 0;
            return n;
        }
    return 0;
}

QString NameOf(short number)
{
    // Classic numbers are answered without reading the file.
    if (const Classic* c = ClassicByNumber(number))
        return QLatin1String(c->name);
    Load();
    auto it = R().assigned.find(number);
    return it == R().assigned.end() ? QString() : it->second;
}

} // namespace

void GetFNum(ConstStr255Param name, short* familyID)
{
    if (!familyID)
        return;
    *familyID = 0;
    if (!name)
        return;
    // The first byte of the Pascal string is its length and the text follows it.
    const std::string utf8 = MacRomanToUtf8(std::string_view(reinterpret_cast<const char*>(name + 1), name[0]));
    bool changed = false;
    *familyID = NumberOf(QString::fromStdString(utf8), changed);
    if (changed)
        Save();
}

void GetFontName(short familyID, Str255 name)
{
    if (!name)
        return;
    // The limit of 255 lets the size fit the length byte. An unknown number gives length 0.
    const std::string mac = Utf8ToMacRoman(NameOf(familyID).toStdString(), '^', 255);
    name[0] = UInt8(mac.size());
    std::memcpy(name + 1, mac.data(), mac.size());
}

std::string QDFontFamilyForNumber(short familyID)
{
    const Classic* c = ClassicByNumber(familyID);
    QString stored;
    // From here a null c means that a stored name was found; an unknown number is turned into the
    // system font's row.
    if (!c) {
        stored = NameOf(familyID);
        if (stored.isEmpty())
            c = ClassicByNumber(systemFont);
    }
    const QStringList installed = Installed();
    auto has = [&](const QString& f) {
        return std::any_of(installed.begin(), installed.end(),
                           [&](const QString& i) { return i.compare(f, Qt::CaseInsensitive) == 0; });
    };
    if (!c)
        return stored.toStdString(); // Qt substitutes when it is gone
    if (has(QLatin1String(c->name)))
        return c->name;
    // Number 20, for instance, tries "Times", then "Times New Roman", then "Liberation Serif" and
    // so on.
    for (const char* family : c->families)
        if (has(QLatin1String(family)))
            return family;
    if (HaveGui())
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString();
    // Without a GUI application nothing counts as installed, so number 20 gives the last entry,
    // "DejaVu Serif".
    return c->families.back();
}

std::vector<QDFontEntry> QDInstalledFonts()
{
    std::vector<QDFontEntry> entries;
    bool changed = false;
    for (const QString& family : Installed()) {
        const short n = NumberOf(family, changed);
        if (n != 0)
            entries.push_back(QDFontEntry { n, family.toStdString() });
    }
    // One write covers all families numbered in the loop.
    if (changed)
        Save();
    return entries;
}

void QDResetFontRegistryForTesting()
{
    // Clearing loaded makes the next Load read the file again; the file itself is not touched.
    R() = Registry {};
}
