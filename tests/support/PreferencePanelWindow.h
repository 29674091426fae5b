#pragma once
// The preferences window (view resource 1035) opened on the row of a group,
// as the settings command shows it but not posed, for tests of the groups'
// panels. The controls are used through their widgets, as the operator
// uses them.

#include "prefs/PreferencePanel.h"
#include "prefs/PreferencesWindow.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QString>

#include <memory>

namespace vorltest {

class PreferencePanelWindow {
public:
    // The row of `constant` must be in string list 4000.
    explicit PreferencePanelWindow(short constant)
    {
        gLastSelectedPreference = getItemNumberFromConstant(constant);
        fWindow.reset(dynamic_cast<TPreferencesWindow*>(NewTemplateWindow(kPreferencesWindowID, nullptr)));
    }

    TPreferencesWindow* Window() const { return fWindow.get(); }
    TPreferencesListView* List() const { return fWindow ? fWindow->GetList() : nullptr; }
    TPreferencesView* Panel() const { return List() ? List()->GetPrefView() : nullptr; }

    // A control of the panel, or of the window ('fact', 'rvrt').
    template <class T>
    T* Find(const char (&id)[5]) const
    {
        return Panel() ? dynamic_cast<T*>(Panel()->FindSubView(MakeOSType(id))) : nullptr;
    }
    template <class T>
    T* FindInWindow(const char (&id)[5]) const
    {
        return dynamic_cast<T*>(fWindow->FindSubView(MakeOSType(id)));
    }

    // The operator clicks a button, check box or radio of the panel (or of
    // the window when the panel has no such control).
    void Click(const char (&id)[5]) const
    {
        TView* view = Panel() ? Panel()->FindSubView(MakeOSType(id)) : nullptr;
        if (!view)
            view = fWindow->FindSubView(MakeOSType(id));
        if (auto* control = dynamic_cast<TNativeControl*>(view))
            if (auto* button = qobject_cast<QAbstractButton*>(control->GetWidget()))
                button->click();
    }
    // The operator chooses item `item` (from 1) of a popup.
    void ChooseItem(const char (&id)[5], short item) const
    {
        if (auto* popup = Find<TPopup>(id))
            if (auto* combo = qobject_cast<QComboBox*>(popup->GetWidget())) {
                combo->setCurrentIndex(item - 1);
                emit combo->activated(item - 1);
            }
    }
    // The operator drags a slider to `value`.
    void Drag(const char (&id)[5], int value) const
    {
        if (auto* slider = Find<TRangeControl>(id))
            if (auto* widget = qobject_cast<QAbstractSlider*>(slider->GetWidget()))
                widget->setValue(value);
    }
    // The operator replaces the text of an edit field.
    void Type(const char (&id)[5], const QString& text) const
    {
        if (auto* edit = Find<TEditText>(id))
            if (auto* line = qobject_cast<QLineEdit*>(edit->GetWidget())) {
                line->selectAll();
                line->insert(text);
            }
    }

    // Another group's panel replaces the one shown (its destructor writes
    // its controls into its group).
    void ChooseGroup(short constant) const { List()->PrepareView(constant); }
    // The window closes: the panel shown writes its group.
    void Close() { fWindow.reset(); }

private:
    std::unique_ptr<TPreferencesWindow> fWindow;
};

} // namespace vorltest
