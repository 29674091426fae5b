/*
 * Builds view trees from JSON resources: a number names a file, each object in it becomes a view
 * of its "class", and nested lists become its subviews. Registries map class names to constructors
 * and hold the field readers that apply a class's own keys. For each object, BuildView makes the
 * view, lets the common reader and then the matching readers take keys from a CViewFields, adds
 * adorners and behaviors, and rejects what nobody took before it descends into the subviews. The
 * registries must be filled before building, so the entry points first call
 * RegisterFrameworkViewClasses. DoPostCreate runs only once the whole tree stands. Errors are
 * logged and thrown, and a failed build frees the views it made.
 */
#include "framework/ViewResources.h"

#include "base/MacErrors.h"
#include "framework/Adorner.h"
#include "framework/BehaviorClasses.h"
#include "framework/DialogBehavior.h"
#include "framework/BarScroller.h"
#include "framework/Controls.h"
#include "framework/Disclosure.h"
#include "framework/DrawnViews.h"
#include "framework/Window.h"
#include "system/Bundle.h"
#include "system/Log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace {

// A JSON number that is a whole number from `low` to `high`. The range is
// checked on the double itself: converting a number out of an integer's
// range (1e300) is undefined.
bool WholeNumberIn(const QJsonValue& v, double low, double high, long long& out)
{
    // Texts, null and a missing key are not doubles and stop here, so a text such as "12" is not
    // accepted as a number.
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The range test is written in the negative so that NaN, which fails both comparisons, is
    // rejected as well. Comparing with trunc lets 3.0 through and refuses 3.5.
    if (!(d >= low && d <= high) || d != std::trunc(d))
        return false;
    out = static_cast<long long>(d);
    return true;
}

// The type name is kept only to answer RegisteredViewTypeName; it is empty when the registration
// gave none.
struct ViewClassEntry {
    ViewConstructor constructor { nullptr };
    std::string typeName;
};

// Never destroyed: views may be created by name until the process ends.
std::map<std::string, ViewClassEntry>& ViewClasses()
{
    static auto* classes = new std::map<std::string, ViewClassEntry>;
    return *classes;
}

// Allocated once and never freed, like the view classes.
std::map<std::string, BehaviorConstructor>& BehaviorClasses()
{
    static auto* classes = new std::map<std::string, BehaviorConstructor>;
    return *classes;
}

std::map<std::string, AdornerConstructor>& AdornerClasses()
{
    static auto* classes = new std::map<std::string, AdornerConstructor>;
    return *classes;
}

// `matches` decides whether a view is of the kind that `reader` handles. The reader is called only
// after that test succeeds, so it may cast the view.
struct ReaderEntry {
    bool (*matches)(TView&) { nullptr };
    ViewFieldReader reader { nullptr };
};

std::vector<ReaderEntry>& Readers()
{
    static auto* readers = new std::vector<ReaderEntry>;
    return *readers;
}

// The keys every view may carry are read by the builder itself.
void ReadCommonFields(TView& view, CViewFields& fields, const QJsonObject& object);

} // namespace

// ---- Class registry -----------------------------------------------------------

void RegisterViewClass(const char* className, ViewConstructor constructor, const char* typeName)
{
    // A registration without a name or a constructor is ignored, so a constructor found in the map
    // is never null.
    if (!className || !*className || !constructor)
        return;
    // try_emplace leaves an existing entry alone: the first registration of a name wins, and a
    // later one under the same name has no effect.
    ViewClasses().try_emplace(className, ViewClassEntry { constructor, typeName ? typeName : "" });
}

bool IsViewClassRegistered(const char* className)
{
    RegisterFrameworkViewClasses();
    return className && ViewClasses().count(className) != 0;
}

// Gives a new view that the caller owns, or null when the name is null or not registered. The
// framework's classes are registered first, so their names are known even when this is the first
// call made here.
TView* NewViewByClassName(const char* className)
{
    RegisterFrameworkViewClasses();
    if (!className)
        return nullptr;
    auto it = ViewClasses().find(className);
    return it == ViewClasses().end() ? nullptr : it->second.constructor();
}

std::string RegisteredViewTypeName(const char* className)
{
    RegisterFrameworkViewClasses();
    if (!className)
        return {};
    auto it = ViewClasses().find(className);
    return it == ViewClasses().end() ? std::string() : it->second.typeName;
}

void RegisterAdornerClass(const char* className, AdornerConstructor constructor)
{
    if (!className || !*className || !constructor)
        return;
    AdornerClasses().try_emplace(className, constructor);
}

// Unlike the view lookup, this does not register the framework's classes itself; their adorners
// are found once RegisterFrameworkViewClasses has run, which DoCreateViews and NewTemplateWindow
// see to. Null for an unknown name.
TAdorner* NewAdornerByClassName(const char* className)
{
    if (!className)
        return nullptr;
    auto it = AdornerClasses().find(className);
    return it == AdornerClasses().end() ? nullptr : it->second();
}

void RegisterBehaviorClass(const char* className, BehaviorConstructor constructor)
{
    if (!className || !*className || !constructor)
        return;
    BehaviorClasses().try_emplace(className, constructor);
}

// The same rule as for adorners: the framework's own behaviors are known only after
// RegisterFrameworkViewClasses.
TBehavior* NewBehaviorByClassName(const char* className)
{
    if (!className)
        return nullptr;
    auto it = BehaviorClasses().find(className);
    return it == BehaviorClasses().end() ? nullptr : it->second();
}

// Readers are kept in the order they were registered and BuildView runs each one that matches, so
// a view can be read by several. There is no test for duplicates: a reader registered twice runs
// twice.
void RegisterViewFieldReader(const std::type_info&, bool (*matches)(TView&), ViewFieldReader reader)
{
    if (matches && reader)
        Readers().push_back(ReaderEntry { matches, reader });
}

// ---- Fields ---------------------------------------------------------------------

struct CViewFields::Impl {
    // The resource's name, used to begin error messages.
    std::string resourceName;
    QJsonObject object;
    // The keys that a reader asked for and found, or that were marked by hand. Whatever the object
    // holds beyond these is reported as unknown.
    std::set<std::string> taken;
};

// `jsonObject` must point to a QJsonObject, since the cast cannot check it. The object is copied,
// so the caller's one need not outlive the fields.
CViewFields::CViewFields(const std::string& resourceName, const void* jsonObject)
    : fImpl(new Impl { resourceName, *static_cast<const QJsonObject*>(jsonObject), {} })
{
}

CViewFields::~CViewFields() { delete fImpl; }

bool CViewFields::Has(const char* key) const { return fImpl->object.contains(QLatin1String(key)); }

// For keys whose value is read straight from the JSON object instead of through a Take method;
// without the mark they would be reported as unknown.
void CViewFields::MarkTaken(const char* key) { fImpl->taken.insert(key); }

// The place an error message starts with, for example "views/128.json, view 'ok  ' (TView)". Until
// BuildView has set the description it is the resource name alone.
std::string CViewFields::Where() const
{
    std::string where = fImpl->resourceName;
    if (!fDescription.empty())
        where += ", " + fDescription;
    return where;
}

// Logs the message and throws it as kViewResourceErr. Callers count on this not returning: they go
// on to use the value they have just checked without another test.
void CViewFields::Fail(const std::string& what) const
{
    std::string message = Where() + ": " + what;
    NSLog("view resource error: %s", message.c_str());
    Throw_AC(kViewResourceErr, message);
}

// Meaningful only after all readers have run, because a key counts as known only once somebody has
// taken it.
std::vector<std::string> CViewFields::UntakenKeys() const
{
    std::vector<std::string> keys;
    for (const QString& key : fImpl->object.keys()) {
        if (!fImpl->taken.count(key.toStdString()))
            keys.push_back(key.toStdString());
    }
    return keys;
}

// The pattern of the Take methods: false means that the key is absent and `out` is untouched, so
// the caller's default stands. A key that is present with a wrong value does not give false but
// fails the whole build.
bool CViewFields::TakeBool(const char* key, bool& out)
{
    if (!Has(key))
        return false;
    fImpl->taken.insert(key);
    QJsonValue v = fImpl->object.value(QLatin1String(key));
    if (!v.isBool())
        Fail(std::string("\"") + key + "\" must be true or false");
    out = v.toBool();
    return true;
}

bool CViewFields::TakeLong(const char* key, long& out)
{
    if (!Has(key))
        return false;
    fImpl->taken.insert(key);
    long long n = 0;
    // The limits are those of a signed 32-bit integer even where long is wider, so a resource is
    // accepted or refused alike on every platform.
    if (!WholeNumberIn(fImpl->object.value(QLatin1String(key)), -2147483648.0, 2147483647.0, n))
        Fail(std::string("\"") + key + "\" must be a 32-bit integer");
    out = static_cast<long>(n);
    return true;
}

bool CViewFields::TakeString(const char* key, std::string& out)
{
    if (!Has(key))
        return false;
    fImpl->taken.insert(key);
    QJsonValue v = fImpl->object.value(QLatin1String(key));
    if (!v.isString())
        Fail(std::string("\"") + key + "\" must be a text");
    out = v.toString().toStdString();
    return true;
}

// Packs four characters into one number, the first in the highest byte: "ok  " becomes 0x6F6B2020.
// The length is counted in UTF-8 bytes, so a character outside ASCII takes up more than one of the
// four places.
bool CViewFields::TakeIdentifier(const char* key, IDType& out)
{
    std::string text;
    if (!TakeString(key, text))
        return false;
    if (text.size() != 4)
        Fail(std::string("\"") + key + "\" must be four characters (blanks kept), not \"" + text + "\"");
    // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended, which would
    // set all the bits above it in the result.
    out = (IDType(static_cast<unsigned char>(text[0])) << 24) | (IDType(static_cast<unsigned char>(text[1])) << 16)
        | (IDType(static_cast<unsigned char>(text[2])) << 8) | IDType(static_cast<unsigned char>(text[3]));
    return true;
}

bool CViewFields::TakeStringList(const char* key, std::vector<std::string>& out)
{
    if (!Has(key))
        return false;
    fImpl->taken.insert(key);
    QJsonValue v = fImpl->object.value(QLatin1String(key));
    if (!v.isArray())
        Fail(std::string("\"") + key + "\" must be a list of texts");
    // Collected apart and moved to `out` only when every item has passed, so a failure leaves the
    // caller's list as it was.
    std::vector<std::string> list;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString())
            Fail(std::string("\"") + key + "\" must be a list of texts");
        list.push_back(item.toString().toStdString());
    }
    out = std::move(list);
    return true;
}

bool CViewFields::TakeLongList(const char* key, std::vector<long>& out)
{
    if (!Has(key))
        return false;
    fImpl->taken.insert(key);
    QJsonValue v = fImpl->object.value(QLatin1String(key));
    if (!v.isArray())
        Fail(std::string("\"") + key + "\" must be a list of whole numbers");
    std::vector<long> list;
    for (const QJsonValue& item : v.toArray()) {
        const double d = item.toDouble();
        if (!item.isDouble() || d != double(long(d)) || d < -2147483648.0 || d > 2147483647.0)
            Fail(std::string("\"") + key + "\" must be a list of whole numbers");
        list.push_back(long(d));
    }
    out = std::move(list);
    return true;
}

// The resource gives a size, while the rectangle wants its right and bottom edges: [10, 20, 100,
// 50] becomes (10, 20, 110, 70). Left and top may be negative; width and height may be 0 but not
// less.
bool CViewFields::TakeFrame(const char* key, CLongRect_AC& out)
{
    if (!Has(key))
        return false;
    fImpl->taken.insert(key);
    QJsonValue v = fImpl->object.value(QLatin1String(key));
    QJsonArray a = v.toArray();
    bool ok = v.isArray() && a.size() == 4;
    long n[4] = {};
    for (int i = 0; ok && i < 4; ++i) {
        long long whole = 0;
        // With each number limited to a million either way, the sums below stay within two million
        // and cannot overflow 32 bits. The loop ends at the first bad number.
        ok = WholeNumberIn(a.at(i), -1000000, 1000000, whole);
        n[i] = static_cast<long>(whole);
    }
    if (!ok || n[2] < 0 || n[3] < 0)
        Fail(std::string("\"") + key + "\" must be [left, top, width, height] in whole pixels");
    out = CLongRect_AC(n[0], n[1], n[0] + n[2], n[1] + n[3]);
    return true;
}

// The position in the list is the bit number, so the order of the names must not change: "bold"
// gives 1, "italic" 2, "underline" 4 and "extend" 64. An unknown name gives -1, which cannot be
// confused with a bit.
int FaceBitForName(const std::string& name)
{
    static const char* const names[] = { "bold", "italic", "underline", "outline", "shadow", "condense", "extend" };
    for (int i = 0; i < 7; ++i) {
        if (name == names[i])
            return 1 << i;
    }
    return -1;
}

// ---- Building ---------------------------------------------------------------------

namespace {

// The reverse of the packing in TakeIdentifier, for error messages: 0x6F6B2020 gives "ok  " again.
std::string IdentifierText(IDType id)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>((id >> shift) & 0xFF);
    return s;
}

void ReadFont(TView& view, CViewFields& fields, const QJsonValue& value)
{
    if (!value.isObject())
        fields.Fail("\"font\" must be { \"number\", \"size\", \"face\" }");
    // Starts from the font the view already has, so keys left out of the resource keep the values
    // set by the view's constructor.
    ViewFont font = view.GetFont();
    const QJsonObject o = value.toObject();
    for (const QString& key : o.keys()) {
        const QJsonValue v = o.value(key);
        if (key == "number" || key == "size") {
            long long n = 0;
            // 32767 is the largest SInt16, so the cast below loses nothing.
            if (!WholeNumberIn(v, 0, 32767, n))
                fields.Fail("\"font\" \"" + key.toStdString() + "\" must be a whole number 0-32767");
            (key == "number" ? font.number : font.size) = static_cast<SInt16>(n);
        } else if (key == "face") {
            if (!v.isArray())
                fields.Fail("\"font\" \"face\" must be a list of names");
            // The list replaces the face bits instead of adding to them: ["bold", "underline"]
            // gives 1 | 4 = 5, and an empty list gives a plain face.
            SInt16 face = 0;
            for (const QJsonValue& f : v.toArray()) {
                int bit = FaceBitForName(f.toString().toStdString());
                if (!f.isString() || bit < 0)
                    fields.Fail("\"font\" has an unknown face \"" + f.toString().toStdString() + "\"");
                face = static_cast<SInt16>(face | bit);
            }
            font.face = face;
        } else {
            fields.Fail("\"font\" has an unknown key \"" + key.toStdString() + "\"");
        }
    }
    view.SetFont(font);
}

// Passed unchanged through the whole recursion, so that an error in a deeply nested view can still
// name its resource.
struct BuildContext {
    std::string resourceName;
    TDocument* document { nullptr };
};

// Declared ahead because BuildView and BuildSubviews call each other.
TView* BuildView(const QJsonValue& value, BuildContext& context, TView* superView);

void BuildSubviews(TView& view, CViewFields& fields, const QJsonValue& list, BuildContext& context)
{
    if (!list.isArray())
        fields.Fail("\"subviews\" must be a list of views");
    // The returned pointer can be dropped: BuildView has already added the view to its superview,
    // which owns it. List order becomes subview order, so the last entry is frontmost.
    for (const QJsonValue& entry : list.toArray())
        BuildView(entry, context, &view);
}

// Builds one entry and, inside it, its subviews; the view is added to
// `superView` before its subviews are built, so native controls find their
// window. On an error nothing built is left behind.
TView* BuildView(const QJsonValue& value, BuildContext& context, TView* superView)
{
    if (!value.isObject()) {
        const QJsonObject empty;
        // An empty set of fields, made only to have Fail put the resource name in front of the
        // message.
        CViewFields none(context.resourceName, &empty);
        none.Fail("a view must be an object with a \"class\"");
    }
    const QJsonObject object = value.toObject();
    CViewFields fields(context.resourceName, &object);
    std::string className;
    if (!fields.TakeString("class", className))
        fields.Fail("a view has no \"class\"");
    IDType id = kNoIdentifier;
    fields.TakeIdentifier("id", id);
    // From here on messages name the view as well. The class and the identifier had to be read
    // first, so errors in those two carry the resource name only.
    fields.SetViewDescription((id ? "view '" + IdentifierText(id) + "' " : std::string("view ")) + "(" + className + ")");

    // Owns the view until it is handed to its superview, so that each Fail before that point frees
    // it.
    std::unique_ptr<TView> view(NewViewByClassName(className.c_str()));
    if (!view)
        fields.Fail("the class " + className + " is not registered");
    view->SetIdentifier(id);

    // The common keys come first, so a class's own reader already finds the frame, the font and
    // the state in place.
    ReadCommonFields(*view, fields, object);
    for (const ReaderEntry& entry : Readers()) {
        if (entry.matches(*view))
            entry.reader(*view, fields);
    }
    if (fields.Has("adorners")) {
        std::vector<std::string> names;
        fields.TakeStringList("adorners", names);
        for (const std::string& name : names) {
            TAdorner* adorner = NewAdornerByClassName(name.c_str());
            if (!adorner)
                fields.Fail("the adorner class " + name + " is not registered");
            // Added with the default ownership, so the view frees the adorner. Adorners of equal
            // priority draw in the order of the list.
            view->AddAdorner(adorner);
        }
    }
    if (fields.Has("behaviors")) {
        std::vector<std::string> names;
        fields.TakeStringList("behaviors", names);
        for (const std::string& name : names) {
            TBehavior* behavior = NewBehaviorByClassName(name.c_str());
            if (!behavior)
                fields.Fail("the behavior class " + name + " is not registered");
            view->AddBehavior(behavior);
        }
    }
    const bool hasSubviews = fields.Has("subviews");
    // Marked before the check for unknown keys, although the subviews are built after it. When the
    // object has no such key the mark does no harm, since only keys that are present are compared.
    fields.MarkTaken("subviews");
    const QJsonValue subviews = object.value("subviews");
    std::vector<std::string> unknown = fields.UntakenKeys();
    // This comes after all readers and before the view is added, so a misspelled key is caught
    // while the superview is still unchanged. Only the first unknown key is named.
    if (!unknown.empty())
        fields.Fail("unknown key \"" + unknown.front() + "\"");

    // Needed because `view` is empty after release, while the code below still has to reach the
    // view.
    TView* raw = view.get();
    if (superView)
        superView->AddSubView(view.release());
    try {
        if (hasSubviews)
            BuildSubviews(*raw, fields, subviews, context);
    } catch (...) {
        // The superview owns the view by now, so it has to be taken out before it is deleted.
        // Subviews that were already finished go with it. Each level of the recursion undoes its
        // own view in this way as the exception passes up.
        if (superView) {
            superView->RemoveSubView(raw);
            delete raw;
        }
        throw; // without a superview `view` still owns it
    }
    // Without a superview this hands the view to the caller; with one, `view` is already empty and
    // the call does nothing.
    view.release();
    return raw;
}

// DoPostCreate on every view, subviews before the view that holds them.
void PostCreate(TView* view, TDocument* document)
{
    // A copy, because DoPostCreate may add or remove subviews, which would invalidate an iteration
    // over the view's own list. Views added meanwhile are not visited by this loop.
    std::vector<TView*> subviews = view->GetSubViews();
    for (TView* sub : subviews)
        PostCreate(sub, document);
    view->DoPostCreate(document);
}

// Reads the file for an ID, 128 being "views/128.json" in the bundle's resources. `resourceName`
// is set before anything can fail. A file that cannot be opened throws resNotFound; one that is
// too large or is not a JSON object throws kViewResourceErr.
QJsonObject LoadResource(short resourceID, std::string& resourceName)
{
    resourceName = "views/" + std::to_string(resourceID) + ".json";
    const std::string path = GetBundleResourcesPath() + "/" + resourceName;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        NSLog("view resource %s is missing", resourceName.c_str());
        Throw_AC(resNotFound, resourceName + " is missing");
    }
    constexpr qint64 kMaxResourceSize = 4 * 1024 * 1024;
    // Tested before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kMaxResourceSize)
        Throw_AC(kViewResourceErr, resourceName + ": the file is too large");
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A file can be valid JSON and still fail here: a list at the root is reported as "wrong
    // root".
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        std::string message = resourceName + ": not a JSON object ("
            + (error.error != QJsonParseError::NoError ? error.errorString().toStdString() : std::string("wrong root"))
            + " at offset " + std::to_string(error.offset) + ")";
        NSLog("view resource error: %s", message.c_str());
        Throw_AC(kViewResourceErr, message);
    }
    return document.object();
}

void ReadCommonFields(TView& view, CViewFields& fields, const QJsonObject& object)
{
    CLongRect_AC frame;
    // No redraw here or below: the view is not yet in a superview, so there is no window area to
    // invalidate.
    if (fields.TakeFrame("frame", frame))
        view.SetFrame(frame, false);
    bool flag = true;
    if (fields.TakeBool("visible", flag))
        view.Show(flag, false);
    if (fields.TakeBool("enabled", flag))
        view.ViewEnable(flag, false);
    long userArea = 0;
    if (fields.TakeLong("userArea", userArea))
        view.SetUserArea(userArea);
    if (fields.Has("font")) {
        fields.MarkTaken("font");
        ReadFont(view, fields, object.value("font"));
    }
}

} // namespace

// Builds the resource's tree into `superView`, which then owns it; with a null `superView` the
// caller owns the returned root. DoPostCreate waits until every view exists, so a view can look up
// others of the tree from there.
TView* DoCreateViews(TDocument* itsDocument, TView* superView, short resourceID)
{
    RegisterFrameworkViewClasses();
    BuildContext context;
    context.document = itsDocument;
    const QJsonObject root = LoadResource(resourceID, context.resourceName);
    TView* view = BuildView(root, context, superView);
    PostCreate(view, itsDocument);
    return view;
}

// Like DoCreateViews without a superview, but the root must be a TWindow or a class derived from
// it. The caller owns the window returned.
TWindow* NewTemplateWindow(short resourceID, TDocument* itsDocument)
{
    RegisterFrameworkViewClasses();
    BuildContext context;
    context.document = itsDocument;
    const QJsonObject root = LoadResource(resourceID, context.resourceName);
    // Keeps ownership until the end, so the whole tree is freed when the root is no window or when
    // a DoPostCreate throws.
    std::unique_ptr<TView> view(BuildView(root, context, nullptr));
    auto* window = dynamic_cast<TWindow*>(view.get());
    if (!window) {
        std::string message = context.resourceName + ": the root view is not a window";
        NSLog("view resource error: %s", message.c_str());
        Throw_AC(kViewResourceErr, message);
    }
    PostCreate(window, itsDocument);
    view.release();
    return window;
}

// ---- The framework's classes ------------------------------------------------------

namespace {

void ReadWindow(TView& view, CViewFields& fields)
{
    // The cast is unchecked and relies on this reader being registered for TWindow and run only
    // for views that match.
    auto& window = static_cast<TWindow&>(view);
    std::string text;
    if (fields.TakeString("kind", text)) {
        if (text == "document")
            window.SetKind(WindowKind::document);
        else if (text == "modal")
            window.SetKind(WindowKind::modal);
        else if (text == "floating")
            window.SetKind(WindowKind::floating);
        else if (text == "plain")
            window.SetKind(WindowKind::plain);
        else
            fields.Fail("\"kind\" must be document, modal, floating or plain, not \"" + text + "\"");
    }
    if (fields.TakeString("title", text))
        window.SetTitle(CStr255_AC::FromUtf8(text));
}

} // namespace

void RegisterFrameworkViewClasses()
{
    // Makes later calls return at once, which matters because lookups and builds call this every
    // time.
    static bool registered = false;
    if (registered)
        return;
    // Set before the registrations, so that a call coming back here from one of them returns
    // instead of starting over.
    registered = true;
    RegisterViewClass<TView>("TView");
    RegisterViewClass<TWindow>("TWindow");
    RegisterViewClass<TFloatWindow>("TFloatWindow");
    RegisterViewFieldReader<TWindow>(ReadWindow);
    RegisterControlClasses();
    RegisterDrawnViewClasses();
    RegisterBarScrollerClasses();
    RegisterDisclosureClasses();
    RegisterAdornerClass("TAdorner", [] { return new TAdorner; });
    // The stated return type makes the lambda return the base class pointer, as the one above
    // does, rather than a TFrameAdorner pointer.
    RegisterAdornerClass("TFrameAdorner", [] () -> TAdorner* { return new TFrameAdorner; });
    RegisterBehaviorClass("TBehavior", [] { return new TBehavior; });
    RegisterBehaviorClass("TDialogBehavior", [] () -> TBehavior* { return new TDialogBehavior; });
}
