#pragma once
// View resources: windows and views built from `views/<number>.json` in the
// bundle's Resources folder. Each entry names its class; the class registry
// makes a default-constructed instance, the field readers fill it, and
// `subviews` are built the same way inside it. Every key of an entry must be
// read by some reader: an unknown key, a key of the wrong type, an
// unregistered class or a missing resource is an error (CMacException_AC)
// whose message names the resource. The keys are listed in
// platform/framework/README.md.

#include "base/MacException_AC.h"
#include "framework/View.h"

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

class TAdorner;
class TDocument;
class TWindow;

// ---- Class registry ---------------------------------------------------------

using ViewConstructor = TView* (*)();
using AdornerConstructor = TAdorner* (*)();

// Enters a view class under its name (a name registered before keeps its
// first entry). `typeName` is the class's run-time type name.
void RegisterViewClass(const char* className, ViewConstructor constructor, const char* typeName);
template <class T>
void RegisterViewClass(const char* className)
{
    RegisterViewClass(className, [] () -> TView* { return new T; }, typeid(T).name());
}
bool IsViewClassRegistered(const char* className);
// A new default-constructed instance (the caller owns it); null when the name
// is not registered.
TView* NewViewByClassName(const char* className);
// The run-time type name registered with the class ("" when unknown).
std::string RegisteredViewTypeName(const char* className);

void RegisterAdornerClass(const char* className, AdornerConstructor constructor);
TAdorner* NewAdornerByClassName(const char* className);

// Registers the framework's own view classes (TView, TWindow, the native
// controls). Done by NewTemplateWindow and DoCreateViews on first use;
// calling it again does nothing.
void RegisterFrameworkViewClasses();

// ---- Fields of one entry ----------------------------------------------------

// The keys of one view entry, handed to the field readers. Each Take... reads
// a key once: it answers false (leaving `out` alone) when the entry lacks the
// key, and fails when the key holds the wrong kind of value.
class CViewFields {
public:
    CViewFields(const std::string& resourceName, const void* jsonObject);
    ~CViewFields();
    CViewFields(const CViewFields&) = delete;
    CViewFields& operator=(const CViewFields&) = delete;

    bool Has(const char* key) const;
    // Marks a key as read by a reader that reads it by other means.
    void MarkTaken(const char* key);
    bool TakeBool(const char* key, bool& out);
    bool TakeLong(const char* key, long& out);          // an integer in 32 bits
    bool TakeString(const char* key, std::string& out); // UTF-8
    bool TakeIdentifier(const char* key, IDType& out);  // four characters, blanks kept
    bool TakeStringList(const char* key, std::vector<std::string>& out);
    bool TakeLongList(const char* key, std::vector<long>& out); // 32-bit integers
    // [left, top, width, height] (width and height not negative).
    bool TakeFrame(const char* key, CLongRect_AC& out);

    // "views/9990.json, view 'rad2' (TRadio)" for messages.
    std::string Where() const;
    void SetViewDescription(std::string description) { fDescription = std::move(description); }
    // Throws the resource error with Where() and `what`.
    [[noreturn]] void Fail(const std::string& what) const;
    // The keys no reader took.
    std::vector<std::string> UntakenKeys() const;

private:
    struct Impl;
    Impl* fImpl { nullptr };
    std::string fDescription;
};

// Reads the keys of its class into a view; readers of base classes run
// before those of derived ones (in registration order).
using ViewFieldReader = void (*)(TView& view, CViewFields& fields);
// Registers a reader for every view that is a `T` (dynamic_cast).
void RegisterViewFieldReader(const std::type_info& type, bool (*matches)(TView&), ViewFieldReader reader);
template <class T>
void RegisterViewFieldReader(ViewFieldReader reader)
{
    RegisterViewFieldReader(typeid(T), [](TView& v) { return dynamic_cast<T*>(&v) != nullptr; }, reader);
}

// ---- Building ----------------------------------------------------------------

// The error code of a resource that exists but cannot be built.
constexpr OSErr kViewResourceErr = -199; // mapReadErr

// Builds the window of view resource `resourceID` (hidden, its views in
// place, DoPostCreate called bottom-up). Throws resNotFound when there is no
// such resource, kViewResourceErr when it cannot be built or its root is no
// window.
TWindow* NewTemplateWindow(short resourceID, TDocument* itsDocument);

// Builds the views of resource `resourceID` into `superView` (when given) and
// answers the root view (owned by `superView`, or by the caller).
TView* DoCreateViews(TDocument* itsDocument, TView* superView, short resourceID);

// Face bits of a `font` entry's "face" names ("bold", "italic", ...); -1 for
// an unknown name.
int FaceBitForName(const std::string& name);
