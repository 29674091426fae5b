/*
 * Puts Qt widgets behind the framework's controls and carries state both ways. The control's own
 * fields hold the truth: a setter changes them and calls UpdateWidget, which copies them to the
 * widget if there is one, so a control works without a window too. In the other direction a Qt
 * signal stores the operator's change in the fields and then sends the control's event through
 * SendControlEvent. The updating flag separates the two, as some Qt signals also fire when the
 * program sets a value. Field readers at the end fill the controls from view resources through the
 * same setters.
 */
#include "framework/Controls.h"
#include "framework/TitleStrip.h"
#include "framework/Application.h"

#include "base/MacRoman.h"
#include "base/Ticks.h"
#include "framework/IconRadio.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/Fonts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStandardItemModel>
#include <QTabBar>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

QString ToQString(const CStr255_AC& text) { return QString::fromStdString(MacRomanToUtf8(std::string(text.Bytes()))); }

// The view's font on the widget, when the view has one of its own.
void ApplyFont(QWidget* widget, const ViewFont& font)
{
    // A view with the default font leaves the widget's font alone. This also means that going back
    // to the default font undoes nothing here; TPopup::SetTextStyle resets the widget's font
    // itself before it calls this.
    if (font == ViewFont())
        return;
    QFont f = widget->font();
    if (font.number != 0) {
        std::string family = QDFontFamilyForNumber(font.number);
        if (!family.empty())
            f.setFamily(QString::fromStdString(family));
    }
    if (font.size > 0)
        f.setPixelSize(font.size);
    // The face is a set of bits: 1 bold, 2 italic, 4 underline. A face of 3 gives bold italic, and
    // 0 clears all three, whatever the widget had before.
    f.setBold(font.face & 1);
    f.setItalic(font.face & 2);
    f.setUnderline(font.face & 4);
    widget->setFont(f);
}

// The text colour of a control's widget, in every role its text uses.
void ApplyTextColor(QWidget* widget, const RGBColor& color)
{
    QPalette palette = widget->palette();
    // Toolbox colours have 16 bits a channel and Qt's have 8, so the high byte is kept: 65535
    // becomes 255.
    const QColor text(color.red >> 8, color.green >> 8, color.blue >> 8);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
}

} // namespace

// ---- TNativeControl ---------------------------------------------------------

namespace {

// Hands the presses on a widget to its control's DoMouseCommand.
class MouseDownRouter : public QObject {
public:
    explicit MouseDownRouter(TNativeControl* control)
        : fControl(control)
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The second press of a double click arrives as its own event type in Qt; without it here
        // every other click of a fast series would be lost to the control.
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The press is swallowed for an inactive control as well, so that the Qt widget does not
        // act on it by itself.
        if (!fControl->IsActiveControl())
            return true;
        TToolboxEvent toolboxEvent = MouseDownEventFromQt(*mouse);
        // The widget fills the control's frame, so a position in the widget serves as the
        // control's local point without conversion.
        const QPoint local = mouse->position().toPoint();
        CLongPoint_AC where(local.x(), local.y());
        fControl->DoMouseCommand(where, &toolboxEvent, CPoint_AC(2, 2));
        return true;
    }

private:
    TNativeControl* fControl;
};

// Makes a control the keyboard target when the operator moves the focus to
// its widget (a click, Tab or Backtab, a shortcut), also by a click into the
// widget that has the focus already; focus that Qt hands out on its own (a
// window activated) does not change the target.
class FocusRouter : public QObject {
public:
    explicit FocusRouter(TNativeControl* control)
        : fControl(control)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* widget = static_cast<QWidget*>(watched);
            // A widget that already has the focus gets no FocusIn for a click, so the press itself
            // has to make the control the target. The press is then passed on (false), since this
            // filter only watches.
            if (widget->hasFocus() && (widget->focusPolicy() & Qt::ClickFocus) && !fControl->IsTarget())
                fControl->BecomeTarget();
            return false;
        }
        if (event->type() != QEvent::FocusIn)
            return false;
        // Only reasons that come from the operator count. Window activation, and focus set by the
        // program with another reason, fall to the default and leave the target as it is.
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::MouseFocusReason:
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            if (!fControl->IsTarget())
                fControl->BecomeTarget();
            break;
        default:
            break;
        }
        return false;
    }

private:
    TNativeControl* fControl;
};

// A static inside a function is made at its first use, so a responder can be set at any time,
// whatever the order in which the program's statics are built.
PopupMenuResponder& PopupResponder()
{
    static PopupMenuResponder responder;
    return responder;
}

} // namespace

void SetPopupMenuResponder(PopupMenuResponder responder)
{
    PopupResponder() = std::move(responder);
}

struct TNativeControl::Native {
    // The widget is a child of the window's surface and Qt deletes it along with the surface. The
    // QPointer turns null then, so GetWidget answers null and the destructor does not delete the
    // widget a second time.
    QPointer<QWidget> widget;
};

// Copies the control's state but not fNative: a widget belongs to one control, and the copy gets
// its own from EnsureWidget once it is in a window.
TNativeControl::TNativeControl(const TNativeControl& other)
    : TControl(other)
{
}

TNativeControl::~TNativeControl()
{
    // Deleting the widget takes its event filters and signal connections with it, all of which
    // hold a pointer to this control. Deleting a null pointer does nothing, so a widget that Qt
    // has already freed needs no test.
    if (fNative) {
        delete fNative->widget.data();
        delete fNative;
    }
}

QWidget* TNativeControl::GetWidget() const { return fNative ? fNative->widget.data() : nullptr; }

// Makes the widget once the application, the window and its surface all exist; until then it
// returns without effect, and ViewStateChanged tries again at the next change. It may be called
// any number of times, as an existing widget is kept.
void TNativeControl::EnsureWidget()
{
    if (GetWidget() || !QApplication::instance())
        return;
    TWindow* window = GetWindow();
    if (!window)
        return;
    QWidget* surface = window->GetSurface();
    if (!surface)
        return;
    if (!fNative)
        fNative = new Native;
    // Filling a new widget can fire Qt signals, for example when the first tab is added or a range
    // is set. While the flag is up SendControlEvent sends nothing, so no handler takes the set-up
    // for an act of the operator.
    fUpdatingWidget = true;
    QWidget* widget = MakeWidget(surface);
    // Stored before UpdateWidget runs below, because UpdateWidget reaches the widget through
    // GetWidget.
    fNative->widget = widget;
    if (TakesMouseDowns()) {
        auto* router = new MouseDownRouter(this);
        router->setParent(widget); // goes with the widget
        widget->installEventFilter(router);
    }
    // Tested after MakeWidget, where a subclass may have switched the focus off; buttons, check
    // boxes, radios and popups do. Qt runs the filter installed last first, so this one sees a
    // press before a MouseDownRouter swallows it.
    if (widget->focusPolicy() != Qt::NoFocus) {
        auto* router = new FocusRouter(this);
        router->setParent(widget);
        widget->installEventFilter(router);
    }
    ApplyFont(widget, GetFont());
    UpdateWidget();
    fUpdatingWidget = false;
}

// Brings the widget's place, clipping, enabled state and visibility in line with the view. Because
// all widgets of a window are direct children of its surface, Qt knows nothing of the views
// between them: clipping by a superview, or its being hidden, must be worked out here.
void TNativeControl::PlaceWidget()
{
    QWidget* widget = GetWidget();
    if (!widget)
        return;
    const CLongRect_AC frame = GetFrameInWindow();
    // Frames count from the top of the window's content, which may lie lower on the surface; the
    // widget has to be moved down by that much.
    const int top = SurfaceContentTop(GetWindow());
    widget->setGeometry(frame.left, frame.top + top, frame.right - frame.left, frame.bottom - frame.top);
    const CLongRect_AC visible = GetVisibleRectInWindow();
    const bool clipped = !(visible == frame);
    // Shown within the window (the surface itself shows or hides them all).
    bool shown = true;
    for (const TView* v = this; v && v != GetWindow(); v = v->GetSuperView())
        shown = shown && v->IsShown();
    const bool show = shown && !(visible.bottom <= visible.top || visible.right <= visible.left);
    // The mask is in the widget's own coordinates. A frame from 100 to 200 across, visible from
    // 130 to 200, gets a mask that starts at 30 and is 70 wide. Once the whole frame shows again
    // the mask must be cleared, or the old cut would stay.
    if (show && clipped)
        widget->setMask(QRegion(visible.left - frame.left, visible.top - frame.top, visible.right - visible.left,
            visible.bottom - visible.top));
    else if (show)
        widget->clearMask();
    widget->setEnabled(IsEnabledInWindow() && !IsDimmed());
    widget->setVisible(show);
}

void TNativeControl::ViewStateChanged(ViewChange what)
{
    TControl::ViewStateChanged(what);
    // Out of its window the control keeps its widget but hides it, as there is no frame in a
    // window to place it by. Any other change first makes the widget if it is still missing and
    // then places it.
    if (what == ViewChange::window && !GetWindow()) {
        if (QWidget* widget = GetWidget())
            widget->hide();
        return;
    }
    EnsureWidget();
    PlaceWidget();
}

void TNativeControl::DimState(bool state, bool redraw)
{
    TControl::DimState(state, redraw);
    PlaceWidget();
}

void TNativeControl::HiliteState(bool state, bool redraw)
{
    TControl::HiliteState(state, redraw);
    // The pressed look follows the highlight during tracking by the framework. In Qt setDown does
    // not emit clicked, so this causes no hit.
    if (auto* button = qobject_cast<QAbstractButton*>(GetWidget()))
        button->setDown(IsHilited());
}

// The way out for the operator's changes: the event starts at the control's own DoEvent with the
// control as its source. Callers store the new value in the fields first, since a handler may read
// it at once.
void TNativeControl::SendControlEvent(EventNumber number)
{
    if (fUpdatingWidget)
        return;
    EventRecord record;
    // The event is posed as a mouse release with the modifier keys of this moment, so that a
    // handler can ask for them as with a real click.
    record.what = mouseUp;
    record.modifiers = GetCurrentKeyModifiers();
    TToolboxEvent event(record);
    DoEvent(number, this, &event);
}

// ---- TButton ------------------------------------------------------------------

QWidget* TButton::MakeWidget(QWidget* surface)
{
    auto* button = new QPushButton(surface);
    // As on the Mac, a click presses the button and leaves the keyboard
    // target where it was (so the first click on a window acts, whatever the
    // window does when a control becomes its target), and the button never
    // holds the keyboard focus: a window that comes in front gives it to its
    // first edit field, else keeps it itself, so that no key the operator
    // types presses a button (Return and Escape press the window's default
    // and cancel buttons).
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QPushButton::clicked, [this] { SendControlEvent(mButtonHit); });
    return button;
}

void TButton::UpdateWidget()
{
    if (auto* button = qobject_cast<QPushButton*>(GetWidget())) {
        button->setText(ToQString(fText));
        button->setDefault(fDefault);
        button->setAutoDefault(false);
    }
}

// Used when presses go through a MouseDownRouter. The filter swallows the press, so the
// QPushButton emits no clicked for it and the hit is sent from here, and only if the button was
// released inside.
void TButton::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    if (TrackControl(where, event))
        SendControlEvent(mButtonHit);
}

void TTitledControl::SetText(const CStr255_AC& text, bool)
{
    fText = text;
    UpdateWidget();
}

void TButton::SetDefault(bool state, bool)
{
    fDefault = state;
    UpdateWidget();
}

// ---- TCheckBox --------------------------------------------------------------------

namespace {

// A check box or radio takes a click anywhere in its frame, as the control
// does whose rectangle it fills, not only on its mark and title.
template <typename Base>
class WholeFrameButton : public Base {
public:
    using Base::Base;

protected:
    // Qt asks this to decide whether a press or release belongs to the button.
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

} // namespace

QWidget* TCheckBox::MakeWidget(QWidget* surface)
{
    auto* box = new WholeFrameButton<QCheckBox>(surface);
    box->setFocusPolicy(Qt::NoFocus); // a click leaves the target and the focus where they were, as a button's
    // In Qt clicked comes from the operator's click and not from setChecked, so SetState and
    // UpdateWidget cause no event. The new state is stored before the event goes out.
    QObject::connect(box, &QCheckBox::clicked, [this](bool checked) {
        fOn = checked;
        SendControlEvent(mCheckBoxHit);
    });
    return box;
}

void TCheckBox::UpdateWidget()
{
    if (auto* box = qobject_cast<QCheckBox*>(GetWidget())) {
        box->setText(ToQString(fText));
        box->setChecked(fOn);
    }
}

void TCheckBox::SetState(bool state, bool)
{
    fOn = state;
    UpdateWidget();
}

// ---- TRadio and TCluster ------------------------------------------------------------

QWidget* TRadio::MakeWidget(QWidget* surface)
{
    auto* radio = new WholeFrameButton<QRadioButton>(surface);
    radio->setFocusPolicy(Qt::NoFocus); // a click leaves the target and the focus where they were, as a button's
    // Every widget of a window shares the surface: the cluster, not Qt,
    // keeps its radios exclusive.
    radio->setAutoExclusive(false);
    QObject::connect(radio, &QRadioButton::clicked, [this] {
        // Without Qt's exclusive mode a click on a checked radio unchecks its widget. fOn still
        // holds the old state, so UpdateWidget puts the mark back, and no event is sent because
        // nothing changed.
        if (fOn) {
            UpdateWidget(); // a radio that is on stays on
            return;
        }
        SetState(true, true);
        SendControlEvent(mRadioHit);
    });
    return radio;
}

void TRadio::UpdateWidget()
{
    if (auto* radio = qobject_cast<QRadioButton*>(GetWidget())) {
        radio->setText(ToQString(fText));
        radio->setChecked(fOn);
    }
}

// Turns off the other TRadio views directly under the same superview. It writes fOn itself instead
// of calling SetState, and no event is sent for them: a handler hears only of the radio that was
// turned on.
void TRadio::TurnOffSiblings(bool redraw)
{
    TView* super = GetSuperView();
    if (!super)
        return;
    for (TView* sibling : super->GetSubViews()) {
        auto* radio = dynamic_cast<TRadio*>(sibling);
        if (radio && radio != this && radio->fOn) {
            radio->fOn = false;
            radio->UpdateWidget();
            (void)redraw;
        }
    }
}

void TRadio::SetState(bool state, bool redraw)
{
    fOn = state;
    // Only radios directly inside a TCluster exclude each other; elsewhere a radio turns on
    // without touching its siblings. Turning one off never turns another on, so a cluster may have
    // none on.
    if (state && dynamic_cast<TCluster*>(GetSuperView()))
        TurnOffSiblings(redraw);
    UpdateWidget();
}

// The identifier of the first radio or icon radio that is on, in subview order. Only direct
// subviews are looked at, and kNoIdentifier means that none is on.
IDType TCluster::GetClusterValue() const
{
    for (TView* sub : GetSubViews()) {
        auto* radio = dynamic_cast<TRadio*>(sub);
        if (radio && radio->IsOn())
            return radio->GetIdentifier();
        auto* iconRadio = dynamic_cast<TIconRadio*>(sub);
        if (iconRadio && iconRadio->IsOn())
            return iconRadio->GetIdentifier();
    }
    return kNoIdentifier;
}

QWidget* TCluster::MakeWidget(QWidget* surface)
{
    auto* box = new QGroupBox(surface);
    // The box and the radios are siblings on the surface, and Qt puts a new child on top; the box
    // would cover radios made before it. Being transparent for the mouse, it also lets clicks in
    // its area through to what lies below.
    box->lower(); // below the radios it holds
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

void TCluster::UpdateWidget()
{
    if (auto* box = qobject_cast<QGroupBox*>(GetWidget())) {
        box->setTitle(ToQString(fText));
        box->lower();
    }
}

// ---- TPopup --------------------------------------------------------------------------

namespace {

// The list of a popup made from a menu opens with the menu's item states as
// they are then: a window may have enabled or disabled items since the
// popup's widget was filled.
class PopupComboBox : public QComboBox {
public:
    PopupComboBox(QWidget* parent, const TPopup* popup)
        : QComboBox(parent)
        , fPopup(popup)
    {
    }
    void showPopup() override
    {
        // Model rows count from 0 and the popup's items from 1, so row 0 asks for item 1.
        if (auto* items = qobject_cast<QStandardItemModel*>(model()))
            for (int row = 0; row < items->rowCount(); ++row)
                if (QStandardItem* item = items->item(row))
                    item->setEnabled(fPopup->IsItemEnabled(static_cast<short>(row + 1)));
        QComboBox::showPopup();
    }

private:
    const TPopup* fPopup;
};

} // namespace

QWidget* TPopup::MakeWidget(QWidget* surface)
{
    auto* combo = new PopupComboBox(surface, this);
    combo->setFocusPolicy(Qt::NoFocus); // a click leaves the target and the focus where they were, as a button's
    // Qt emits activated when the operator picks an entry, even the one already current, so
    // choosing the same item again still sends mPopupHit.
    QObject::connect(combo, &QComboBox::activated, [this](int index) {
        if (IsUpdatingWidget())
            return;
        fCurrentItem = static_cast<short>(index + 1);
        SendControlEvent(mPopupHit);
    });
    return combo;
}

void TPopup::UpdateWidget()
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (!combo)
        return;
    // The earlier value is put back at the end instead of a plain false: when EnsureWidget calls
    // this the flag is already up, and must stay up until the widget is complete.
    const bool wasUpdating = IsUpdatingWidget();
    SetUpdatingWidget(true);
    combo->clear();
    for (const Item& item : fItems) {
        combo->addItem(item.separator ? QString() : ToQString(item.text));
        // Right after addItem the count is the number of the item just added: with the first entry
        // in, count is 1, which names item 1 in row 0. Separators come out disabled as well,
        // because IsItemEnabled refuses them.
        if (!IsItemEnabled(static_cast<short>(combo->count()))) {
            if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
                model->item(combo->count() - 1)->setEnabled(false);
        }
    }
    // An item number outside the list, as may remain after DeleteAllItems, shows as no selection
    // (-1) and is not changed in fCurrentItem.
    combo->setCurrentIndex(fCurrentItem >= 1 && fCurrentItem <= GetNumberOfItems() ? fCurrentItem - 1 : -1);
    SetUpdatingWidget(wasUpdating);
}

// Ignores numbers outside 1 to the item count and otherwise moves the selection without sending
// mPopupHit. A separator or disabled item is accepted here; only TrackPopup checks for those.
void TPopup::SetCurrentItem(short item, bool)
{
    if (item < 1 || item > GetNumberOfItems())
        return;
    fCurrentItem = item;
    if (auto* combo = qobject_cast<QComboBox*>(GetWidget())) {
        SetUpdatingWidget(true);
        combo->setCurrentIndex(item - 1);
        SetUpdatingWidget(false);
    }
}

void TPopup::GetItemText(short item, CStr255_AC& text) const
{
    // Cleared first, so the caller gets an empty string for a separator or a number out of range
    // and not its old text.
    text = CStr255_AC();
    if (item >= 1 && item <= GetNumberOfItems() && !fItems[item - 1].separator)
        text = fItems[item - 1].text;
}

void TPopup::SetItemText(short item, const CStr255_AC& text)
{
    if (item < 1 || item > GetNumberOfItems())
        return;
    fItems[item - 1].text = text;
    // Giving a separator a text turns it into an ordinary item.
    fItems[item - 1].separator = false;
    UpdateWidget();
}

namespace {

// A popup made from a menu shows that menu: the enabled state of its items is
// the menu's, so a window that switches a menu's items switches the popup's
// as well. A popup whose items were changed since (another count) keeps its
// own.
MenuRef SharedMenu(short menuID, std::size_t itemCount)
{
    if (menuID == 0)
        return nullptr;
    // The count is the only test of whether popup and menu still match. With 5 items in the menu
    // and a sixth appended to the popup the answer is null, and the popup's own flags apply.
    MenuRef menu = GetMenuHandle(menuID);
    return menu && CountMenuItems(menu) == itemCount ? menu : nullptr;
}

} // namespace

bool TPopup::IsItemEnabled(short item) const
{
    // This refuses item 0 too, which TrackPopup relies on when nothing was chosen.
    if (item < 1 || item > GetNumberOfItems() || fItems[item - 1].separator)
        return false;
    if (MenuRef menu = fSharesMenu ? SharedMenu(fMenuID, fItems.size()) : nullptr)
        return IsMenuItemEnabled(menu, item);
    return fItems[item - 1].enabled;
}

void TPopup::SetItemEnabled(short item, bool enabled)
{
    if (item < 1 || item > GetNumberOfItems())
        return;
    // The popup's own flag is written even while the menu decides, so it holds the last state set
    // here if the menu stops matching. The change to the menu itself is seen by everything else
    // that uses that menu.
    fItems[item - 1].enabled = enabled;
    if (MenuRef menu = fSharesMenu ? SharedMenu(fMenuID, fItems.size()) : nullptr) {
        if (enabled)
            EnableMenuItem(menu, item);
        else
            DisableMenuItem(menu, item);
    }
    UpdateWidget();
}

void TPopup::AppendItem(const CStr255_AC& text)
{
    fItems.push_back(Item { text, false });
    UpdateWidget();
}

void TPopup::DeleteAllItems()
{
    fItems.clear();
    UpdateWidget();
}

void TPopup::SetText(const CStr255_AC& text, bool)
{
    fLabel = text;
    UpdateWidget();
}

bool TPopup::SetMenuID(short menuID)
{
    MenuRef menu = GetMenuHandle(menuID);
    // The menus may not have been read yet; they are loaded and the lookup is tried once more. If
    // the menu is still not found, the popup keeps its old items and menu.
    if (!menu && LoadMenus())
        menu = GetMenuHandle(menuID);
    if (!menu)
        return false;
    fMenuID = menuID;
    fItems.clear();
    const UInt16 count = CountMenuItems(menu);
    for (UInt16 i = 1; i <= count; ++i) {
        Str255 text = { 0 };
        GetMenuItemText(menu, static_cast<short>(i), text);
        CStr255_AC itemText(text);
        // A separator line: "-" as the Toolbox writes it, or the empty item
        // of a menu read from the resources.
        const bool separator = itemText.Length() == 0 || (itemText.Length() == 1 && itemText.Bytes()[0] == '-');
        // The enabled state is a copy taken now. It counts only when the menu is not consulted;
        // see IsItemEnabled.
        fItems.push_back(Item { separator ? CStr255_AC() : itemText, separator,
                                IsMenuItemEnabled(menu, static_cast<short>(i)) });
    }
    UpdateWidget();
    return true;
}

void TPopup::KeepOwnItemStates()
{
    if (!fSharesMenu)
        return;
    // The states must be copied before the flag below is cleared, since IsItemEnabled reads the
    // menu only while it is set. Afterwards the popup and the menu can be switched independently
    // of each other.
    for (short item = 1; item <= GetNumberOfItems(); ++item)
        fItems[item - 1].enabled = IsItemEnabled(item);
    fSharesMenu = false;
}

TextStyle TPopup::GetTextStyle() const
{
    TextStyle style;
    style.font = GetFont();
    style.color = fTextColor;
    return style;
}

void TPopup::SetTextStyle(const TextStyle& style, bool redraw)
{
    SetFont(style.font);
    fTextColor = style.color;
    if (QWidget* widget = GetWidget()) {
        // Starts again from the application's font, because ApplyFont changes only what the style
        // names. Without this a family or size from the previous style would remain.
        QFont f = QApplication::font();
        widget->setFont(f);
        ApplyFont(widget, style.font);
        ApplyTextColor(widget, style.color);
        if (redraw)
            widget->repaint();
    }
}

// Lets the operator choose from a menu opened at a local point, or asks the responder when one is
// set. Returns the item number after making it current and sending mPopupHit; 0 means nothing was
// chosen, or the item is a separator or disabled, and then nothing changes.
short TPopup::TrackPopup(const CLongPoint_AC& where)
{
    short chosen = 0;
    if (PopupResponder()) {
        chosen = PopupResponder()(this);
    } else if (QApplication::instance()) {
        QMenu menu;
        if (QWidget* widget = GetWidget())
            menu.setFont(widget->font());
        // Runs parallel to fItems, separators included, so that an index leads back to an item
        // number. With items A, a separator and B, picking B finds index 2 and gives item 3.
        // Inside the loop size() + 1 is the number of the item being added.
        std::vector<QAction*> actions;
        for (const Item& item : fItems) {
            if (item.separator) {
                actions.push_back(menu.addSeparator());
                continue;
            }
            QAction* action = menu.addAction(ToQString(item.text));
            action->setEnabled(IsItemEnabled(static_cast<short>(actions.size() + 1)));
            action->setCheckable(true);
            action->setChecked(short(actions.size() + 1) == fCurrentItem);
            actions.push_back(action);
        }
        const Point global = LocalToGlobal(where);
        if (QAction* picked = menu.exec(QPoint(global.h, global.v))) {
            for (std::size_t i = 0; i < actions.size(); ++i)
                if (actions[i] == picked)
                    chosen = static_cast<short>(i + 1);
        }
    }
    // The responder's answer passes the same test as a pick from the menu, so a number out of
    // range or a disabled item counts as no choice.
    if (!IsItemEnabled(chosen))
        return 0;
    SetCurrentItem(chosen, true);
    SendControlEvent(mPopupHit);
    return chosen;
}

void TPopup::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent*, CPoint_AC)
{
    TrackPopup(where);
}

void TPopup::SetItemsUtf8(const std::vector<std::string>& items)
{
    fItems.clear();
    for (const std::string& text : items)
        fItems.push_back(Item { CStr255_AC::FromUtf8(text), false });
    UpdateWidget();
}

// ---- TStaticText ------------------------------------------------------------------------

QWidget* TStaticText::MakeWidget(QWidget* surface)
{
    auto* label = new QLabel(surface);
    // Plain text keeps Qt from reading markup into a text that happens to contain tags.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

void TStaticText::UpdateWidget()
{
    if (auto* label = qobject_cast<QLabel*>(GetWidget())) {
        QString text = ToQString(fText);
        // Mac text ends its lines with a carriage return, while the label breaks at a line feed.
        // Only the widget's copy is converted; fText keeps its returns.
        text.replace(QChar('\r'), QChar('\n'));
        label->setText(text);
        ApplyTextColor(label, fTextColor);
    }
}

TextStyle TStaticText::GetTextStyle() const
{
    TextStyle style;
    style.font = GetFont();
    style.color = fTextColor;
    return style;
}

void TStaticText::SetTextStyle(const TextStyle& style, bool redraw)
{
    SetFont(style.font);
    fTextColor = style.color;
    if (QWidget* widget = GetWidget()) {
        ApplyFont(widget, style.font);
        ApplyTextColor(widget, style.color);
        if (redraw)
            widget->repaint();
    }
}

void TStaticText::SetTextColor(const RGBColor& color, bool redraw)
{
    fTextColor = color;
    UpdateWidget();
    if (redraw)
        if (QWidget* widget = GetWidget())
            widget->repaint();
}

void TStaticText::SetText(const CStr255_AC& text, bool redraw)
{
    fText = text;
    UpdateWidget();
    if (redraw)
        if (QWidget* widget = GetWidget())
            widget->repaint();
}

// ---- TEditText ---------------------------------------------------------------------------

QWidget* TEditText::MakeWidget(QWidget* surface)
{
    auto* edit = new QLineEdit(surface);
    // Qt emits textEdited for the operator's edits and not for setText, so SetTextUtf8 causes no
    // mEditTextHit.
    QObject::connect(edit, &QLineEdit::textEdited, [this, edit](const QString& text) {
        // Keep what fits in a MacRoman string of 255 bytes.
        std::string utf8 = text.toStdString();
        std::string roman = Utf8ToMacRoman(utf8, '^', 255, nullptr);
        std::string back = MacRomanToUtf8(roman);
        // The field is rewritten only when the text reached the 255 byte limit and does not come
        // back the same from MacRoman. Shorter text is left as typed, since setText would also
        // move the cursor to the end.
        if (back != utf8 && roman.size() >= 255) {
            SetUpdatingWidget(true);
            edit->setText(QString::fromStdString(back));
            // The flag has to be down again before SendControlEvent below, which would otherwise
            // drop the event.
            SetUpdatingWidget(false);
            utf8 = back;
        }
        fTextUtf8 = utf8;
        SendControlEvent(mEditTextHit);
    });
    return edit;
}

void TEditText::DoSetupMenus()
{
    TNativeControl::DoSetupMenus();
    if (auto* edit = qobject_cast<QLineEdit*>(GetWidget())) {
        // Paste needs a field that can be changed, and Clear a selection as well, while Copy and
        // Select All also work in a read-only field. All this follows the inherited set-up, so the
        // field's answers win.
        const bool editable = IsViewEnabled() && !edit->isReadOnly();
        EnableCommand(cCopy, edit->hasSelectedText());
        EnableCommand(cPaste, editable);
        EnableCommand(cClear, editable && edit->hasSelectedText());
        EnableCommand(cSelectAll, !edit->text().isEmpty());
    }
}

void TEditText::DoMenuCommand(CommandNumber command)
{
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    if (edit && command == cCopy) {
        edit->copy();
        return;
    }
    // The operator's edits: the field sends its event.
    if (edit && command == cPaste) {
        edit->paste();
        return;
    }
    if (edit && command == cClear) {
        edit->del();
        return;
    }
    if (edit && command == cSelectAll) {
        edit->selectAll();
        return;
    }
    // Other commands, and all commands while there is no widget, go on to the inherited handling.
    TNativeControl::DoMenuCommand(command);
}

namespace {

// Tells the keys that belong to the text field: printable characters, deletion and cursor
// movement. Tab, Return and Escape lie below the space and are not listed, so they stay with the
// framework.
bool EditsText(unsigned char character)
{
    switch (character) {
    case kBackspaceCharCode:
    case kHomeCharCode:
    case kEndCharCode:
    case kLeftArrowCharCode:
    case kRightArrowCharCode:
    case kUpArrowCharCode:
    case kDownArrowCharCode:
        return true;
    default:
        return character >= ' '; // 127 is the forward delete
    }
}

} // namespace

void TEditText::DoKeyEvent(TToolboxEvent* event)
{
    const SInt16 what = event ? event->fEventRecord.what : SInt16(nullEvent);
    QWidget* widget = GetWidget();
    // Keys are dealt with here only if the field is both the framework's target and the holder of
    // Qt's focus; if the two disagree, the widget could not use the key. Command keys are left out
    // so that menu shortcuts still work.
    if (event && (what == keyDown || what == autoKey) && !event->IsCommandKeyPressed() && IsTarget() && widget
        && widget->hasFocus() && gApplication) {
        const unsigned char character = event->GetCharacter();
        if (EditsText(character)) {
            gApplication->GiveKeyToWidget();
            return;
        }
        // Escape and the keypad's Clear share one character code on the Mac, so the key code must
        // tell them apart. Return and Enter need no such test.
        const bool dialogKey = character == kReturnCharCode || character == kEnterCharCode
            || (character == kEscapeCharCode && event->GetKeyCode() == kVK_Escape);
        // Only the first press goes to the window. Repeats of a held key take the inherited path,
        // so holding Return does not reach the window here again and again.
        if (dialogKey && what == keyDown)
            if (TWindow* window = GetWindow()) {
                window->HandleKeyEvent(event);
                return;
            }
    }
    TNativeControl::DoKeyEvent(event);
}

void TEditText::UpdateWidget()
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetWidget())) {
        // The limit goes in before the text, as QLineEdit cuts whatever it is given to the limit
        // in force at that time.
        edit->setMaxLength(fMaxLength);
        // Setting an equal text would still move the cursor and drop the selection, which would
        // disturb an operator who is typing.
        if (edit->text().toStdString() != fTextUtf8)
            edit->setText(QString::fromStdString(fTextUtf8));
    }
}

void TEditText::GetText(CStr255_AC& text) const { text = CStr255_AC::FromUtf8(fTextUtf8); }

void TEditText::SetText(const CStr255_AC& text, bool) { SetTextUtf8(MacRomanToUtf8(std::string(text.Bytes()))); }

void TEditText::SetTextUtf8(const std::string& text)
{
    // Cut at the maximum length (in characters) and at 255 MacRoman bytes.
    QString q = QString::fromStdString(text).left(fMaxLength);
    std::string roman = Utf8ToMacRoman(q.toStdString(), '^', 255, nullptr);
    // Only a text that fills the 255 bytes is replaced by its MacRoman form, which is the cut one.
    // A shorter text keeps characters that MacRoman cannot hold; they are converted when GetText
    // asks for them.
    if (roman.size() >= 255)
        q = QString::fromStdString(MacRomanToUtf8(roman));
    fTextUtf8 = q.toStdString();
    UpdateWidget();
}

std::string TEditText::GetTextUtf8() const { return fTextUtf8; }

void TEditText::SetMaxLength(short length)
{
    // Values outside 1 to 255 are pulled in, so 300 becomes 255 and 0 becomes 1. Setting the
    // present text again then cuts it to the new limit and updates the widget.
    fMaxLength = std::clamp<short>(length, 1, 255);
    SetTextUtf8(fTextUtf8);
}

long TEditText::GetValidationError()
{
    CStr255_AC text;
    GetText(text);
    return text.Length() > fMaxLength ? long(kTooManyCharacters) : 0L;
}

void TEditText::SelectAll(bool)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetWidget()))
        edit->selectAll();
}

// ---- TNumberText ----------------------------------------------------------------------------

namespace {

// The number of a field's text: blanks around it allowed, an optional sign,
// digits only; false for anything else (or a number beyond 32 bits).
bool ParseNumber(const std::string& text, long long& value)
{
    // Only spaces are trimmed: " -12 " gives b = 1 and e = 3, hence "-12". An empty or blank text
    // is refused, and on any refusal value is left untouched.
    std::size_t b = text.find_first_not_of(' ');
    std::size_t e = text.find_last_not_of(' ');
    if (b == std::string::npos)
        return false;
    std::string s = text.substr(b, e - b + 1);
    // i is the index of the first digit, 1 after a sign. A sign with nothing behind it is refused,
    // and so is a space between sign and digits.
    std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size())
        return false;
    for (std::size_t k = i; k < s.size(); ++k) {
        if (s[k] < '0' || s[k] > '9')
            return false;
    }
    // Longer numbers are beyond every field's range: keep their sign.
    value = s.size() - i > 12 ? (s[0] == '-' ? -1000000000000LL : 1000000000000LL) : std::strtoll(s.c_str(), nullptr, 10);
    return true;
}

} // namespace

// Always gives a usable number and leaves the text as it is. With a range of 10 to 100, "250"
// gives 100 and "3" gives 10, but a blank or unreadable text gives 0 even though 0 is outside the
// range. Call GetValidationError first to tell these cases apart.
long TNumberText::GetValue() const
{
    long long value = 0;
    if (!ParseNumber(GetTextUtf8(), value))
        return 0;
    return static_cast<long>(std::clamp<long long>(value, fMinimum, fMaximum));
}

void TNumberText::SetValue(long value, bool redraw)
{
    // std::clamp needs a minimum that is not above the maximum; ReadNumberText checks this before
    // it sets a value.
    value = std::clamp(value, fMinimum, fMaximum);
    SetText(CStr255_AC::FromBytes(std::to_string(value)), redraw);
}

long TNumberText::GetValidationError()
{
    long long value = 0;
    // A blank field counts as valid, although GetValue reads it as 0. This must come before
    // ParseNumber, which refuses blank text and would make it an error.
    if (GetTextUtf8().find_first_not_of(' ') == std::string::npos)
        return kValidNumber;
    if (!ParseNumber(GetTextUtf8(), value))
        return kNonNumericCharacters;
    // Uses the number as typed and not GetValue, whose clamping would hide that it is out of
    // range.
    if (value < fMinimum)
        return kValueTooSmall;
    if (value > fMaximum)
        return kValueTooLarge;
    return TEditText::GetValidationError();
}

// ---- TProgressIndicator -------------------------------------------------------------------------

QWidget* TProgressIndicator::MakeWidget(QWidget* surface)
{
    auto* bar = new QProgressBar(surface);
    bar->setTextVisible(false);
    return bar;
}

void TProgressIndicator::UpdateWidget()
{
    auto* bar = qobject_cast<QProgressBar*>(GetWidget());
    if (!bar)
        return;
    // The value is not passed on while the bar is indeterminate, but fValue is kept, so switching
    // the state off shows the latest value again.
    if (fIndeterminate) {
        bar->setRange(0, 0); // Qt's busy bar
    } else {
        bar->setRange(static_cast<int>(fMinimum), static_cast<int>(std::max(fMinimum, fMaximum)));
        bar->setValue(static_cast<int>(fValue));
    }
}

void TProgressIndicator::SetValue(long value, bool redraw)
{
    // The upper bound is never below the minimum, since std::clamp is undefined for a reversed
    // range. That lets the two limits be set one after the other.
    fValue = std::clamp(value, fMinimum, std::max(fMinimum, fMaximum));
    UpdateWidget();
    if (redraw)
        if (QWidget* widget = GetWidget())
            widget->repaint();
}

void TProgressIndicator::SetMinimum(long minimum, bool redraw)
{
    fMinimum = minimum;
    // The old value may lie outside the new limits; setting it again pulls it in and updates the
    // bar.
    SetValue(fValue, redraw);
}

void TProgressIndicator::SetMaximum(long maximum, bool redraw)
{
    fMaximum = maximum;
    SetValue(fValue, redraw);
}

void TProgressIndicator::SetIndeterminate(bool state, bool redraw)
{
    fIndeterminate = state;
    UpdateWidget();
    if (redraw)
        if (QWidget* widget = GetWidget())
            widget->repaint();
}

void TProgressIndicator::Animate()
{
    if (QWidget* widget = GetWidget())
        widget->repaint();
}

// ---- TSlider, TScrollBar -------------------------------------------------------------------------

QWidget* TRangeControl::Connect(QWidget* widget)
{
    auto* slider = static_cast<QAbstractSlider*>(widget);
    // The frame's shape decides, once, when the widget is made: taller than wide is vertical, and
    // a square is horizontal. A later change of shape does not turn the widget.
    slider->setOrientation(GetFrame().Height() > GetFrame().Width() ? Qt::Vertical : Qt::Horizontal);
    QObject::connect(slider, &QAbstractSlider::valueChanged, [this](int value) {
        // Qt emits valueChanged for changes made by the program too. Without this test
        // UpdateWidget would overwrite fValue and send events for them.
        if (IsUpdatingWidget())
            return;
        fValue = value;
        SendControlEvent(GetHitEvent());
    });
    // A slider reports once more when the operator lets go of it, as the
    // Mac's live sliders did: the values of a drag arrive while the button
    // is down, and a window that waits for the release acts on this one.
    if (GetHitEvent() == mSliderHit)
        QObject::connect(slider, &QAbstractSlider::sliderReleased, [this, slider]() {
            if (IsUpdatingWidget())
                return;
            // The value is read again from the slider, so after a drag from 10 to 20 the handler
            // gets the values on the way and then 20 once more.
            fValue = slider->value();
            SendControlEvent(GetHitEvent());
        });
    return widget;
}

void TRangeControl::UpdateWidget()
{
    auto* slider = qobject_cast<QAbstractSlider*>(GetWidget());
    if (!slider)
        return;
    const bool wasUpdating = IsUpdatingWidget();
    // setRange can move the value by itself: a bar at 80 given a range up to 50 jumps to 50 and
    // reports it. The flag keeps that from reaching fValue before setValue puts the right value
    // in.
    SetUpdatingWidget(true);
    slider->setRange(int(fMinimum), int(fMaximum));
    slider->setValue(int(fValue));
    SetUpdatingWidget(wasUpdating);
}

void TRangeControl::SetValue(long value, bool)
{
    // While the minimum lies above the maximum the value rests on the minimum. With a maximum of
    // 100, SetMinimum(200) gives the value 200, and a following SetMaximum(300) leaves it there.
    fValue = std::clamp(value, fMinimum, std::max(fMinimum, fMaximum));
    UpdateWidget();
}

void TRangeControl::SetMinimum(long minimum, bool redraw)
{
    fMinimum = minimum;
    SetValue(fValue, redraw);
}

void TRangeControl::SetMaximum(long maximum, bool redraw)
{
    fMaximum = maximum;
    SetValue(fValue, redraw);
}

QWidget* TSlider::MakeWidget(QWidget* surface)
{
    return Connect(new QSlider(surface));
}

QWidget* TScrollBar::MakeWidget(QWidget* surface)
{
    return Connect(new QScrollBar(surface));
}

// ---- TTabbedView ----------------------------------------------------------------------------------

QWidget* TTabbedView::MakeWidget(QWidget* surface)
{
    auto* bar = new QTabBar(surface);
    QObject::connect(bar, &QTabBar::currentChanged, [this](int index) {
        // Qt reports a change of tab also when the first tab is added or the current one removed,
        // and gives -1 when none is left. Neither is a choice of the operator.
        if (IsUpdatingWidget() || index < 0)
            return;
        fCurrent = static_cast<short>(index + 1);
        SendControlEvent(mTabChanged);
    });
    return bar;
}

void TTabbedView::UpdateWidget()
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    if (!bar)
        return;
    const bool wasUpdating = IsUpdatingWidget();
    SetUpdatingWidget(true);
    // The bar is rebuilt from fTabs at each update, during which Qt picks current tabs of its own.
    // fCurrent is untouched behind the flag and is put back at the end.
    while (bar->count() > 0)
        bar->removeTab(0);
    for (std::size_t i = 0; i < fTabs.size(); ++i) {
        bar->addTab(ToQString(fTabs[i]));
        bar->setTabEnabled(int(i), fTabEnabled[i]);
    }
    if (fCurrent >= 1 && fCurrent <= CountTabs())
        bar->setCurrentIndex(fCurrent - 1);
    SetUpdatingWidget(wasUpdating);
}

void TTabbedView::SetCurrentTab(short tab, bool)
{
    if (tab < 1 || tab > CountTabs())
        return;
    fCurrent = tab;
    // Sends no mTabChanged: the event stands for the operator's choice, so a caller that switches
    // tabs must do the follow-up work itself.
    UpdateWidget();
}

void TTabbedView::GetTabText(short tab, CStr255_AC& text) const
{
    text = (tab >= 1 && tab <= CountTabs()) ? fTabs[tab - 1] : CStr255_AC();
}

void TTabbedView::SetTabsUtf8(const std::vector<std::string>& tabs)
{
    fTabs.clear();
    for (const std::string& tab : tabs)
        fTabs.push_back(CStr255_AC::FromUtf8(tab));
    // Resized before UpdateWidget, which reads one flag for each tab. Flags go by position: those
    // of existing positions stay, and added positions start enabled.
    fTabEnabled.resize(fTabs.size(), true);
    UpdateWidget();
}

void TTabbedView::SetTabEnabled(short tab, bool enabled)
{
    // Returning early for an unchanged state saves rebuilding the whole bar.
    if (tab < 1 || tab > CountTabs() || fTabEnabled[std::size_t(tab - 1)] == enabled)
        return;
    fTabEnabled[std::size_t(tab - 1)] = enabled;
    UpdateWidget();
}

bool TTabbedView::IsTabEnabled(short tab) const
{
    return tab >= 1 && tab <= CountTabs() && fTabEnabled[std::size_t(tab - 1)];
}

// ---- View resources -------------------------------------------------------------------------------

namespace {

// As in the readers below, a key that is absent leaves the control as it was, and the setters used
// send no events.
void ReadButton(TView& view, CViewFields& fields)
{
    auto& button = static_cast<TButton&>(view);
    std::string text;
    if (fields.TakeString("text", text))
        button.SetTextUtf8(text);
    bool flag = false;
    if (fields.TakeBool("default", flag))
        button.SetDefault(flag, false);
}

void ReadCheckBox(TView& view, CViewFields& fields)
{
    auto& box = static_cast<TCheckBox&>(view);
    std::string text;
    if (fields.TakeString("text", text))
        box.SetTextUtf8(text);
    bool on = false;
    if (fields.TakeBool("on", on))
        box.SetState(on, false);
}

void ReadRadio(TView& view, CViewFields& fields)
{
    auto& radio = static_cast<TRadio&>(view);
    std::string text;
    if (fields.TakeString("text", text))
        radio.SetTextUtf8(text);
    bool on = false;
    // If the radio already sits in a cluster, turning it on turns its siblings off, so the last
    // one read with "on" wins.
    if (fields.TakeBool("on", on))
        radio.SetState(on, false);
}

void ReadCluster(TView& view, CViewFields& fields)
{
    std::string text;
    if (fields.TakeString("text", text))
        static_cast<TCluster&>(view).SetTextUtf8(text);
}

void ReadPopup(TView& view, CViewFields& fields)
{
    auto& popup = static_cast<TPopup&>(view);
    std::vector<std::string> items;
    const bool hasItems = fields.TakeStringList("items", items);
    long menuID = 0;
    const bool hasMenu = fields.TakeLong("menuId", menuID);
    if (hasItems && hasMenu)
        fields.Fail("\"items\" and \"menuId\" exclude each other");
    // The items come before "current", which is checked against their number.
    if (hasItems)
        popup.SetItemsUtf8(items);
    // The range is tested before the cast, and || stops at the first failure: 65537 would
    // otherwise become menu 1 as a short.
    if (hasMenu && (menuID < -32768 || menuID > 32767 || !popup.SetMenuID(static_cast<short>(menuID))))
        fields.Fail("menu " + std::to_string(menuID) + " is not in menus.json");
    std::string text;
    if (fields.TakeString("text", text))
        popup.SetLabelUtf8(text);
    long current = 1;
    if (fields.TakeLong("current", current)) {
        if (current < 1 || current > popup.GetNumberOfItems())
            fields.Fail("\"current\" must be an item number 1-" + std::to_string(popup.GetNumberOfItems()));
        popup.SetCurrentItem(static_cast<short>(current), false);
    }
}

void ReadStaticText(TView& view, CViewFields& fields)
{
    std::string text;
    if (fields.TakeString("text", text))
        static_cast<TStaticText&>(view).SetTextUtf8(text);
}

void ReadEditText(TView& view, CViewFields& fields)
{
    auto& edit = static_cast<TEditText&>(view);
    long maxLength = 0;
    // Read before the text, so the text is cut to this limit and not to the default one.
    if (fields.TakeLong("maxLength", maxLength)) {
        if (maxLength < 1 || maxLength > 255)
            fields.Fail("\"maxLength\" must be 1-255");
        edit.SetMaxLength(static_cast<short>(maxLength));
    }
    std::string text;
    if (fields.TakeString("text", text))
        edit.SetTextUtf8(text);
}

void ReadNumberText(TView& view, CViewFields& fields)
{
    auto& number = static_cast<TNumberText&>(view);
    long n = 0;
    if (fields.TakeLong("min", n))
        number.SetMinimum(n);
    if (fields.TakeLong("max", n))
        number.SetMaximum(n);
    // Checked once both limits are in, as either may be given alone and is then compared with the
    // control's present other limit. The value comes last because SetValue clamps it to the range.
    if (number.GetMinimum() > number.GetMaximum())
        fields.Fail("\"min\" is above \"max\"");
    if (fields.TakeLong("value", n))
        number.SetValue(n, false);
}

void ReadProgressIndicator(TView& view, CViewFields& fields)
{
    auto& bar = static_cast<TProgressIndicator&>(view);
    long n = 0;
    if (fields.TakeLong("min", n))
        bar.SetMinimum(n, false);
    if (fields.TakeLong("max", n))
        bar.SetMaximum(n, false);
    // A reversed range is reported here, although SetValue and UpdateWidget can cope with one.
    if (bar.GetMinimum() > bar.GetMaximum())
        fields.Fail("\"min\" is above \"max\"");
    if (fields.TakeLong("value", n))
        bar.SetValue(n, false);
    bool flag = false;
    if (fields.TakeBool("indeterminate", flag))
        bar.SetIndeterminate(flag, false);
}

// Limits first and the value last; in the other order the value would be clamped to the old range
// and not come back when the range grew.
void ReadRangeControl(TView& view, CViewFields& fields)
{
    auto& range = static_cast<TRangeControl&>(view);
    long n = 0;
    if (fields.TakeLong("min", n))
        range.SetMinimum(n, false);
    if (fields.TakeLong("max", n))
        range.SetMaximum(n, false);
    if (range.GetMinimum() > range.GetMaximum())
        fields.Fail("\"min\" is above \"max\"");
    if (fields.TakeLong("value", n))
        range.SetValue(n, false);
}

void ReadTabbedView(TView& view, CViewFields& fields)
{
    auto& tabs = static_cast<TTabbedView&>(view);
    std::vector<std::string> items;
    // The tabs must exist before "current" is checked, as their number is its upper bound.
    if (fields.TakeStringList("items", items))
        tabs.SetTabsUtf8(items);
    long current = 1;
    if (fields.TakeLong("current", current)) {
        if (current < 1 || current > tabs.CountTabs())
            fields.Fail("\"current\" must be a tab number 1-" + std::to_string(tabs.CountTabs()));
        tabs.SetCurrentTab(static_cast<short>(current), false);
    }
}

} // namespace

void RegisterControlClasses()
{
    // Registers the reader for "hilite", "dimmed" and "selected", which belong to TControl itself.
    RegisterControlFieldReader();
    RegisterViewClass<TControl>("TControl");
    RegisterViewClass<TButton>("TButton");
    RegisterViewClass<TCheckBox>("TCheckBox");
    RegisterViewClass<TRadio>("TRadio");
    RegisterViewClass<TCluster>("TCluster");
    RegisterViewClass<TPopup>("TPopup");
    RegisterViewClass<TStaticText>("TStaticText");
    RegisterViewClass<TEditText>("TEditText");
    RegisterViewClass<TNumberText>("TNumberText");
    RegisterViewClass<TProgressIndicator>("TProgressIndicator");

    RegisterViewFieldReader<TButton>(ReadButton);
    RegisterViewFieldReader<TCheckBox>(ReadCheckBox);
    RegisterViewFieldReader<TRadio>(ReadRadio);
    RegisterViewFieldReader<TCluster>(ReadCluster);
    RegisterViewFieldReader<TPopup>(ReadPopup);
    RegisterViewFieldReader<TStaticText>(ReadStaticText);
    RegisterViewFieldReader<TEditText>(ReadEditText);
    RegisterViewFieldReader<TNumberText>(ReadNumberText);
    RegisterViewFieldReader<TProgressIndicator>(ReadProgressIndicator);

    RegisterViewClass<TSlider>("TSlider");
    RegisterViewClass<TScrollBar>("TScrollBar");
    RegisterViewClass<TTabbedView>("TTabbedView");
    // Registered for TRangeControl, which has no class name of its own here; TSlider and
    // TScrollBar share its limits and value and add no reader.
    RegisterViewFieldReader<TRangeControl>(ReadRangeControl);
    RegisterViewFieldReader<TTabbedView>(ReadTabbedView);
}
