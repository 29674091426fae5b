/*
 * Lets tests get past windows and alerts that would wait for an operator. Framework windows are
 * answered by a callback given to SetModalResponder, Qt message boxes by a timer that looks for
 * the active one and clicks a button in it. Both keep what they met for the test to check.
 */
#include "support/FrameworkResponders.h"

#include <algorithm>

#include "framework/Controls.h"
#include "framework/QtAlertPresenter.h"
#include "framework/Window.h"
#include "support/TestEnvironment.h"
#include "system/Bundle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace vorltest {

std::string UseTestResources()
{
    const std::string path = TestRoot() + "/Resources";
    // Built on the first call only; later calls just set the bundle path again. Links go one level
    // deep, so a folder inside views is linked whole.
    if (!fs::exists(path)) {
        fs::create_directories(path + "/views");
        const fs::path source = SourceResourcesPath();
        // Folders (views, pictures, icons …) are made here with their files
        // linked, so that a test may add files to them without writing into
        // the source tree.
        for (const auto& entry : fs::directory_iterator(source)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_directory()) {
                fs::create_directories(path + "/" + name);
                for (const auto& file : fs::directory_iterator(entry.path()))
                    fs::create_symlink(file.path(), path + "/" + name + "/" + file.path().filename().string());
            } else {
                fs::create_symlink(entry.path(), path + "/" + name);
            }
        }
        // create_symlink throws when the name is taken, so a test view can't share its file name
        // with a shipped one.
        for (const auto& view : fs::directory_iterator(std::string(VORL_SOURCE_DIR) + "/tests/fixtures/views"))
            fs::create_symlink(view.path(), path + "/views/" + view.path().filename().string());
    }
    SetBundleResourcesPath(path);
    return path;
}

ModalResponderScope::ModalResponderScope(IDType pressControl)
    : ModalResponderScope(std::vector<IDType> { pressControl })
{
}

ModalResponderScope::ModalResponderScope(std::vector<IDType> pressControls)
    : fPresses(std::move(pressControls))
{
    SetModalResponder([this](TWindow* window) -> IDType {
        // With two presses queued, the first, second and third windows get indexes 0, 1 and 1.
        const std::size_t index = std::min(fPosed.size(), fPresses.empty() ? 0 : fPresses.size() - 1);
        const IDType press = fPresses.empty() ? kNoIdentifier : fPresses[index];
        // Recorded before the click, so that a window posed by that click already takes the next
        // press.
        fPosed.push_back(window);
        TView* control = window->FindSubView(press);
        if (auto* native = dynamic_cast<TNativeControl*>(control)) {
            if (auto* button = qobject_cast<QAbstractButton*>(native->GetWidget()))
                button->click();
        }
        return press;
    });
}

ModalResponderScope::~ModalResponderScope() { SetModalResponder(nullptr); }

AlertResponder::AlertResponder()
{
    EnsureQtApplication();
    fTimer = new QTimer;
    QObject::connect(fTimer, &QTimer::timeout, [this] { Poll(); });
    // An alert runs its own event loop and the timer still fires in it, which lets Poll act while
    // the caller is blocked.
    fTimer->start(5);
}

AlertResponder::~AlertResponder() { delete fTimer; }

void AlertResponder::QueueAnswer(short item) { fAnswers.push_back(item); }

void AlertResponder::Poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->property(kAlertAnsweredProperty).toBool())
        return;
    Shown shown;
    shown.text = box->text();
    shown.informativeText = box->informativeText();
    QAbstractButton* press = box->defaultButton();
    // 0 stands for nothing queued. A queued 0 therefore matches no item and gets the first button,
    // not the default.
    short wanted = 0;
    if (!fAnswers.empty()) {
        wanted = fAnswers.front();
        fAnswers.pop_front();
        press = nullptr;
    }
    for (QAbstractButton* b : box->buttons()) {
        shown.buttons << b->text();
        if (wanted && b->property(kAlertItemProperty).toInt() == wanted)
            press = b;
    }
    if (!press && !box->buttons().isEmpty() && !wanted)
        press = box->buttons().first();
    // A wrong item fails the test, but some button is still pressed, or the alert would block the
    // run.
    if (!press) {
        ADD_FAILURE() << "the alert has no button with item " << wanted << ": " << shown.text.toStdString();
        press = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton()) : box->buttons().value(0);
        if (!press)
            return;
    }
    shown.pressed = static_cast<short>(press->property(kAlertItemProperty).toInt());
    fShown.push_back(shown);
    // Set before the click, since the click can run code that lets the timer fire again on the
    // same box.
    box->setProperty(kAlertAnsweredProperty, true);
    press->click();
}

} // namespace vorltest
