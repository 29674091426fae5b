#include "support/FrameworkResponders.h"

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
    if (!fs::exists(path)) {
        fs::create_directories(path + "/views");
        const fs::path source = SourceResourcesPath();
        for (const auto& entry : fs::directory_iterator(source)) {
            // Folders (views, icons, ...) are real, holding links to their
            // files, so that tests can add resources of their own.
            if (entry.is_directory()) {
                const std::string folder = path + "/" + entry.path().filename().string();
                fs::create_directories(folder);
                for (const auto& item : fs::directory_iterator(entry.path()))
                    fs::create_symlink(item.path(), folder + "/" + item.path().filename().string());
            } else {
                fs::create_symlink(entry.path(), path + "/" + entry.path().filename().string());
            }
        }
        for (const auto& view : fs::directory_iterator(std::string(VORL_SOURCE_DIR) + "/tests/fixtures/views"))
            fs::create_symlink(view.path(), path + "/views/" + view.path().filename().string());
    }
    SetBundleResourcesPath(path);
    return path;
}

ModalResponderScope::ModalResponderScope(IDType pressControl)
    : fPress(pressControl)
{
    SetModalResponder([this](TWindow* window) -> IDType {
        fPosed.push_back(window);
        TView* control = window->FindSubView(fPress);
        if (auto* native = dynamic_cast<TNativeControl*>(control)) {
            if (auto* button = qobject_cast<QAbstractButton*>(native->GetWidget()))
                button->click();
        }
        return fPress;
    });
}

ModalResponderScope::~ModalResponderScope() { SetModalResponder(nullptr); }

AlertResponder::AlertResponder()
{
    EnsureQtApplication();
    fTimer = new QTimer;
    QObject::connect(fTimer, &QTimer::timeout, [this] { Poll(); });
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
    QAbstractButton* press = box->defaultButton();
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
    if (!press) {
        ADD_FAILURE() << "the alert has no button with item " << wanted << ": " << shown.text.toStdString();
        press = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton()) : box->buttons().value(0);
        if (!press)
            return;
    }
    shown.pressed = static_cast<short>(press->property(kAlertItemProperty).toInt());
    fShown.push_back(shown);
    box->setProperty(kAlertAnsweredProperty, true);
    press->click();
}

} // namespace vorltest
