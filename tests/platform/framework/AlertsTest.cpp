/*
 * Checks how alerts are read from alerts.json, how parameters replace ^0 to ^3 in their text, and
 * which item an alert answers. UseAlerts writes a table into a test folder and points the bundle
 * there, after which GetAlertResource, Alert and MacAppAlert look up its ids. ParamText keeps four
 * texts that outlast the call, so a test that checks them sets them before it shows an alert. The
 * current presenter is shared as well: when one is installed it supplies the answer, and when
 * there is none the alert goes to stderr and answers a cancel item.
 */
#include "framework/AlertResources.h"
#include "framework/Alerts.h"

#include "base/CStr255_AC.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"
#include "system/Bundle.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using vorltest::RecordingAlertPresenter;
using vorltest::StderrCapture;

namespace {

// The temporary stream is closed at the end of its statement, so the file is complete before the
// bundle is pointed at the folder. A table from an earlier call is overwritten.
void UseAlerts(const std::string& json)
{
    std::string folder = vorltest::TestRoot() + "/Resources";
    fs::create_directories(folder);
    std::ofstream(folder + "/alerts.json") << json;
    SetBundleResourcesPath(folder);
}

// 1088 and 1100 are valid; the others break one rule each. In order: an unknown kind, no buttons,
// a default that names no button, an item used twice, item 0, no text, an unknown key, a
// fractional item, an item too large for a short, and an id that is not a number.
const char* kAlerts = R"({
  "1088": { "kind": "caution", "text": "Set ^0?", "buttons": [ { "item": 1, "text": "Cancel" }, { "item": 5, "text": "Set" } ],
            "default": 5, "cancel": 1 },
  "1100": { "kind": "stop", "text": "Stop", "buttons": [ { "item": 2, "text": "OK" } ] },
  "2001": { "kind": "warning", "text": "x", "buttons": [ { "item": 1, "text": "OK" } ] },
  "2002": { "kind": "note", "text": "x", "buttons": [] },
  "2003": { "kind": "note", "text": "x", "buttons": [ { "item": 1, "text": "OK" } ], "default": 2 },
  "2004": { "kind": "note", "text": "x", "buttons": [ { "item": 1, "text": "A" }, { "item": 1, "text": "B" } ] },
  "2005": { "kind": "note", "text": "x", "buttons": [ { "item": 0, "text": "OK" } ] },
  "2006": { "kind": "note", "buttons": [ { "item": 1, "text": "OK" } ] },
  "2007": { "kind": "note", "text": "x", "buttons": [ { "item": 1, "text": "OK" } ], "title": "unknown key" },
  "2008": { "kind": "note", "text": "x", "buttons": [ { "item": 1.5, "text": "OK" } ] },
  "2009": { "kind": "note", "text": "x", "buttons": [ { "item": 1e300, "text": "OK" } ] },
  "abc": { "kind": "note", "text": "x", "buttons": [ { "item": 1, "text": "OK" } ] }
})";

} // namespace

TEST(AlertResources, ReadsValidAlertsAndRejectsBrokenOnes)
{
    UseAlerts(kAlerts);
    // Has to exist before the first lookup, or the messages about ignored entries could be written
    // before the capture begins.
    StderrCapture log;
    AlertResource a;
    ASSERT_TRUE(GetAlertResource(1088, a));
    EXPECT_EQ(a.id, 1088);
    EXPECT_EQ(a.kind, AlertKind::Caution);
    EXPECT_EQ(a.text, "Set ^0?");
    ASSERT_EQ(a.buttons.size(), 2u);
    EXPECT_EQ(a.buttons[0].item, 1);
    EXPECT_EQ(a.buttons[0].text, "Cancel");
    EXPECT_EQ(a.buttons[1].item, 5);
    EXPECT_EQ(a.buttons[1].text, "Set");
    EXPECT_EQ(a.defaultItem, 5);
    EXPECT_EQ(a.cancelItem, 1);

    ASSERT_TRUE(GetAlertResource(1100, a));
    EXPECT_EQ(a.kind, AlertKind::Stop);
    // 0 means that the alert names no such item. The same object held 5 and 1 from alert 1088, so
    // this also shows that old values are cleared.
    EXPECT_EQ(a.defaultItem, 0);
    EXPECT_EQ(a.cancelItem, 0);

    // 9999 is not in the table at all. It fails like the broken ones but has no message, so it is
    // absent from the list below.
    for (short bad : { 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 9999 })
        EXPECT_FALSE(GetAlertResource(bad, a)) << bad;
    std::string text = log.Text();
    // "abc" is never asked for, yet its message is expected: entries are checked when the table is
    // read, not when an id is looked up.
    for (const char* id : { "\"2001\"", "\"2002\"", "\"2003\"", "\"2004\"", "\"2005\"", "\"2006\"", "\"2007\"", "\"2008\"", "\"2009\"", "\"abc\"" })
        EXPECT_NE(text.find(std::string("alert ") + id + " ignored"), std::string::npos) << id << "\n" << text;
}

TEST(AlertResources, TheApplicationsMessageAlertShowsBothParameters)
{
    AlertResource a;
    // 1001 is not in kAlerts and the test installs no table, so the bundle must be pointing at the
    // application's own alerts here.
    ASSERT_TRUE(GetAlertResource(1001, a));
    EXPECT_EQ(a.kind, AlertKind::Note);
    EXPECT_EQ(ExpandAlertText(a.text, { "first", "second", "", "" }), "firstsecond");
    EXPECT_EQ(a.defaultItem, 1);
    EXPECT_EQ(a.cancelItem, 1);
}

TEST(AlertResources, ParametersAreSubstitutedOnce)
{
    const std::string params[4] = { "zero", "^1 one", "", "three" };
    struct Case {
        const char* text;
        const char* expected;
    };
    // An empty parameter simply vanishes. ^4 is outside the range and stays. In ^^0 the first
    // caret is kept as text and the ^0 after it is replaced; a caret at the very end is kept too.
    const Case cases[] = {
        { "^0", "zero" },
        { "a ^0 b ^3 c ^2.", "a zero b three c ." },
        { "^1", "^1 one" }, // inserted text is not scanned again
        { "^4 ^^0 ^", "^4 ^zero ^" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandAlertText(c.text, params), c.expected) << c.text;
}

TEST(Alerts, ParamTextStoresMacRomanAsUtf8)
{
    // In Mac Roman 8E is an accented e and C9 an ellipsis, which take two and three bytes in
    // UTF-8. A null parameter and an empty one both end up as an empty text.
    CStr255_AC p0 = CStr255_AC::FromBytes("Caf\x8E \xC9");
    CStr255_AC p2("two");
    ParamText(p0, nullptr, p2, CStr255_AC());
    const auto params = GetParamTexts();
    EXPECT_EQ(params[0], "Caf\xC3\xA9 \xE2\x80\xA6");
    EXPECT_EQ(params[1], "");
    EXPECT_EQ(params[2], "two");
    EXPECT_EQ(params[3], "");
}

TEST(Alerts, WithoutAPresenterTheAlertIsLoggedAndAnswersItsCancelItem)
{
    UseAlerts(kAlerts);
    ASSERT_EQ(GetAlertPresenter(), nullptr);
    ParamText(CStr255_AC("Disk full"), nullptr, nullptr, nullptr);
    StderrCapture log;
    // The default item is 5, which would go ahead with the change. Unattended, the alert answers
    // its cancel item 1 instead.
    EXPECT_EQ(MacAppAlert(1088, nullptr), 1);
    EXPECT_EQ(Alert(1100, nullptr), 1); // no cancel button
    EXPECT_EQ(MacAppAlert(4242, nullptr), 1); // no such alert
    EXPECT_EQ(MacAppAlert(4242, nullptr, 3), 3); // no such alert: the caller's cancel item
    EXPECT_EQ(MacAppAlert(1088, nullptr, 3), 1); // the alert's own cancel item comes first
    // The log line holds the parameters rather than the alert's text: "Disk full", not "Set Disk
    // full?". That works for an alert with no resource too.
    EXPECT_NE(log.Text().find("alert 1088 not shown: Disk full\n"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("alert 4242 not shown: Disk full\n"), std::string::npos) << log.Text();
}

TEST(Alerts, ThePresenterGetsTheParametersAndGivesTheAnswer)
{
    UseAlerts(kAlerts);
    ParamText(CStr255_AC("a"), CStr255_AC("b"), nullptr, nullptr);
    {
        // A presenter installs itself when built and puts back the previous one when destroyed.
        // The nesting checks this, and that the outer one sees nothing while the inner is current.
        RecordingAlertPresenter outer;
        {
            RecordingAlertPresenter presenter;
            EXPECT_EQ(GetAlertPresenter(), &presenter);
            // A queued answer serves one alert. With the queue empty the answer is the alert's
            // default item, or 1 if it has none.
            presenter.QueueAnswer(7);
            EXPECT_EQ(MacAppAlert(1088, nullptr), 7);  // queued
            EXPECT_EQ(MacAppAlert(1088, nullptr), 5);  // the default item
            EXPECT_EQ(Alert(1100, nullptr), 1);        // no default: 1
            auto alerts = presenter.Alerts();
            ASSERT_EQ(alerts.size(), 3u);
            EXPECT_EQ(alerts[0].alertID, 1088);
            EXPECT_EQ(alerts[0].params, (std::array<std::string, 4> { "a", "b", "", "" }));
            EXPECT_EQ(alerts[2].alertID, 1100);

            // The join ensures that the panel is recorded before the list is read. The record
            // carries the calling thread's id, which must differ from this one.
            std::thread([&] { presenter.ShowAlertPanel("message", "OK"); }).join();
            auto panels = presenter.Panels();
            ASSERT_EQ(panels.size(), 1u);
            EXPECT_EQ(panels[0].message, "message");
            EXPECT_EQ(panels[0].button, "OK");
            EXPECT_NE(panels[0].thread, std::this_thread::get_id());
        }
        EXPECT_EQ(GetAlertPresenter(), &outer);
        EXPECT_TRUE(outer.Alerts().empty());
    }
    EXPECT_EQ(GetAlertPresenter(), nullptr);
}

// The tests' presenter refuses an alert that is not in the resources: a test
// that shows one fails, and the alert answers the caller's cancel item.
TEST(Alerts, TheRecordingPresenterFailsTheTestOnAnAlertMissingFromTheResources)
{
    UseAlerts(kAlerts);
    RecordingAlertPresenter presenter;
    presenter.QueueAnswer(1);
    short answer = 0;
    // Catches the failure the presenter reports, so that this test passes because of it. The
    // nonfatal form of the macro allows its statement to assign to a local variable.
    EXPECT_NONFATAL_FAILURE(answer = MacAppAlert(4242, nullptr, 2), "alert 4242 is not in the resources");
    EXPECT_EQ(answer, 2);
    // The refused alert is still recorded, along with the cancel item the caller passed in.
    ASSERT_EQ(presenter.Alerts().size(), 1u);
    EXPECT_EQ(presenter.Alerts()[0].cancelItem, 2);
    EXPECT_EQ(MacAppAlert(1088, nullptr), 1); // the queued answer was not used up
}
