#pragma once
// The window in which a new chroma-key template is named (view 2140): the
// name 'name', the category pop-up 'fold' over menu 2040 (rebuilt from the
// chroma-key templates folder when the window is made, on the default
// chroma-key folder when it is listed), and the radios 'ckte' (into the
// category) and 'temp' (among the plain templates). 'ok  ' and 'canc' end
// it. Main thread only.

#include "framework/Window.h"

inline constexpr short kSaveCKTemplateViewID = 2140;

class TSaveCKTemplateWindow : public TWindow {
public:
    TSaveCKTemplateWindow();
    TSaveCKTemplateWindow(const TSaveCKTemplateWindow&) = default;
    TSaveCKTemplateWindow* Clone() const override { return new TSaveCKTemplateWindow(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // What the operator entered: the name as typed, the category shown and
    // whether it goes among the plain templates.
    CStr255_AC GetTemplateName() const;
    CStr255_AC GetCategory() const;
    bool SavesAsTemplate() const;
};

void RegisterSaveCKTemplateWindowClass();
