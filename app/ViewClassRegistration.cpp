#include "app/ViewClassRegistration.h"

#include "foundation/ProgressIndicator.h"
#include "framework/ViewResources.h"
#include "prefs/SettingsPassword.h"

#include <typeinfo>

// Each class: its name and its default constructor. Classes join the list
// (in this order) as they are built.
const char* const ClassName_TPasswordView = "TPasswordView";
const char* const ClassName_TProgressWindow = "TProgressWindow";

TView* _DefaultConstructor_TPasswordView() { return new TPasswordView; }
TView* _DefaultConstructor_TProgressWindow() { return new TProgressWindow; }

void RegisterMacAppClasses()
{
    RegisterViewClass(ClassName_TPasswordView, _DefaultConstructor_TPasswordView, typeid(TPasswordView).name());
    RegisterViewClass(ClassName_TProgressWindow, _DefaultConstructor_TProgressWindow, typeid(TProgressWindow).name());
}
