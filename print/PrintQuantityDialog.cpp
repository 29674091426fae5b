/*
 * Asks for the number of copies of one line in a modal window, and turns a click on an unselected
 * grid row into a selection command. The two functions share no state.
 */
#include "print/PrintQuantityDialog.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"
#include "system/SysBeep.h"

namespace {

constexpr short kQuantityViewID = 1028;
constexpr short kMinQuantity = 1;
constexpr short kMaxQuantity = 200; // the print request's range

} // namespace

bool AskPrintQuantity(short& quantity)
{
    TWindow* dialog = NewTemplateWindow(kQuantityViewID, nullptr);
    if (!dialog) {
        NSLog("The quantity window (view resource %d) could not be made", kQuantityViewID);
        return false;
    }
    auto* field = dynamic_cast<TNumberText*>(dialog->FindSubView(MakeOSType("numb")));
    if (field)
        field->SetValue(quantity, false);
    bool changed = false;
    // The caller's quantity is written only after OK with a number in range: 200 is stored, 201
    // only beeps.
    if (dialog->PoseModally() == MakeOSType("ok  ") && field) {
        const long value = field->GetValue();
        // The range is tested on the long before the cast, since 65537 cut to a short would pass
        // as 1.
        if (value >= kMinQuantity && value <= kMaxQuantity) {
            quantity = short(value);
            changed = true;
        } else {
            SysBeep(2); // outside the print range: the quantity stays
        }
    }
    dialog->Close();
    return changed;
}

bool SelectClickedRow(TGridView* grid, CLongPoint_AC& where, TToolboxEvent* event, const GridCell& cell)
{
    if (!grid->CanSelectCell(cell) || grid->IsCellSelected(cell))
        return false;
    const short modifiers = event ? event->GetModifiers() : 0;
    auto* select = new TRowSelectCommand(grid, where, (modifiers & shiftKey) != 0, (modifiers & cmdKey) != 0);
    // Without an application to post to, the command runs and is deleted here.
    if (gApplication) {
        gApplication->PostCommand(select);
    } else {
        select->DoIt();
        delete select;
    }
    return true;
}
