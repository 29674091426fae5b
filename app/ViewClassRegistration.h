#pragma once
// Registration of the program's view classes: start-up calls
// RegisterMacAppClasses once, before the application object exists, so that
// view resources can name every window, view and control class of the
// program (views and the other classes made by name, such as the legacy
// preference object and its behaviour). The framework registers its own
// classes itself.

void RegisterMacAppClasses();
