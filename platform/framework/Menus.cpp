/*
 * Keeps one process-wide model of the menus and mirrors it into Qt menus and menu bars. Item edits
 * go to the model first, and the Qt copy is then rebuilt from it, at the latest when the menu
 * opens. The bar is a list of menu ids shared by every QMenuBar made here, and a menu gets its
 * QMenu when it first goes into one. Choosing an item in Qt comes back by menu id and item number
 * to ChooseMenuItem, which refreshes the enabled states through the target chain before it sends
 * the command.
 */
#include "Menus.h"
#include "MenusInternal.h"

#include "Application.h"

#include "base/MacRoman.h"
#include "system/Bundle.h"
#include "system/Log.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// An item has no identity but its place: Toolbox item n is items[n - 1], so inserting or deleting
// renumbers those behind it.
struct MenuItem {
    std::string text; // MacRoman
    // cNoCommand marks an item that SetupTheMenus leaves alone and ChooseMenuItem refuses.
    CommandNumber command { cNoCommand };
    char key { 0 };   // key equivalent, upper case; 0 for none
    bool separator { false };
    bool enabled { true };
    bool checked { false };
};

// A MenuRef is a plain pointer to this object, which the menu map owns. It dangles once NewMenu or
// LoadMenus puts another menu under the same id, so keep the id and ask GetMenuHandle again.
// Copying is off because the destructor deletes the QMenu.
class TMenu {
public:
    short id { 0 };
    std::string title; // MacRoman
    std::vector<MenuItem> items;
    // Null until ensureQMenu makes it; becomes null by itself if Qt deletes the menu first.
    QPointer<QMenu> qmenu;

    TMenu() = default;
    TMenu(const TMenu&) = delete;
    TMenu& operator=(const TMenu&) = delete;
    ~TMenu()
    {
        // At process exit the Qt application may already be gone (and with it
        // its widgets).
        if (qmenu && QCoreApplication::instance())
            delete qmenu.data();
    }
};

namespace {

struct MenuState {
    std::map<short, std::unique_ptr<TMenu>> menus;
    // Ids rather than pointers, so a menu replaced under the same id is found at the next rebuild,
    // and an id without a menu is skipped.
    std::vector<short> menuBar;
    // A bar with a parent window dies with it, so these entries can turn null; they are pruned
    // when a bar is made or all are rebuilt.
    std::vector<QPointer<QMenuBar>> bars;
    bool barHidden { false };
};

MenuState& state()
{
    static MenuState s;
    return s;
}

// The first byte of a Pascal string is its length: 3,'C','u','t' gives "Cut". Null gives an empty
// string.
std::string fromPascal(ConstStr255Param p)
{
    return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

void toPascal(const std::string& s, Str255 out)
{
    // The length must fit in one byte, so a text of 300 bytes is cut to 255.
    const size_t n = std::min<size_t>(s.size(), 255);
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, s.data(), n);
}

// Maps the 1-based item number to the vector: item 1 is items[0]. Null menus, item 0 and numbers
// past the end give null. The result points into the vector, so don't keep it across an insert or
// delete.
MenuItem* itemAt(MenuRef menu, short item)
{
    if (!menu || item < 1 || item > static_cast<short>(menu->items.size()))
        return nullptr;
    return &menu->items[item - 1];
}

QString displayText(const MenuItem& item)
{
    QString text = QString::fromStdString(MacRomanToUtf8(item.text));
    // "R&D" becomes "R&&D", which Qt draws as "R&D".
    text.replace('&', "&&"); // no mnemonics: texts are literal
    // Qt shows what follows the tab in the shortcut column. It is only text: the action gets no
    // shortcut of its own, and keys are matched in MenuCommandForKey.
    if (item.key)
        text += "\tCtrl+" + QString(QChar(item.key));
    return text;
}

// Rebuilds the Qt menu from the model.
void syncQMenu(TMenu* menu)
{
    if (!menu->qmenu)
        return;
    QMenu* q = menu->qmenu.data();
    q->setTitle(QString::fromStdString(MacRomanToUtf8(menu->title)));
    // Clearing deletes the actions the menu owns, and their connections with them, so no old item
    // number can fire.
    q->clear();
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        if (item.separator) {
            q->addSeparator();
            // A separator still uses up a number: in "Open", separator, "Quit", Quit is item 3, as
            // in the Toolbox calls.
            continue;
        }
        QAction* action = q->addAction(displayText(item));
        action->setEnabled(item.enabled);
        if (item.checked) {
            // Must come before setChecked, which has no effect on an action that is not checkable.
            action->setCheckable(true);
            action->setChecked(true);
        }
        const short menuID = menu->id;
        const short index = static_cast<short>(i + 1);
        // Captures numbers, not pointers, so the choice is looked up afresh in the model even if
        // the items changed since.
        QObject::connect(action, &QAction::triggered, action, [menuID, index] { ChooseMenuItem(menuID, index); });
    }
}

// Does nothing without a Qt application, since widgets can't exist then; callers must check qmenu
// afterwards.
void ensureQMenu(TMenu* menu)
{
    if (menu->qmenu || !QCoreApplication::instance())
        return;
    menu->qmenu = new QMenu;
    TMenu* raw = menu;
    // Runs each time the menu is about to open, so it shows the target chain's current answer. The
    // raw pointer holds because ~TMenu deletes the QMenu, and this connection with it. The direct
    // syncQMenu refreshes this menu whatever the visibility test in changed() says.
    QObject::connect(menu->qmenu.data(), &QMenu::aboutToShow, menu->qmenu.data(), [raw] {
        SetupTheMenus();
        syncQMenu(raw);
    });
    syncQMenu(menu);
}

// Called after an edit to the model. An open menu is left alone, because a rebuild would delete
// the actions being shown; it catches up the next time it opens.
void changed(TMenu* menu)
{
    if (menu && menu->qmenu && !menu->qmenu->isVisible())
        syncQMenu(menu);
}

} // namespace

bool LoadMenus()
{
    const std::string path = GetBundleResourcesPath() + "/menus.json";
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        NSLog("menus.json not found: %s", path.c_str());
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error gives a null document; the second test also refuses a file whose top level is
    // an array.
    if (doc.isNull() || !doc.isObject()) {
        NSLog("menus.json is not valid: %s", qUtf8Printable(error.errorString()));
        return false;
    }
    const QJsonObject root = doc.object();
    const QJsonObject menus = root.value("menus").toObject();
    // Everything is parsed into this map first, so a bad menu returns false with the present menus
    // and bar untouched.
    std::map<short, std::unique_ptr<TMenu>> loaded;
    for (auto it = menus.begin(); it != menus.end(); ++it) {
        bool ok = false;
        const int id = it.key().toInt(&ok);
        const QJsonObject m = it.value().toObject();
        // Ids are JSON keys, hence strings, and must fit a short: "40000" is refused instead of
        // wrapping to another id. A menu without an "items" array fails the whole load.
        if (!ok || id < -32768 || id > 32767 || !m.value("items").isArray()) {
            NSLog("menus.json: menu \"%s\" is not valid", qUtf8Printable(it.key()));
            return false;
        }
        auto menu = std::make_unique<TMenu>();
        menu->id = static_cast<short>(id);
        menu->title = Utf8ToMacRoman(m.value("title").toString().toStdString());
        for (const QJsonValue& v : m.value("items").toArray()) {
            const QJsonObject o = v.toObject();
            MenuItem item;
            item.separator = o.value("separator").toBool(false);
            if (!item.separator) {
                item.text = Utf8ToMacRoman(o.value("text").toString().toStdString());
                item.command = o.value("command").toInteger(cNoCommand);
                item.enabled = o.value("enabled").toBool(true);
                const QString key = o.value("key").toString();
                // Accepts just one ASCII character and stores it in upper case, as
                // MenuCommandForKey compares: "q" becomes 'Q', while "F1" leaves the item without
                // a key.
                if (key.size() == 1 && key[0].unicode() < 0x80)
                    item.key = static_cast<char>(key[0].toUpper().unicode());
            }
            menu->items.push_back(std::move(item));
        }
        loaded[menu->id] = std::move(menu);
    }
    MenuState& s = state();
    // Replaces menus by id, freeing the old ones and their QMenus; ids that are not in the file
    // keep their menu.
    for (auto& [id, menu] : loaded)
        s.menus[id] = std::move(menu);
    // The bar list is replaced as a whole. Existing bars take up the new list at the next
    // rebuildBars, for instance through DrawMenuBar.
    s.menuBar.clear();
    for (const QJsonValue& v : root.value("menuBar").toArray())
        s.menuBar.push_back(static_cast<short>(v.toInt()));
    return true;
}

MenuRef GetMenuHandle(short menuID)
{
    auto it = state().menus.find(menuID);
    return it == state().menus.end() ? nullptr : it->second.get();
}

MenuRef GetMenu(short menuID)
{
    return GetMenuHandle(menuID);
}

MenuRef NewMenu(short menuID, ConstStr255Param title)
{
    auto menu = std::make_unique<TMenu>();
    menu->id = menuID;
    menu->title = fromPascal(title);
    MenuRef raw = menu.get();
    // Frees an older menu of this id together with its QMenu, which also takes it out of the bars
    // that showed it.
    state().menus[menuID] = std::move(menu);
    return raw;
}

short GetMenuID(MenuRef menu)
{
    return menu ? menu->id : 0;
}

void SetMenuTitle(MenuRef menu, ConstStr255Param title)
{
    if (!menu)
        return;
    menu->title = fromPascal(title);
    // Sets the title directly instead of rebuilding the items, so it works while the menu is open
    // too.
    if (menu->qmenu)
        menu->qmenu->setTitle(QString::fromStdString(MacRomanToUtf8(menu->title)));
}

void GetMenuTitle(MenuRef menu, Str255 title)
{
    toPascal(menu ? menu->title : std::string(), title);
}

void AppendMenu(MenuRef menu, ConstStr255Param items)
{
    if (!menu)
        return;
    const std::string all = fromPascal(items);
    size_t start = 0;
    for (;;) {
        // "Cut;-;Paste" is split at 3 and 5 into "Cut", a separator and "Paste". An empty string
        // still appends one item, with empty text. Items made here have no command.
        const size_t end = all.find(';', start);
        const std::string text = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        MenuItem item;
        if (text == "-" || text == "(-")
            item.separator = true;
        else
            item.text = text;
        menu->items.push_back(item);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    changed(menu);
}

void InsertMenuItem(MenuRef menu, ConstStr255Param itemText, short afterItem)
{
    if (!menu)
        return;
    MenuItem item;
    item.text = fromPascal(itemText);
    if (item.text == "-")
        item.separator = true;
    // 0 inserts at the front and a number past the end appends: in a menu of 3 items, 9 is clamped
    // to 3. The text is not split at ";".
    const size_t at = std::clamp<long>(afterItem, 0, static_cast<long>(menu->items.size()));
    menu->items.insert(menu->items.begin() + static_cast<long>(at), item);
    changed(menu);
}

void DeleteMenuItem(MenuRef menu, short item)
{
    if (!itemAt(menu, item))
        return;
    // Later items move down by one number, so delete several from the highest number to the
    // lowest.
    menu->items.erase(menu->items.begin() + (item - 1));
    changed(menu);
}

void DeleteAllMenuItems(MenuRef menu)
{
    if (!menu)
        return;
    menu->items.clear();
    changed(menu);
}

UInt16 CountMenuItems(MenuRef menu)
{
    return menu ? static_cast<UInt16>(menu->items.size()) : 0;
}

void SetMenuItemText(MenuRef menu, short item, ConstStr255Param text)
{
    if (MenuItem* it = itemAt(menu, item)) {
        it->text = fromPascal(text);
        // Setting a text turns a separator into an ordinary item, even when the text is "-".
        it->separator = false;
        changed(menu);
    }
}

void GetMenuItemText(MenuRef menu, short item, Str255 text)
{
    // Leaves a valid empty string when there is no such item.
    text[0] = 0;
    if (MenuItem* it = itemAt(menu, item))
        toPascal(it->text, text);
}

void EnableMenuItem(MenuRef menu, short item)
{
    // Item 0 stands for the whole menu: it sets the flag of every item, not a flag of the menu
    // itself.
    if (item == 0 && menu) {
        for (MenuItem& it : menu->items)
            it.enabled = true;
    } else if (MenuItem* it = itemAt(menu, item)) {
        it->enabled = true;
    }
    changed(menu);
}

// On an item with a command this lasts only until the next SetupTheMenus, which sets the flag
// anew.
void DisableMenuItem(MenuRef menu, short item)
{
    if (item == 0 && menu) {
        for (MenuItem& it : menu->items)
            it.enabled = false;
    } else if (MenuItem* it = itemAt(menu, item)) {
        it->enabled = false;
    }
    changed(menu);
}

bool IsMenuItemEnabled(MenuRef menu, short item)
{
    const MenuItem* it = itemAt(menu, item);
    return it && it->enabled;
}

void CheckMenuItem(MenuRef menu, short item, bool checked)
{
    if (MenuItem* it = itemAt(menu, item)) {
        it->checked = checked;
        changed(menu);
    }
}

bool IsMenuItemChecked(MenuRef menu, short item)
{
    const MenuItem* it = itemAt(menu, item);
    return it && it->checked;
}

CommandNumber GetMenuItemCommand(MenuRef menu, short item)
{
    const MenuItem* it = itemAt(menu, item);
    return it ? it->command : cNoCommand;
}

// Several items may carry the same command, and all of them are set. Only the model changes here:
// SetupTheMenus copies it to Qt once the whole target chain has answered.
void EnableCheckCommand(CommandNumber command, bool enable, bool check)
{
    for (auto& [id, menu] : state().menus) {
        for (MenuItem& item : menu->items) {
            if (item.command == command && !item.separator) {
                item.enabled = enable;
                item.checked = check;
            }
        }
    }
}

// Leaves the check mark as it is, unlike EnableCheckCommand.
void EnableCommand(CommandNumber command, bool enable)
{
    for (auto& [id, menu] : state().menus) {
        for (MenuItem& item : menu->items) {
            if (item.command == command && !item.separator)
                item.enabled = enable;
        }
    }
}

// Reads the flags as the last setup or edit left them; it does not ask the target chain.
bool IsCommandEnabled(CommandNumber command)
{
    for (auto& [id, menu] : state().menus) {
        for (const MenuItem& item : menu->items) {
            if (item.command == command && item.enabled)
                return true;
        }
    }
    return false;
}

bool IsCommandChecked(CommandNumber command)
{
    for (auto& [id, menu] : state().menus) {
        for (const MenuItem& item : menu->items) {
            if (item.command == command && item.checked)
                return true;
        }
    }
    return false;
}

void SetupTheMenus()
{
    for (auto& [id, menu] : state().menus) {
        for (MenuItem& item : menu->items) {
            // Items without a command have nobody in the target chain to enable them again, so
            // they keep their state.
            if (item.command != cNoCommand) {
                item.enabled = false;
                item.checked = false;
            }
        }
    }
    // Without an application object, every command item stays disabled.
    if (gApplication)
        gApplication->DispatchSetupMenus();
    // Comes last, so Qt gets the final states and not the all-disabled ones in between.
    for (auto& [id, menu] : state().menus)
        changed(menu.get());
}

CommandNumber MenuCommandForKey(const EventRecord& event)
{
    // Looks at the enabled flags as they stand, so SetupTheMenus has to run first for them to be
    // current.
    const char c = static_cast<char>(event.message & charCodeMask);
    const char key = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    // Items without a key equivalent hold 0 as well, so a zero key would match them.
    if (key == 0)
        return cNoCommand;
    // Only the menus in the bar: a loaded menu that is not installed offers
    // no key, whatever its items say.
    for (short id : state().menuBar) {
        const TMenu* menu = GetMenuHandle(id);
        if (!menu)
            continue;
        for (const MenuItem& item : menu->items) {
            // A disabled item does not end the search: a later enabled one with the same key can
            // still match. Among enabled ones, the first in bar order wins.
            if (item.key == key && item.command != cNoCommand && item.enabled)
                return item.command;
        }
    }
    return cNoCommand;
}

bool ChooseMenuItem(short menuID, short item)
{
    // Must come before itemAt: the target chain may change the items while it sets them up, which
    // would invalidate the pointer.
    SetupTheMenus();
    const MenuItem* it = itemAt(GetMenuHandle(menuID), item);
    if (!it || !it->enabled || it->command == cNoCommand)
        return false;
    if (gApplication)
        gApplication->DispatchMenuCommand(it->command);
    return true;
}

QMenuBar* CreateMenuBarFor(QWidget* window)
{
    MenuState& s = state();
    auto* bar = new QMenuBar(window);
    // Keeps the bar a widget in its own window instead of handing it to the platform's global menu
    // bar.
    bar->setNativeMenuBar(false);
    for (short id : s.menuBar) {
        if (TMenu* menu = GetMenuHandle(id)) {
            ensureQMenu(menu);
            if (menu->qmenu)
                bar->addMenu(menu->qmenu.data());
        }
    }
    bar->setVisible(!s.barHidden);
    std::erase_if(s.bars, [](const QPointer<QMenuBar>& b) { return b.isNull(); });
    s.bars.emplace_back(bar);
    return bar;
}

namespace {

// The pointer clears itself when the bar is deleted, so the next ShowApplicationMenuBar makes a
// new one.
QPointer<QMenuBar>& ApplicationBar()
{
    static QPointer<QMenuBar> bar;
    return bar;
}

} // namespace

void DestroyApplicationMenuBar()
{
    // Deleting null does nothing, so a second call, such as the one from Qt's post routine, is
    // harmless.
    delete ApplicationBar().data();
}

int ApplicationMenuBarInset(long left, long top)
{
    QMenuBar* bar = ApplicationBar().data();
    // Only a bar that starts exactly at the given corner counts: with a bar 22 high at (0, 0), (0,
    // 0) gives 22 and (1920, 0) gives 0.
    if (!bar || !bar->isVisible() || bar->geometry().left() != left || bar->geometry().top() != top)
        return 0;
    return bar->geometry().height();
}

void RaiseApplicationMenuBar()
{
    if (QMenuBar* bar = ApplicationBar().data(); bar && bar->isVisible())
        bar->raise();
}

QMenuBar* ShowApplicationMenuBar()
{
    QPointer<QMenuBar>& applicationBar = ApplicationBar();
    if (!applicationBar) {
        if (!QCoreApplication::instance())
            return nullptr;
        // Made through CreateMenuBarFor so that it joins the shared list: rebuilding, hiding and
        // showing reach it like any window's bar.
        applicationBar = CreateMenuBarFor(nullptr);
        // A strip along the top of the main screen that never takes the
        // activation or the typing from the window in front.
        applicationBar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                       | Qt::WindowDoesNotAcceptFocus);
        applicationBar->setAttribute(Qt::WA_ShowWithoutActivating);
        applicationBar->setWindowTitle(QStringLiteral("Menu Bar"));
        // Gone before the Qt application: the menus it shows outlive it.
        qAddPostRoutine(DestroyApplicationMenuBar);
    }
    // Worked out again at every call, so the strip follows a change of the main screen; 1024 wide
    // is used when there is no screen.
    QRect top(0, 0, 1024, kApplicationMenuBarHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        top = QRect(screen->geometry().left(), screen->geometry().top(), screen->geometry().width(),
                    kApplicationMenuBarHeight);
    applicationBar->setGeometry(top);
    // Needed after setWindowFlags, which hides the widget, and on later calls it applies the
    // current hidden state.
    applicationBar->setVisible(!state().barHidden);
    if (applicationBar->isVisible())
        applicationBar->raise();
    return applicationBar;
}

namespace {

// Brings every live bar in line with the id list. Clearing a bar removes only its entries; the
// QMenus stay and are added again.
void rebuildBars()
{
    MenuState& s = state();
    std::erase_if(s.bars, [](const QPointer<QMenuBar>& b) { return b.isNull(); });
    for (const QPointer<QMenuBar>& bar : s.bars) {
        bar->clear();
        for (short id : s.menuBar) {
            if (TMenu* menu = GetMenuHandle(id)) {
                ensureQMenu(menu);
                if (menu->qmenu)
                    bar->addMenu(menu->qmenu.data());
            }
        }
    }
}

} // namespace

void InsertMenu(MenuRef menu, short beforeID)
{
    if (!menu)
        return;
    MenuState& s = state();
    // Keeps each id in the bar at most once through this call.
    if (std::find(s.menuBar.begin(), s.menuBar.end(), menu->id) != s.menuBar.end())
        return;
    auto at = std::find(s.menuBar.begin(), s.menuBar.end(), beforeID);
    // With 10, 11, 12 in the bar, inserting 20 before 12 gives 10, 11, 20, 12. An unknown beforeID
    // makes find return the end, so the menu is appended.
    s.menuBar.insert(beforeID == 0 ? s.menuBar.end() : at, menu->id);
    rebuildBars();
}

// Takes the menu out of the bar only; it stays in the map, its MenuRef stays valid and InsertMenu
// can put it back.
void DeleteMenu(short menuID)
{
    MenuState& s = state();
    auto at = std::find(s.menuBar.begin(), s.menuBar.end(), menuID);
    if (at == s.menuBar.end())
        return;
    s.menuBar.erase(at);
    rebuildBars();
}

void InvalMenuBar()
{
    rebuildBars();
}

void DrawMenuBar()
{
    rebuildBars();
}

std::vector<short> GetMenuBarIDs()
{
    // A copy, so the caller can insert and delete menus while going through it.
    return state().menuBar;
}

void HideMenuBar()
{
    MenuState& s = state();
    // Remembered, so that bars made later start hidden too.
    s.barHidden = true;
    for (const QPointer<QMenuBar>& bar : s.bars) {
        if (bar)
            bar->hide();
    }
}

void ShowMenuBar()
{
    MenuState& s = state();
    s.barHidden = false;
    for (const QPointer<QMenuBar>& bar : s.bars) {
        if (bar)
            bar->show();
    }
}

bool IsMenuBarVisible()
{
    // Reports the setting, not whether a bar exists or is on screen.
    return !state().barHidden;
}
