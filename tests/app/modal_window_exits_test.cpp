// Every window of the application's view resources that is posed modally can
// be left as the operator leaves it: a click on its default button and on its
// cancel button, Return, Escape and the window manager's close (its close
// box) each end the pose. Each window is built from its view resource, posed
// through the framework's own loop, and the click or key reaches its widgets
// as the window system delivers it; a pose that is still running a moment
// later is a trap (the station could only be killed) and fails the test.

#include "app/ViewClassRegistration.h"

#include "support/CompanionPeer.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "base/MacException_AC.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Modal view resources that are never posed, each with its reason.
const std::map<int, const char*> kNotPosed = {
    { 9001, "a progress window: shown while its work runs, its Stop button read by that work" },
    { 9002, "a progress window" },
    { 9003, "a progress window" },
    { 9005, "a progress window" },
    { 9007, "a progress window" },
    { 9008, "a progress window" },
    { 9009, "a progress window" },
    { 9011, "a progress window" },
    { 9012, "a progress window" },
    { 9013, "a progress window" },
    { 9014, "a progress window" },
    { 9015, "a progress window" },
    { 9016, "a progress window" },
    { 9017, "a progress window" },
    { 9018, "a progress window" },
    { 9019, "a progress window" },
    { 8002, "the wait for the barcode application's report: it ends with that report (its companion's message), "
            "and 'Show Barcode Application' brings that application forward" },
};

// Windows whose Return and Escape serve the window itself, each with its
// reason; their buttons and close box still end them.
const std::map<int, const char*> kOwnKeys = {
    { 1286, "the student database: Return finds, adds or opens the record of the panel shown, Escape goes back "
            "to the list" },
};

struct ModalView {
    int id;
    std::string title;
    bool hasDefault { false };
    bool hasCancel { false };
};

std::string Text(const QJsonValue& value) { return value.toString().toStdString(); }

void CollectButtons(const QJsonObject& view, ModalView& found)
{
    const QString kind = view.value("class").toString();
    if (kind == "TButton" && view.value("visible").toBool(true) && view.value("enabled").toBool(true)) {
        const QString id = view.value("id").toString();
        if (view.value("default").toBool(false))
            found.hasDefault = true;
        if (id == "canc" || id == "cncl")
            found.hasCancel = true;
    }
    for (const QJsonValue& sub : view.value("subviews").toArray())
        CollectButtons(sub.toObject(), found);
}

// The application's view resources whose window is of the modal kind.
std::vector<ModalView> ModalViews()
{
    std::vector<ModalView> views;
    const fs::path folder = fs::path(vorltest::SourceResourcesPath()) / "views";
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream in(entry.path());
        std::stringstream bytes;
        bytes << in.rdbuf();
        const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(bytes.str())).object();
        if (root.value("kind").toString() != "modal")
            continue;
        ModalView view;
        view.id = std::stoi(entry.path().stem().string());
        if (kNotPosed.count(view.id))
            continue;
        view.title = Text(root.value("title"));
        CollectButtons(root, view);
        views.push_back(view);
    }
    std::sort(views.begin(), views.end(), [](const ModalView& a, const ModalView& b) { return a.id < b.id; });
    return views;
}

enum class Exit { defaultButton, cancelButton, returnKey, escapeKey, closeBox };

const char* NameOf(Exit exit)
{
    switch (exit) {
    case Exit::defaultButton:
        return "a click on the default button";
    case Exit::cancelButton:
        return "a click on the cancel button";
    case Exit::returnKey:
        return "Return";
    case Exit::escapeKey:
        return "Escape";
    case Exit::closeBox:
        return "the close box";
    }
    return "?";
}

TButton* DefaultButton(TView* view)
{
    for (TView* sub : view->GetSubViews()) {
        if (auto* button = dynamic_cast<TButton*>(sub); button && button->IsDefault() && button->IsShownInWindow())
            return button;
        if (TButton* inside = DefaultButton(sub))
            return inside;
    }
    return nullptr;
}

TButton* CancelButton(TWindow* window)
{
    for (IDType id : { MakeOSType("canc"), MakeOSType("cncl") })
        if (auto* button = dynamic_cast<TButton*>(window->FindSubView(id)); button && button->IsShownInWindow())
            return button;
    return nullptr;
}

// The operator's way out, made once the window is up. Answers what went
// wrong, or "".
std::string Leave(TWindow* window, Exit exit)
{
    std::string why;
    switch (exit) {
    case Exit::defaultButton:
        if (!vorltest::ClickControl(DefaultButton(window), &why))
            return "the default button cannot be clicked: " + why;
        return "";
    case Exit::cancelButton:
        if (!vorltest::ClickControl(CancelButton(window), &why))
            return "the cancel button cannot be clicked: " + why;
        return "";
    case Exit::returnKey:
        QTest::qWaitForWindowActive(window->GetSurface());
        vorltest::PressKey(window, Qt::Key_Return, "\r");
        return "";
    case Exit::escapeKey:
        QTest::qWaitForWindowActive(window->GetSurface());
        vorltest::PressKey(window, Qt::Key_Escape, "\x1b");
        return "";
    case Exit::closeBox: {
        // What the window manager sends for its close box (and Alt-F4).
        QCloseEvent close;
        QCoreApplication::sendEvent(window->GetSurface(), &close);
        return "";
    }
    }
    return "";
}

bool IsLive(const TWindow* window)
{
    const std::vector<TWindow*> windows = GetWindowList();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

class ModalWindowExits : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        // The application's key dispatch: keys reach the windows' handlers.
        sApplication = new TApplication;
        sApplication->Start();
    }
    static void TearDownTestSuite()
    {
        delete sApplication;
        sApplication = nullptr;
    }
    static inline TApplication* sApplication = nullptr;
    void SetUp() override { SetModalResponder(nullptr); }

    // Poses view `id` and leaves it by `exit`: "" when the pose ended.
    std::string PoseAndLeave(int id, Exit exit)
    {
        TWindow* window = nullptr;
        try {
            window = NewTemplateWindow(short(id), nullptr);
        } catch (const CMacException_AC& e) {
            return std::string("cannot be built: ") + e.what();
        }
        if (!window)
            return "cannot be built";
        std::string problem;
        bool left = false;
        // A moment after the operator's click or key: a pose still running is
        // a trap; it is ended here, with every window it posed in turn, so
        // that the test goes on. The moment counts from the click or key (a
        // key waits for the window to be active first, which takes its time
        // on a loaded machine).
        bool trapped = false;
        bool otherWindow = false;
        const std::size_t told = Told();
        QTimer watchdog;
        watchdog.setInterval(600);
        watchdog.setSingleShot(false);
        // Once the loop runs: the operator's click or key.
        QTimer::singleShot(0, qApp, [&] {
            const bool posing = IsLive(window) && window->IsPosing();
            if (posing && (exit == Exit::returnKey || exit == Exit::escapeKey))
                QTest::qWaitForWindowActive(window->GetSurface());
            // Started before the click or key: what it poses in turn is
            // ended by the watchdog as well.
            watchdog.start();
            if (posing)
                problem = Leave(window, exit);
            left = true;
        });
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            for (TWindow* other : GetWindowList())
                if (other != window && other->IsPosing()) {
                    otherWindow = true;
                    other->Dismiss(kNoIdentifier);
                }
            if (IsLive(window) && window->IsPosing()) {
                trapped = true;
                window->Dismiss(kNoIdentifier);
            }
        });
        window->PoseModally();
        watchdog.stop();
        if (IsLive(window))
            window->Close();
        vorltest::PumpUntil([] { return false; }, 20);
        if (!left)
            return "the pose ended before the operator did anything";
        if (!problem.empty())
            return problem;
        if (!trapped)
            return "";
        // The window's answer may refuse its default action with a message,
        // a file dialog or a window of its own (an empty name, "Open…"): the
        // operator was answered and still has the cancel way out.
        const bool answered = otherWindow || Told() > told;
        if (answered && (exit == Exit::defaultButton || exit == Exit::returnKey))
            return "";
        return std::string("still posed after ") + NameOf(exit);
    }

    std::size_t Told() const { return fAlerts->Alerts().size() + fAlerts->Panels().size() + fFiles->Records().size(); }

    std::unique_ptr<vorltest::RecordingAlertPresenter> fAlerts { std::make_unique<vorltest::RecordingAlertPresenter>() };
    std::unique_ptr<vorltest::FileDialogResponder> fFiles { std::make_unique<vorltest::FileDialogResponder>() };
};

} // namespace

TEST_F(ModalWindowExits, EveryPosedWindowEndsByItsButtonsReturnEscapeAndItsCloseBox)
{
    const std::vector<ModalView> views = ModalViews();
    ASSERT_GT(views.size(), 50u);
    for (const ModalView& view : views) {
        std::vector<Exit> exits;
        const bool ownKeys = kOwnKeys.count(view.id) != 0;
        if (view.hasDefault)
            exits.push_back(Exit::defaultButton);
        if (view.hasDefault && !ownKeys)
            exits.push_back(Exit::returnKey);
        if (view.hasCancel)
            exits.push_back(Exit::cancelButton);
        if (!ownKeys)
            exits.push_back(Exit::escapeKey);
        exits.push_back(Exit::closeBox);
        for (Exit exit : exits) {
            const std::string problem = PoseAndLeave(view.id, exit);
            EXPECT_EQ(problem, "") << "view " << view.id << " \"" << view.title << "\", " << NameOf(exit);
        }
    }
}
