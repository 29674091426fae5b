// The settings command and the preferences window, driven as the operator
// drives them: the menu item, rows clicked in the list, the panel's controls,
// the lock picture behind the settings password, OK and Cancel. The panels
// are stand-ins written by the tests (view resources over the shipped ones),
// so each test fixes the rows of list 4000 it needs.

#include "foundation/CurrentInputHandler.h"
#include "app/Vorl2000Application.h"
#include "dropview/ExternalVideoMonitors.h"
#include "editor/GraphicsFolderPrefs.h"
#include "layout/CurrentCategory.h"
#include "prefs/InputPrefs.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ResizePrefs.h"
#include "prefs/GeneralPrefs.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/PreferenceStore.h"
#include "prefs/PreferencesWindow.h"
#include "prefs/SettingsPassword.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TVORLFileHandler.h"

#include "base/Ticks.h"
#include "foundation/EventPolling.h"
#include "framework/BarScroller.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/ColorPickerResponder.h"
#include "support/CompanionPeer.h"
#include "support/FailingSync.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/PasswordTyper.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <string>
#include <typeinfo>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the preferences window without a person at the station. A modal responder hands the window
// to a test's lambda, which clicks rows and controls, checks what is shown and returns the
// identifier that dismisses the window, 'ok  ' or 'canc'. Most tests first write their own rows
// and panel views, then queue the lambdas and choose the menu item; the window runs inside that
// call, so records, store and file can be checked right after it. Preference records, locks and
// the last selected row are globals, so the order of these steps matters and tests put back what
// they change.
constexpr IDType kOK = MakeOSType("ok  ");
constexpr IDType kCancel = MakeOSType("canc");

// A panel over the advanced group's horizontal offset ('xoff'), following
// the panel pattern, that counts what the window asks of it.
class TStandInPanel : public TPreferencesView {
public:
    // Static because the window creates and frees the panels itself, so a test has no object to
    // ask afterwards. SetUp zeroes this counter and revertCalls but not built, which tests compare
    // with a value read earlier.
    static inline int factoryCalls = 0;
    static inline int revertCalls = 0;
    // Panels built so far (a new panel may lie where a freed one lay, so
    // addresses do not tell a rebuilt panel).
    static inline int built = 0;

    TStandInPanel() = default;
    TStandInPanel(const TStandInPanel&) = default;
    // Freeing the panel is what carries an edit into the advanced record: a row change or a lock
    // drops the old panel and this body runs. The derived destructor runs before the base class's,
    // so the field can still be looked up. A panel without the field, such as one made outside a
    // window, writes nothing.
    ~TStandInPanel() override
    {
        if (TNumberText* field = Field())
            getMyAdvancedPrefs()->xOffset = SInt16(field->GetValue());
    }
    TStandInPanel* Clone() const override { return new TStandInPanel(*this); }

    // Takes the record as it is now for the baseline that Revert and IsChanged work from. With
    // xOffset 3 the field shows 3, typing 9 makes IsChanged true, and Revert brings 3 back. The
    // record therefore has to hold its starting value before the window opens.
    void DoPostCreate(TDocument* itsDocument) override
    {
        TPreferencesView::DoPostCreate(itsDocument);
        ++built;
        fCopy = *getMyAdvancedPrefs();
        ShowRecord(fCopy);
    }
    // Writes the factory values into the live record at once and then shows them. fCopy stays as
    // it was, so IsChanged goes on comparing with the value the panel opened with.
    void SetFactorySettings() override
    {
        ++factoryCalls;
        setMyAdvancedPrefToFactoryDefaults(getMyAdvancedPrefs());
        ShowRecord(*getMyAdvancedPrefs());
    }
    // Puts the opening value back into the control alone. The record needs no change, because
    // typing does not touch it before the destructor runs.
    void Revert() override
    {
        ++revertCalls;
        ShowRecord(fCopy);
    }
    bool IsChanged() override { return Field() && Field()->GetValue() != fCopy.xOffset; }
    // Passes the state on to the field by hand, so that tests can read from 'xoff' whether the
    // window enabled or disabled the panel.
    void ViewsEnable(bool enable) override
    {
        TPreferencesView::ViewsEnable(enable);
        if (TNumberText* field = Field())
            EnableControl(field, enable);
    }

    // Null when the panel was not built from the view resource, which is why the callers in this
    // class test the result first.
    TNumberText* Field() const { return dynamic_cast<TNumberText*>(FindSubView(MakeOSType("xoff"))); }

private:
    void ShowRecord(const tAdvancedPrefs& record)
    {
        if (TNumberText* field = Field())
            field->SetValue(record.xOffset, true);
    }
    tAdvancedPrefs fCopy;
};

// The class name is resolved through the registration in SetUp, so this text can be written under
// the view number of whichever group a test needs. The tests that check the panel's place expect
// the 1 and 18 of the frame.
const char* const kStandInPanel = R"({ "class": "TStandInPanel", "id": "dtel", "frame": [1, 18, 460, 300],
  "subviews": [ { "class": "TNumberText", "id": "xoff", "frame": [10, 10, 80, 22], "text": "0" } ] })";

// The input group's controls that a sitting disables, on a plain panel.
const char* const kInputPanel = R"({ "class": "TPreferencesView", "id": "dtel", "frame": [1, 18, 460, 300],
  "subviews": [
    { "class": "TPopup", "id": "type", "frame": [10, 10, 160, 22], "items": ["Hot Folder", "Card"] },
    { "class": "TEditText", "id": "cnam", "frame": [10, 40, 160, 22], "text": "" },
    { "class": "TCheckBox", "id": "atlo", "frame": [10, 70, 160, 22], "text": "Auto" } ] })";

// Taking the identifier as an array of 5 lets the compiler refuse a literal that is not four
// characters long. The result is empty when there is no indicator, no window or no such text.
std::string ProgressText(const char (&id)[5])
{
    CStr255_AC shown;
    if (TProgressWindow* window = gProgressIndicator ? gProgressIndicator->GetProgressWindow() : nullptr)
        if (auto* text = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType(id))))
            text->GetText(shown);
    return shown.ToUtf8();
}

// Reads the defaults file itself, not the live record, so a new value appears here once a save has
// really reached the disk.
QByteArray StoredResize()
{
    const std::string path = UserDefaults::standardUserDefaults().path();
    return PlistValue::ReadFile(path).value(QString::fromLatin1(kResizePrefKey)).toData();
}

// One responder for every modal window: the preferences window goes to the
// test's script, the password window to the typer.
class WindowScript {
public:
    using Script = std::function<IDType(TPreferencesWindow*)>;

    // The responder keeps a pointer to this object, so the script must stay where it was built and
    // outlive the windows it answers. Build it before the settings command is chosen.
    WindowScript()
    {
        SetModalResponder([this](TWindow* window) -> IDType {
            if (auto* prefs = dynamic_cast<TPreferencesWindow*>(window)) {
                // A window beyond the queued scripts fails the test but is still answered with
                // Cancel, so the run goes on and the index stays inside the vector.
                EXPECT_LT(fNext, fScripts.size()) << "an unexpected preferences window";
                return fNext < fScripts.size() ? fScripts[fNext++](prefs) : kCancel;
            }
            return typer.Answer(window);
        });
    }
    // Returns the script itself so that calls can be chained. The order of the calls is the order
    // in which the windows are answered.
    WindowScript& Then(Script script)
    {
        fScripts.push_back(std::move(script));
        return *this;
    }
    // Counts the scripts that were started. Checks inside a lambda prove nothing if the window
    // never opened, so tests compare this number with the number of windows they expect.
    std::size_t Run() const { return fNext; }

    vorltest::PasswordTyper typer; // resets the responder when the script goes

private:
    std::vector<Script> fScripts;
    std::size_t fNext { 0 };
};

TPreferencesListView* List(TWindow* window)
{
    return dynamic_cast<TPreferencesListView*>(window->FindSubView(MakeOSType("cate")));
}

// Asks the list for the panel it shows at present. Fetch it again after a row change or a lock,
// because the pointer from before may belong to a freed panel.
TPreferencesView* Panel(TWindow* window)
{
    TPreferencesListView* list = List(window);
    return list ? list->GetPrefView() : nullptr;
}

std::string Title(TWindow* window)
{
    CStr255_AC text;
    if (auto* title = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("text"))))
        title->GetText(text);
    return text.ToUtf8();
}

// Gives 0 when the window has no lock picture, so a comparison with the locked or unlocked picture
// then fails.
short LockPicture(TWindow* window)
{
    auto* picture = dynamic_cast<TPicture*>(window->FindSubView(MakeOSType("lock")));
    return picture ? picture->GetPictureID() : 0;
}

// A control counts as enabled when its view is enabled and it is not dimmed; other views are
// judged by the view state alone. A missing view is reported as a failure of its own, since the
// false returned here would otherwise satisfy a test that expects a disabled control.
bool Enabled(TWindow* window, const char (&id)[5])
{
    TView* view = window->FindSubView(MakeOSType(id));
    EXPECT_NE(view, nullptr) << id;
    auto* control = dynamic_cast<TControl*>(view);
    return view && view->IsViewEnabled() && !(control && control->IsDimmed());
}

// Calls the list's mouse handler with a point 4 pixels inside the cell, in the list's own
// coordinates. No scrolling is needed, so row 40 can be clicked although it lies below the rows in
// sight. A clickCount of 2 stands for the second click of a double click.
void ClickRow(TWindow* window, short row, short clickCount = 1)
{
    TPreferencesListView* list = List(window);
    const CLongRect_AC cell = list->GetCellRect(GridCell { row, 1 });
    CLongPoint_AC where(cell.left + 4, cell.top + 4);
    TToolboxEvent event;
    event.fClickCount = clickCount;
    list->DoMouseCommand(where, &event, CPoint_AC());
}

// The point is local to the picture. A failed ASSERT leaves this helper but not the test that
// called it, so the test's next checks still run.
void ClickLock(TWindow* window)
{
    auto* picture = dynamic_cast<TPicture*>(window->FindSubView(MakeOSType("lock")));
    ASSERT_NE(picture, nullptr);
    CLongPoint_AC where(4, 4);
    TToolboxEvent event;
    picture->DoMouseCommand(where, &event, CPoint_AC());
}

// Goes through the Qt widget, so the control hears of the click as it would from the mouse. Check
// boxes work too, since they are QAbstractButtons. Qt ignores click() on a disabled button, so
// pressing one shows up as a missing effect and not as an error here.
void PressButton(TWindow* window, const char (&id)[5])
{
    auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(MakeOSType(id)));
    ASSERT_NE(control, nullptr) << id;
    auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// Types into the field as the operator does (the field sends its 7).
void TypeInto(TEditText* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    auto* edit = qobject_cast<QLineEdit*>(field->GetWidget());
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
    // QLineEdit sends textEdited for typing but not for setText, so the signal is raised by hand;
    // without it the field would not report a change to the window.
    emit edit->textEdited(text);
}

// Gives each test a started application, a resource folder it may change, and a known starting
// state: row 1 selected, no group locked, the password record at its defaults.
class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApp = vorltest::StartApplication();
        ASSERT_NE(fApp->fMainWindow, nullptr);
        fResources = vorltest::UseTestResources();
        // Must come before a window is built from kStandInPanel, because the view text names the
        // class by this string.
        RegisterViewClass<TStandInPanel>("TStandInPanel");
        TStandInPanel::factoryCalls = 0;
        TStandInPanel::revertCalls = 0;
        gLastSelectedPreference = 1;
        gPasswordStructRef() = tPasswordStruct {};
        ClearPreferenceLocks();
    }
    void TearDown() override
    {
        vorltest::StopApplication(fApp);
        // These globals outlive the application object, so they are put back here or the next test
        // would start with this one's locks and selected row.
        ClearPreferenceLocks();
        gPasswordStructRef() = tPasswordStruct {};
        gLastSelectedPreference = 1;
    }

    // String list 4000 of the test's resources.
    void UseRows(const std::vector<std::string>& rows)
    {
        const std::string path = fResources + "/strings.json";
        QFile in(QString::fromStdString(path));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // The other string lists are kept and written back with the new rows, because the file
        // holds them all and the rest of the application still reads them.
        QJsonObject lists = QJsonDocument::fromJson(in.readAll()).object();
        in.close();
        QJsonArray entries;
        for (const std::string& row : rows)
            entries.append(QString::fromStdString(row));
        lists.insert(QStringLiteral("4000"), entries);
        // Opening the path for writing would follow the link and overwrite the shipped lists, so
        // the link goes first and a plain file takes its place.
        fs::remove(path); // a link into the source tree
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the caches are dropped and the lists are read again.
        std::ofstream(path) << QJsonDocument(lists).toJson().toStdString();
        ResetBundleCaches();
    }

    // Replaces one panel's view in the test's folder in the same way as UseRows, link first. Call
    // it before the window opens, since a panel already built keeps its old views.
    void WriteView(short id, const char* json)
    {
        const std::string path = fResources + "/views/" + std::to_string(id) + ".json";
        fs::remove(path);
        std::ofstream(path) << json;
        ResetBundleCaches();
    }

    // The settings item of the VORL-X menu, chosen as the operator does.
    bool ChooseSettings()
    {
        // The item is checked by its command number too, so a reordered menu fails here with a
        // clear message. The modal window runs inside ChooseMenuItem: queue the scripts before
        // this call.
        MenuRef menu = GetMenuHandle(1);
        EXPECT_EQ(GetMenuItemCommand(menu, 3), 1014);
        return ChooseMenuItem(1, 3);
    }

    std::unique_ptr<TVorl2000Application> fApp;
    std::string fResources;
};

TEST(PreferenceGroups, KeyTableRunsParallelToTheLabels)
{
    // A group's constant is the index into both tables, so they must keep the same length and
    // order; the last valid index is 52.
    ASSERT_EQ(gPreferencesKeyList.size(), 53u);
    ASSERT_EQ(gPreferenceStringList.size(), 53u);
    EXPECT_STREQ(gPreferencesKeyList[7], "resizePrefs");
    EXPECT_STREQ(gPreferencesKeyList[19], "exernalVideoPrefs");
    EXPECT_STREQ(gPreferencesKeyList[50], "kPrefKeyEndOfString");
    EXPECT_EQ(gPreferencesKeyList[51], nullptr);
    EXPECT_EQ(gPreferencesKeyList[52], nullptr);
    // The keys of groups the store keeps are the store's own spellings.
    for (short constant : { 1, 2, 3, 4, 7, 8, 9, 10, 15, 17, 19, 21, 22, 23, 27, 31, 33, 34, 35, 36, 43, 45, 46, 47, 48 })
        EXPECT_NE(FindPreferenceGroupKey(QString::fromLatin1(gPreferencesKeyList[constant])), nullptr) << constant;
    // Labels match as the list shows them, ellipsis and indentation included.
    EXPECT_EQ(GetPreferenceConstantFromLabel(CStr255_AC::FromUtf8("Setup Printing\u2026")), 10);
    EXPECT_EQ(GetPreferenceConstantFromLabel(CStr255_AC("  Sepiatone Prefs")), 35);
    // Without its two leading spaces the label matches no group, and 0 is the answer for that.
    EXPECT_EQ(GetPreferenceConstantFromLabel(CStr255_AC("Sepiatone Prefs")), 0);
    // 53 is one past the last index and gives an empty label.
    EXPECT_EQ(GetPreferenceLabel(53).Length(), 0);
}

TEST_F(SettingsWindow, OpensOnRowOneThenOnTheRowChosenLastAndClicksOnTheSelectedRowKeepItsPanel)
{
    UseRows({ "Advanced Prefs 1", "Resizing", "  Sepiatone Prefs" });
    for (short id : { 1088, 1047, 1075 })
        WriteView(id, kStandInPanel);

    WindowScript script;
    script
        .Then([](TPreferencesWindow* window) {
            EXPECT_EQ(window->GetIdentifier(), kPreferencesWindowIdentifier);
            EXPECT_EQ(FindWindowWithIdentifier(kPreferencesWindowIdentifier), window);
            EXPECT_EQ(List(window)->CountItems(), 3);
            EXPECT_EQ(List(window)->FirstSelectedCell(), (GridCell { 1, 1 }));
            EXPECT_EQ(Title(window), "Advanced Prefs 1");
            TPreferencesView* panel = Panel(window);
            EXPECT_NE(dynamic_cast<TStandInPanel*>(panel), nullptr);
            EXPECT_EQ(panel->GetSuperView(), window->FindSubView(MakeOSType("view")));
            EXPECT_EQ(panel->GetFrame().left, 1);
            EXPECT_EQ(panel->GetFrame().top, 18);

            ClickRow(window, 3);
            EXPECT_EQ(Title(window), "  Sepiatone Prefs");
            panel = Panel(window);
            ClickRow(window, 3);
            EXPECT_EQ(Panel(window), panel);
            ClickRow(window, 2);
            panel = Panel(window);
            EXPECT_EQ(Title(window), "Resizing");
            ClickRow(window, 2, 2); // the second click of a double click
            EXPECT_EQ(Panel(window), panel);
            // The double click selected nothing new and did not dismiss the window either: its
            // modal run is still going on.
            EXPECT_TRUE(window->IsPosing());
            return kOK;
        })
        .Then([](TPreferencesWindow* window) {
            // The first window was left on row 2, and that row is remembered across openings.
            EXPECT_EQ(List(window)->FirstSelectedCell(), (GridCell { 2, 1 }));
            EXPECT_EQ(Title(window), "Resizing");
            return kOK;
        });
    EXPECT_TRUE(ChooseSettings());
    EXPECT_EQ(FindWindowWithIdentifier(kPreferencesWindowIdentifier), nullptr);
    EXPECT_TRUE(ChooseSettings());
    EXPECT_EQ(script.Run(), 2u);
}

TEST_F(SettingsWindow, CancelReadsEveryGroupAgainAndOKSavesThemUnderTheProgressWindow)
{
    UseRows({ "Advanced Prefs 1", "Resizing" });
    WriteView(1088, kStandInPanel);
    WriteView(1047, kStandInPanel);
    getMyResizePrefs()->resizeType4DownSizing = 2;
    // The length is given because the bytes contain zeros; without it QByteArray would stop at the
    // first one and hold a single byte. The 4 of the changed field is stored low byte first, as 04
    // 00.
    const QByteArray downSizing4("\x04\x00\x02\x00", 4);
    // If the file already held these bytes, finding them after OK would prove nothing.
    ASSERT_NE(StoredResize(), downSizing4);

    WindowScript script;
    script
        .Then([](TPreferencesWindow* window) {
            TypeInto(static_cast<TStandInPanel*>(Panel(window))->Field(), QStringLiteral("12"));
            ClickRow(window, 2); // the panel writes its field back
            EXPECT_EQ(getMyAdvancedPrefs()->xOffset, 12);
            return kCancel;
        })
        .Then([](TPreferencesWindow*) {
            getMyResizePrefs()->resizeType4DownSizing = 4;
            return kOK;
        });
    ChooseSettings();
    EXPECT_EQ(getMyAdvancedPrefs()->xOffset, 0); // the group has no stored form
    EXPECT_NE(StoredResize(), downSizing4);

    ChooseSettings();
    EXPECT_EQ(StoredResize(), downSizing4);
    // The save ran under the progress window 9002, now stopped.
    ASSERT_NE(gProgressIndicator, nullptr);
    // The indicator and its window are still there after the save, so the texts can be read; the
    // window is merely hidden.
    EXPECT_EQ(gProgressIndicator->GetWindowID(), 9002);
    EXPECT_EQ(ProgressText("titl"), "Saving Preferences");
    EXPECT_EQ(ProgressText("txt4"), "Saving Preferences");
    EXPECT_FALSE(gProgressIndicator->GetProgressWindow()->IsShown());
}

// OK whose save cannot reach the disk: the operator is told why, the groups
// keep the window's values, and the next save writes them.
TEST_F(SettingsWindow, AFailedSaveTellsTheOperatorAndKeepsTheWindowsValues)
{
    UseRows({ "Resizing" });
    WriteView(1047, kStandInPanel);
    getMyResizePrefs()->resizeType4DownSizing = 2;
    // Kept to show that a failed save leaves the old bytes in the file.
    const QByteArray before = StoredResize();
    const QByteArray downSizing4("\x04\x00\x02\x00", 4);
    ASSERT_NE(before, downSizing4);

    vorltest::RecordingAlertPresenter alerts;
    WindowScript script;
    script.Then([](TPreferencesWindow*) {
        getMyResizePrefs()->resizeType4DownSizing = 4;
        return kOK;
    });
    {
        // The failure lasts for this block. It has to end before the SavePreferences call below,
        // which is expected to reach the disk.
        vorltest::FailingDataSync failing;
        ChooseSettings();
    }
    ASSERT_EQ(script.Run(), 1u);
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    const std::string text = alerts.Alerts()[0].params[0];
    EXPECT_NE(text.find("The preferences could not be saved (Input/output error)"), std::string::npos) << text;
    // Record and file now differ: the record holds 4 while the file still has the bytes from
    // before. The next save has to notice this although nobody changes the record again.
    EXPECT_EQ(getMyResizePrefs()->resizeType4DownSizing, 4);
    EXPECT_EQ(StoredResize(), before);

    // Nothing changed since, yet the next save writes what was not saved.
    EXPECT_TRUE(SavePreferences());
    EXPECT_EQ(StoredResize(), downSizing4);
}

// OK makes the graphics preference's category the current one; Cancel
// leaves the current category as it is.
TEST_F(SettingsWindow, OKMakesTheGraphicsPreferencesCategoryCurrent)
{
    UseRows({ "Resizing" });
    WriteView(1047, kStandInPanel);
    // The record is global and the windows below change it, so the test keeps a copy and puts it
    // back at the end.
    const tSelectOverlayfolderPrefStruct saved = *getMySelectOverlayfolderPrefs();
    const auto chooseFrames = [] {
        unsigned char* name = getMySelectOverlayfolderPrefs()->name;
        // The name is a Pascal string: the first byte is the length, 6, and the six letters follow
        // without a closing zero.
        name[0] = 6;
        std::memcpy(name + 1, "FRAMES", 6);
    };
    setCurrentCategory(TemplatePascalStr<32>("BEACH"));

    WindowScript script;
    // Both windows make the same change, so the answer is the sole difference. The second has to
    // make it again because Cancel reads the groups back.
    script
        .Then([&](TPreferencesWindow*) {
            chooseFrames();
            return kCancel;
        })
        .Then([&](TPreferencesWindow*) {
            chooseFrames();
            return kOK;
        });
    ChooseSettings();
    EXPECT_EQ(std::string(getCurrentCategory().Bytes()), "BEACH");
    ChooseSettings();
    EXPECT_EQ(std::string(getCurrentCategory().Bytes()), "FRAMES");

    *getMySelectOverlayfolderPrefs() = saved;
    setCurrentCategory(TemplatePascalStr<32>());
}

// OK sets up the customers' monitors that the saved switch now allows.
TEST_F(SettingsWindow, OKSetsUpTheMonitorsTheSwitchNowAllows)
{
    UseRows({ "Resizing" });
    WriteView(1047, kStandInPanel);
    const tExternalVideoPrefStruct saved = *getMyExternalVideoPref();
    // Two displays of 1920 by 1080 side by side, the second starting at 1920. One is left for the
    // customers, so the expected count further down is 1.
    SetDisplayProvider([] {
        return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1920, 1080), CLongRect_AC(1920, 0, 3840, 1080) };
    });
    getMyExternalVideoPref()->useExternalVideoMonitors = 0;
    // The application's own server is exchanged for a new one, which starts with the switch off
    // and therefore counts no external device although a second display is present.
    delete fApp->fExternalVideoServer;
    fApp->fExternalVideoServer = new TExternalVideoWindowServer();
    fApp->fExternalVideoServer->DoInit();
    EXPECT_EQ(fApp->fExternalVideoServer->GetNumberOfExternalDevices(), 0);

    WindowScript script;
    script.Then([&](TPreferencesWindow*) {
        getMyExternalVideoPref()->useExternalVideoMonitors = 1;
        return kOK;
    });
    ChooseSettings();
    EXPECT_EQ(fApp->fExternalVideoServer->GetNumberOfExternalDevices(), 1);
    // Device numbers start at 1. The pointer is asserted because the next line uses it.
    ASSERT_NE(fApp->fExternalVideoServer->GetWindow(1), nullptr);
    EXPECT_TRUE(fApp->fExternalVideoServer->GetWindow(1)->IsShown());

    delete fApp->fExternalVideoServer;
    // Later code, the application's stop included, must not find a pointer to the freed server.
    fApp->fExternalVideoServer = nullptr;
    SetDisplayProvider(nullptr);
    *getMyExternalVideoPref() = saved;
}

TEST_F(SettingsWindow, AChangedInputTypeReplacesTheHandlerOnlyWithTheMainWindowShown)
{
    UseRows({ "Advanced Prefs 1" });
    WriteView(1088, kStandInPanel);
    const SInt16 firstType = getMyInputPrefs()->input;
    // Picks a type that surely differs from the present one: 1 becomes 4, and anything else
    // becomes 1.
    const SInt16 otherType = firstType == 1 ? 4 : 1;
    auto changeInputType = [](SInt16 type) {
        // The type is captured by value because changeInputType has long returned when the window
        // runs the script.
        return [type](TPreferencesWindow*) {
            getMyInputPrefs()->input = type;
            return kOK;
        };
    };
    ASSERT_NE(getCurrentInputHandler(), nullptr);
    // The flag serves as a mark on the object. An address would not do, since a new handler may
    // lie where the freed one lay.
    getCurrentInputHandler()->SetStartSitting(true); // marks the handler of now

    WindowScript script;
    // The first window changes the type and the second changes it back, so both see a change. What
    // decides is whether the main window is shown.
    script.Then(changeInputType(otherType)).Then(changeInputType(firstType));
    fApp->fMainWindow->Show(false, false); // a sitting
    ChooseSettings();
    EXPECT_TRUE(getCurrentInputHandler()->IsStartSitting()); // the same handler

    fApp->fMainWindow->Show(true, false);
    // Stands for an open camera window. The test does not close it: the settings command is
    // expected to do so when it replaces the handler.
    auto* camera = new TWindow;
    camera->SetIdentifier(MakeOSType("cams"));
    camera->Open();
    ChooseSettings();
    ASSERT_NE(getCurrentInputHandler(), nullptr);
    EXPECT_FALSE(getCurrentInputHandler()->IsStartSitting()); // a new one
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("cams")), nullptr);
    EXPECT_EQ(script.Run(), 2u);
}

TEST_F(SettingsWindow, RevertFactoryAndTheRevertButtonFollowThePanel)
{
    UseRows({ "Advanced Prefs 1" });
    WriteView(1088, kStandInPanel);
    // Set before the window opens, so that the panel takes 3 as the value to go back to.
    getMyAdvancedPrefs()->xOffset = 3;

    WindowScript script;
    script.Then([](TPreferencesWindow* window) {
        auto* panel = static_cast<TStandInPanel*>(Panel(window));
        EXPECT_FALSE(Enabled(window, "rvrt"));
        TypeInto(panel->Field(), QStringLiteral("9")); // an edit field's 7 counts as a change
        EXPECT_TRUE(Enabled(window, "rvrt"));
        PressButton(window, "rvrt");
        EXPECT_EQ(TStandInPanel::revertCalls, 1);
        EXPECT_EQ(panel->Field()->GetValue(), 3);
        EXPECT_FALSE(Enabled(window, "rvrt"));
        EXPECT_EQ(getMyAdvancedPrefs()->xOffset, 3); // revert changes only the controls

        PressButton(window, "fact");
        EXPECT_EQ(TStandInPanel::factoryCalls, 1);
        EXPECT_EQ(getMyAdvancedPrefs()->xOffset, 0); // factory values reach the record at once
        EXPECT_EQ(panel->Field()->GetValue(), 0);
        return kCancel;
    });
    ChooseSettings();
    EXPECT_EQ(script.Run(), 1u);
}

TEST_F(SettingsWindow, DuringASittingTheInputGroupCannotBeChangedNorReset)
{
    UseRows({ "Input", "Sitting Folders", "Not A Group" });
    WriteView(1041, kInputPanel);
    WriteView(1044, kStandInPanel);

    struct Case {
        // A hidden main window is how the settings window can tell that a sitting is going on.
        bool mainShown;
        short row;
        bool controlsEnabled; // 'cnam' and 'atlo'
        bool factoryEnabled;
    };
    const Case cases[] = {
        { false, 1, false, false },
        { false, 2, true, true }, // the sitting-folders group keeps its factory button
        { true, 1, true, true },
        { true, 2, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "main window shown " << c.mainShown << ", row " << c.row);
        fApp->fMainWindow->Show(c.mainShown, false);
        // The window opens on the last selected row, so this picks the group without a click.
        gLastSelectedPreference = c.row;
        // Built anew in each round: the script of the round before has gone, and its typer has
        // reset the responder.
        WindowScript script;
        script.Then([&](TPreferencesWindow* window) {
            EXPECT_EQ(Enabled(window, "fact"), c.factoryEnabled);
            if (c.row == 1) {
                EXPECT_FALSE(Enabled(window, "type")); // every panel starts with it disabled
                EXPECT_EQ(Enabled(window, "cnam"), c.controlsEnabled);
                EXPECT_EQ(Enabled(window, "atlo"), c.controlsEnabled);
            }
            return kCancel;
        });
        ChooseSettings();
        EXPECT_EQ(script.Run(), 1u);
    }

    // A row whose text is no group's label shows the empty panel of view 1040.
    gLastSelectedPreference = 3;
    WindowScript script;
    script.Then([](TPreferencesWindow* window) {
        TPreferencesView* panel = Panel(window);
        EXPECT_NE(panel, nullptr);
        EXPECT_EQ(typeid(*panel), typeid(TPreferencesView));
        EXPECT_EQ(panel->CountSubViews(), 0);
        // The title is not the row's own text but what the window shows when the text names no
        // group.
        EXPECT_EQ(Title(window), "StartOfList");
        return kCancel;
    });
    ChooseSettings();
}

TEST_F(SettingsWindow, LockNeedsThePasswordAndRebuildsThePanelDisabledAfterKeepingItsChange)
{
    // 45 rows: the stand-in panel on row 1 and row 40, rows of no group between.
    std::vector<std::string> rows { "Advanced Prefs 1" };
    for (int row = 2; row <= 45; ++row)
        rows.push_back(row == 40 ? "Resizing" : "Row " + std::to_string(row));
    UseRows(rows);
    WriteView(1088, kStandInPanel);
    WriteView(1047, kStandInPanel);
    vorltest::RecordingAlertPresenter alerts;

    WindowScript script;
    // One password for each click on the lock below: the first locks row 1, the second is a letter
    // short and is refused, the third locks row 40 and the last unlocks it. Capitals make no
    // difference.
    script.typer.Type("LAMPWICK").Type("lampwic").Type("LampWick").Type("lampwick");
    script
        .Then([](TPreferencesWindow* window) {
            EXPECT_EQ(LockPicture(window), kUnlockedPictureID);
            TPreferencesView* before = Panel(window);
            // Rebuilding is proved by the counter, which must go up by exactly one.
            const int builtBefore = TStandInPanel::built;
            TypeInto(static_cast<TStandInPanel*>(before)->Field(), QStringLiteral("7"));

            ClickLock(window); // the right password, in capitals
            EXPECT_EQ(LockPicture(window), kLockedPictureID);
            EXPECT_TRUE(IsPreferenceRowLocked(1));
            EXPECT_TRUE(IsPreferenceGroupLocked(kPrefConstantAdvanced));
            // Fetched again because the lock freed the panel that before points to. Its destructor
            // wrote the typed 7 into the record, which is why the value survives.
            auto* after = static_cast<TStandInPanel*>(Panel(window));
            EXPECT_EQ(TStandInPanel::built, builtBefore + 1); // rebuilt
            EXPECT_EQ(getMyAdvancedPrefs()->xOffset, 7); // the change reached the record first
            EXPECT_TRUE(after->IsLocked());
            EXPECT_FALSE(Enabled(window, "xoff"));
            EXPECT_FALSE(Enabled(window, "fact"));
            EXPECT_FALSE(Enabled(window, "rvrt"));

            ClickLock(window); // a wrong password leaves the lock
            EXPECT_EQ(LockPicture(window), kLockedPictureID);
            EXPECT_TRUE(IsPreferenceRowLocked(1));
            EXPECT_FALSE(Enabled(window, "xoff"));

            ClickRow(window, 40); // beyond the record's 30 flags
            EXPECT_EQ(LockPicture(window), kUnlockedPictureID);
            EXPECT_TRUE(Enabled(window, "xoff"));
            ClickLock(window);
            EXPECT_TRUE(IsPreferenceRowLocked(40));
            EXPECT_EQ(LockPicture(window), kLockedPictureID);
            EXPECT_FALSE(Enabled(window, "xoff"));
            ClickLock(window);
            EXPECT_FALSE(IsPreferenceRowLocked(40));
            EXPECT_EQ(LockPicture(window), kUnlockedPictureID);
            EXPECT_TRUE(Enabled(window, "xoff"));
            // Leaves the window on the locked row, so that the second window opens there.
            ClickRow(window, 1);
            return kOK;
        })
        .Then([](TPreferencesWindow* window) {
            // A locked row shows its panel disabled every time.
            EXPECT_EQ(LockPicture(window), kLockedPictureID);
            EXPECT_FALSE(Enabled(window, "xoff"));
            return kCancel;
        });
    ChooseSettings();
    ChooseSettings();
    EXPECT_EQ(script.Run(), 2u);

    std::vector<std::string> messages;
    for (const auto& call : alerts.Alerts())
        messages.push_back(call.params[0]);
    // Four passwords were typed and one was wrong, so there is one alert. The leading space
    // belongs to the message.
    EXPECT_EQ(messages, std::vector<std::string> { " Invalid Password!" });
    // Only row 1's group is locked; the lock is kept by group, not by row.
    for (short constant = 0; constant < kPreferenceConstantCount; ++constant)
        EXPECT_EQ(IsPreferenceGroupLocked(constant), constant == kPrefConstantAdvanced) << constant;
}

// What the owner locked, and the password option, are still in force after
// the station restarts (the daily relaunch), also when the window was left
// with Cancel.
TEST_F(SettingsWindow, LocksAndThePasswordOptionOutliveARestart)
{
    UseRows({ "Advanced Prefs 1", "General Options" });
    WriteView(1088, kStandInPanel);
    {
        WindowScript script;
        // The first password answers the click on the lock, the second the change of the password
        // option.
        script.typer.Type("lampwick").Type("lampwick");
        script.Then([](TPreferencesWindow* window) {
            ClickLock(window);
            EXPECT_TRUE(IsPreferenceGroupLocked(kPrefConstantAdvanced));
            ClickRow(window, 2);
            auto* box = dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("enpw")));
            EXPECT_NE(box, nullptr);
            PressButton(window, "enpw");
            EXPECT_EQ(gPasswordStructRef().enablePassword, 1);
            return kCancel;
        });
        ChooseSettings();
        EXPECT_EQ(script.Run(), 1u);
    }
    EXPECT_TRUE(IsPreferenceGroupLocked(kPrefConstantAdvanced)); // Cancel keeps them

    vorltest::StopApplication(fApp);
    // Memory is emptied after the stop, so that the stop cannot save the emptied state, and before
    // the new start. With the defaults object dropped as well, whatever is found afterwards must
    // have come from the file.
    ClearPreferenceLocks();
    gPasswordStructRef() = tPasswordStruct {};
    UserDefaults::resetStandardUserDefaults();
    fApp = vorltest::StartApplication(5000);

    for (short constant = 0; constant < kPreferenceConstantCount; ++constant)
        EXPECT_EQ(IsPreferenceGroupLocked(constant), constant == kPrefConstantAdvanced) << constant;
    EXPECT_EQ(gPasswordStructRef().enablePassword, 1);
    WindowScript script;
    script.Then([](TPreferencesWindow* window) {
        // Clicked explicitly, so the check does not depend on the row that is selected after a
        // restart.
        ClickRow(window, 1);
        EXPECT_EQ(LockPicture(window), kLockedPictureID);
        EXPECT_FALSE(Enabled(window, "xoff"));
        return kCancel;
    });
    ChooseSettings();
    EXPECT_EQ(script.Run(), 1u);
}

// Factory Settings shows the factory values; only OK stores them, and
// Cancel leaves the group as it was stored (the shipped start-sitting panel).
TEST_F(SettingsWindow, FactorySettingsReachTheStoreOnlyWithOK)
{
    UseRows({ "Start Sitting" });
    const QString key = QString::fromLatin1(kStartSittingPrefKey);
    struct Case {
        IDType answer;
        bool stored;
    } const cases[] = { { kCancel, false }, { kOK, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? "OK" : "Cancel");
        // A name that the factory values do not contain, saved first so that the store holds the
        // owner's value. Each round sets it again, so the cases do not depend on their order.
        getMyStartSittingPrefs()->pcCardVolumeName = CStr31_AC("OWNERS CARD");
        ASSERT_TRUE(SavePreferences());
        const QByteArray before = ReadFromMyUserDefaults(key).toData();
        // Declared outside the lambda because the window and its field are gone when the check is
        // made.
        std::string shownAfterFactory;
        WindowScript script;
        script.Then([&](TPreferencesWindow* window) {
            PressButton(window, "fact");
            CStr255_AC shown;
            if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("vlnm"))))
                field->GetText(shown);
            shownAfterFactory = shown.ToUtf8();
            return c.answer;
        });
        ChooseSettings();
        EXPECT_EQ(script.Run(), 1u);
        // Shows that the button worked in both cases. Without this, the Cancel case would pass
        // even if the press had done nothing.
        EXPECT_NE(shownAfterFactory, "OWNERS CARD");
        const bool kept = CStr255_AC(getMyStartSittingPrefs()->pcCardVolumeName) == CStr255_AC("OWNERS CARD");
        // Cancel must bring the owner's name back into the record, and OK must leave the factory
        // value there.
        EXPECT_EQ(kept, !c.stored);
        EXPECT_EQ(ReadFromMyUserDefaults(key).toData() == before, !c.stored);
        // The defaults object could hold a value that was not written yet, so the file is read as
        // well.
        const QByteArray onDisk = PlistValue::ReadFile(UserDefaults::standardUserDefaults().path()).value(key).toData();
        EXPECT_EQ(onDisk == before, !c.stored);
    }
}

TEST_F(SettingsWindow, Command1344ShowsTheGroupAnotherPanelAsksFor)
{
    UseRows({ "Advanced Prefs 1", "Resizing" });
    WriteView(1088, kStandInPanel);
    WriteView(1047, kStandInPanel);
    // The item number is the row in list 4000, counted from 1; a group without a row gives 0.
    EXPECT_EQ(getItemNumberFromConstant(kPrefConstantResizing), 2);
    EXPECT_EQ(getItemNumberFromConstant(kPrefConstantColorSync), 0);

    WindowScript script;
    script.Then([](TPreferencesWindow* window) {
        const int builtBefore = TStandInPanel::built;
        // The command carries no row of its own and goes by this global, so it has to be set
        // first.
        gLastSelectedPreference = getItemNumberFromConstant(kPrefConstantResizing);
        window->DoMenuCommand(cShowPreferencePanel);
        EXPECT_EQ(TStandInPanel::built, builtBefore + 1);
        EXPECT_EQ(Title(window), "Resizing");
        EXPECT_EQ(List(window)->FirstSelectedCell(), (GridCell { 2, 1 }));
        // A panel's stored key comes back from the factory list only through
        // a row of the window's list.
        EXPECT_TRUE(Panel(window)->CopyFromDefaultPrefFile());
        return kCancel;
    });
    ChooseSettings();
    EXPECT_EQ(script.Run(), 1u);

    // This panel belongs to no window and so has no list to find its group in. It has no field
    // either, and its destructor leaves the record alone.
    TStandInPanel outside;
    EXPECT_FALSE(outside.CopyFromDefaultPrefFile());
}

// The shipped window on the advanced-2 row, as the offscreen screen shows it.
TEST_F(SettingsWindow, OnScreenTheWindowShowsTheRowsThePanelAndTheLock)
{
    // The shipped list is used here, so the row is looked up by its group instead of being written
    // as a number.
    const short row = getItemNumberFromConstant(kPrefConstantAdvanced2);
    ASSERT_GT(row, 0);
    gLastSelectedPreference = row;

    WindowScript script;
    script.Then([&](TPreferencesWindow* window) {
        // The window must be drawn before its picture is taken, or the pixel checks would look at
        // an older surface.
        window->UpdateWindow();
        const QImage image = window->GetSurfaceImage();
        EXPECT_FALSE(image.isNull());
        TPreferencesListView* list = List(window);

        // Every row of list 4000 is in the list; the rows the scroller shows
        // are drawn, and the selected one is among them.
        short rows = 0;
        // The list has no stored count: an empty string marks the end, and the rows before it are
        // counted.
        for (short index = 1;; ++index) {
            Str255 entry { 0 };
            GetIndString(entry, kPreferenceRowsStringList, index);
            if (entry[0] == 0)
                break;
            ++rows;
            EXPECT_EQ(list->GetText(GridCell { index, 1 }), CStr255_AC(entry));
        }
        EXPECT_EQ(list->CountItems(), rows);
        auto* scroller = dynamic_cast<TBarScroller*>(window->FindSubView(MakeOSType("scrl")));
        EXPECT_NE(scroller, nullptr);
        // The lambda returns a value, so ASSERT, which returns nothing, cannot be used here. The
        // check is therefore an EXPECT followed by a return that closes the window.
        if (!scroller)
            return kCancel;
        EXPECT_EQ(list->GetSuperView(), scroller);
        const CLongRect_AC shown = scroller->GetFrameInWindow();
        // Counts pixels darker than middle grey, which is how a drawn text is told from an empty
        // row. The right and bottom edges are outside the area.
        auto darkPixels = [](const QImage& picture, CLongRect_AC area) {
            int count = 0;
            for (long v = area.top; v < area.bottom; ++v)
                for (long h = area.left; h < area.right; ++h)
                    if (qGray(picture.pixel(int(h), int(v))) < 128)
                        ++count;
            return count;
        };
        // Cells are measured in the list's coordinates, while the picture and the scroller's frame
        // are in the window's. The conversion follows the scrolling, so the same lambda serves
        // after the bar has moved.
        auto rowInWindow = [&](short index) {
            CLongRect_AC cell = list->GetCellRect(GridCell { index, 1 });
            list->LocalToWindow(cell);
            return cell;
        };
        // A row cut off at an edge does not count as shown, which matches the whole-number
        // division below.
        auto isShown = [&](short index) {
            const CLongRect_AC cell = rowInWindow(index);
            return cell.top >= shown.top && cell.bottom <= shown.bottom;
        };
        EXPECT_TRUE(isShown(row));
        short drawn = 0;
        for (short index = 1; index <= rows; ++index)
            if (isShown(index)) {
                ++drawn;
                EXPECT_GT(darkPixels(image, rowInWindow(index)), 0) << "row " << index;
            }
        // A row is 18 high. A scroller of 404 has room for 22 whole rows, 396 in all, and the 8
        // left over show part of another.
        EXPECT_EQ(drawn, std::min<short>(rows, short(shown.Height() / 18)));
        // Saves a picture for a person to look at when the variable names a folder; no check
        // depends on it.
        if (const char* folder = std::getenv("VORL_SCREENSHOT_DIR"))
            window->GetSurface()->grab().save(QString(folder) + "/settings-window.png");

        // Moving the bar to its end, as the operator drags it, shows the last
        // row at the scroller's bottom edge, drawn.
        TScrollBar* bar = scroller->GetScrollBar();
        EXPECT_NE(bar, nullptr);
        if (!bar)
            return kCancel;
        // The bar's range is the height of the rows less the height in sight, and 0 if they all
        // fit. Fifty rows in a height of 404 would give 900 - 404 = 496.
        EXPECT_EQ(bar->GetMaximum(), std::max(0L, long(rows) * 18 - shown.Height()));
        EXPECT_EQ(bar->GetFrameInWindow().left, shown.right);
        auto* widget = qobject_cast<QScrollBar*>(bar->GetWidget());
        EXPECT_NE(widget, nullptr);
        if (!widget)
            return kCancel;
        // Setting the value of the Qt bar sends the same change signal as dragging it, and the
        // scroller has to follow.
        widget->setValue(widget->maximum());
        EXPECT_EQ(scroller->GetScrollTranslation().v, bar->GetMaximum());
        // Drawn again, because the first picture shows the list before it was scrolled.
        window->UpdateWindow();
        const QImage scrolled = window->GetSurfaceImage();
        // The surface with its native controls (the bar), to look at.
        if (const char* folder = std::getenv("VORL_SCREENSHOT_DIR"))
            window->GetSurface()->grab().save(QString(folder) + "/settings-window-scrolled.png");
        EXPECT_TRUE(isShown(rows));
        EXPECT_EQ(rowInWindow(rows).bottom, shown.bottom);
        EXPECT_GT(darkPixels(scrolled, rowInWindow(rows)), 0);

        // The panel at (1, 18) in 'view', the group's title in 'text'.
        TPreferencesView* panel = Panel(window);
        EXPECT_EQ(panel->GetSuperView(), window->FindSubView(MakeOSType("view")));
        EXPECT_EQ(panel->GetFrame().left, 1);
        EXPECT_EQ(panel->GetFrame().top, 18);
        EXPECT_EQ(Title(window), "Advanced Prefs 2");

        // The lock picture's pixels.
        QImage lock(QString::fromStdString(GetBundleResourcesPath() + "/pictures/1214.png"));
        EXPECT_FALSE(lock.isNull());
        const CLongRect_AC frame = window->FindSubView(MakeOSType("lock"))->GetFrameInWindow();
        int differing = 0;
        for (int v = 0; v < lock.height(); ++v)
            for (int h = 0; h < lock.width(); ++h) {
                const int expected = qGray(lock.pixel(h, v));
                const int shown = qGray(image.pixel(frame.left + h, frame.top + v));
                // Small differences in drawing are let through: against an expected grey of 100, a
                // shown 124 passes and 125 counts as differing.
                if (std::abs(shown - expected) > 24)
                    ++differing;
            }
        EXPECT_EQ(differing, 0);
        return kCancel;
    });
    ChooseSettings();
    EXPECT_EQ(script.Run(), 1u);
}

// Opened on the last row, the window scrolls it into view, the bar with it.
TEST_F(SettingsWindow, OpenedOnARowBelowTheVisibleOnesItScrollsToIt)
{
    short rows = 0;
    // Lists count from 1, so the string asked for is rows + 1. The counter goes up after a string
    // that is not empty, so at the end it is both the number of rows and the number of the last
    // one.
    for (Str255 entry { 0 };; ++rows) {
        GetIndString(entry, kPreferenceRowsStringList, short(rows + 1));
        if (entry[0] == 0)
            break;
    }
    // The scroller is 404 high, so at least 23 rows are needed: 22 take 396 and would fit.
    ASSERT_GT(rows * 18, 404) << "list 4000 fits the scroller: nothing to scroll";
    gLastSelectedPreference = rows;

    WindowScript script;
    script.Then([&](TPreferencesWindow* window) {
        auto* scroller = dynamic_cast<TBarScroller*>(window->FindSubView(MakeOSType("scrl")));
        EXPECT_NE(scroller, nullptr);
        if (!scroller)
            return kCancel;
        TPreferencesListView* list = List(window);
        EXPECT_TRUE(list->IsCellSelected(GridCell { rows, 1 }));
        CLongRect_AC last = list->GetCellRect(GridCell { rows, 1 });
        list->LocalToWindow(last);
        // The last row ends exactly at the scroller's lower edge, with no empty space below it.
        EXPECT_EQ(last.bottom, scroller->GetFrameInWindow().bottom);
        EXPECT_EQ(scroller->GetScrollBar()->GetValue(), scroller->GetScrollTranslation().v);
        // What does not fit is scrolled away at the top: with 23 rows that would be 414 - 404 =
        // 10.
        EXPECT_EQ(scroller->GetScrollTranslation().v, rows * 18 - 404);
        return kCancel;
    });
    ChooseSettings();
    EXPECT_EQ(script.Run(), 1u);
}

} // namespace

// With every group locked, no control of any group's panel can change
// anything without the password: each control is out of the operator's
// reach (dimmed), or its click asks for the password first. The panels are
// the shipped ones, each reached by its row of the list; a control in reach
// is clicked through its widget.
TEST_F(SettingsWindow, EveryControlOfALockedGroupIsDimmedOrAsksForThePassword)
{
    vorltest::RecordingAlertPresenter alerts;
    vorltest::FileDialogResponder files;
    vorltest::ColorPickerResponder colours(std::nullopt);
    // Set directly, without the window, so no password is used up and each group is locked before
    // its panel is built.
    for (short constant = 0; constant < kPreferenceConstantCount; ++constant)
        SetPreferenceGroupLocked(constant, true);

    vorltest::PasswordTyper typer; // no password typed: each window asking is cancelled
    // Collects the controls that could be used without a password. Names are gathered instead of
    // failing at once, so that one run reports all of them.
    std::vector<std::string> live;
    std::vector<std::string> opened;
    int groups = 0;
    // Walks the panel from the innermost views outwards. The lambda receives itself as self,
    // because its own name cannot be used inside its initializer while its type is still being
    // deduced.
    auto tryControls = [&](TPreferencesWindow* window, TView* view, const std::string& group, auto& self) -> void {
        for (TView* sub : view->GetSubViews()) {
            self(window, sub, group, self);
            auto* control = dynamic_cast<TControl*>(sub);
            // Left out are hidden views and kinds that hold no setting of their own. Views inside
            // a cluster or a tabbed view are still tried, because the call above went into them
            // first.
            if (!control || !sub->IsShownInWindow() || dynamic_cast<TStaticText*>(sub)
                || dynamic_cast<TCluster*>(sub) || dynamic_cast<TProgressIndicator*>(sub)
                || dynamic_cast<TTabbedView*>(sub))
                continue;
            if (!Panel(window))
                return; // a click rebuilt the panel: the rest of it is gone
            // The number of password windows before the click. If it has not grown afterwards, the
            // click went through without asking.
            const std::size_t asked = typer.Windows().size();
            std::string why;
            bool reachable = false;
            // A control with a Qt widget is judged by what the widget lets the operator do; one
            // that is merely drawn is judged by its own state.
            auto* native = dynamic_cast<TNativeControl*>(sub);
            if (native && native->GetWidget())
                reachable = vorltest::CanReachControl(sub, &why);
            else
                reachable = !control->IsDimmed() && sub->IsEnabledInWindow();
            // A control the operator can reach is clicked: it counts as
            // guarded when the click asks for the password.
            if (reachable)
                vorltest::ClickControl(sub, &why);
            if (reachable && typer.Windows().size() == asked) {
                const IDType id = sub->GetIdentifier();
                // Unpacks the identifier into its four characters, highest byte first, so that a
                // failure names the control as the view files do.
                const char code[5] = { char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0 };
                live.push_back(group + " '" + code + "' (" + typeid(*sub).name() + ")");
            }
        }
    };

    // Installed after the typer was built, so this responder is the one in force; it passes
    // password windows on to the typer itself.
    SetModalResponder([&](TWindow* posed) -> IDType {
        if (auto* window = dynamic_cast<TPreferencesWindow*>(posed)) {
            // Visits the rows of the shipped list up to the empty string that ends it. The click
            // builds each group's panel anew, in its locked state.
            for (short row = 1;; ++row) {
                Str255 entry { 0 };
                GetIndString(entry, kPreferenceRowsStringList, row);
                if (entry[0] == 0)
                    break;
                ClickRow(window, row);
                TPreferencesView* panel = Panel(window);
                if (!panel)
                    continue;
                ++groups;
                EXPECT_EQ(LockPicture(window), kLockedPictureID) << Title(window);
                tryControls(window, panel, Title(window), tryControls);
            }
            return kCancel;
        }
        if (dynamic_cast<TPasswordWindow*>(posed))
            return typer.Answer(posed);
        // Another kind of window means that a locked control opened something. Its title is noted
        // and it is cancelled, so the walk can go on.
        opened.push_back(posed->GetTitle().ToUtf8());
        return MakeOSType("canc");
    });
    ChooseSettings();
    // The responder refers to local variables of this test, so it is removed before they go.
    SetModalResponder(nullptr);
    // The two lists below would also be empty if no panel had been visited, so the count shows
    // that the walk took place.
    EXPECT_GT(groups, 40);
    EXPECT_EQ(live, std::vector<std::string> {}) << "controls of locked groups that change without the password";
    EXPECT_EQ(opened, std::vector<std::string> {}) << "windows opened from locked groups";
}
