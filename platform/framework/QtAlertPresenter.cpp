/*
 * Asks the operator a question in a Qt message box and turns the pressed button back into an item
 * number or a yes or no. Numbered alerts are looked up in the resources and built on the calling
 * thread; the two panel forms are handed to the interface thread, and the caller blocks until the
 * box is closed. All boxes are run by the same posing step and tag their buttons with item
 * numbers.
 */
#include "framework/QtAlertPresenter.h"

#include "framework/AlertResources.h"
#include "framework/EventPump.h"
#include "system/InterfaceThread.h"
#include "system/Log.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <string>

namespace {

QMessageBox::Icon IconFor(AlertKind kind)
{
    // Note, and any value outside the enum, falls through to the information icon.
    switch (kind) {
    case AlertKind::Caution:
        return QMessageBox::Warning;
    case AlertKind::Stop:
        return QMessageBox::Critical;
    case AlertKind::Note:
        break;
    }
    return QMessageBox::Information;
}

// The Mac shows "\r" as a line break in alert texts.
QString AlertText(const std::string& utf8)
{
    QString text = QString::fromStdString(utf8);
    text.replace(QChar('\r'), QChar('\n'));
    return text;
}

// An alert comes above every window, the floating ones too, as the Mac's
// alerts do.
void Pose(QMessageBox& box)
{
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The scope's callback refers to `box`, so it must end before the box does; it covers the
    // whole of exec().
    ModalDialogScope modal([&box] { box.reject(); });
    box.exec();
}

} // namespace

short QtAlertPresenter::ShowAlert(short alertID, const std::string (&params)[4], short cancelItem)
{
    AlertResource resource;
    if (!GetAlertResource(alertID, resource)) {
        // Never guess an answer that goes on: tell the operator and cancel.
        NSLog("alert %d is missing from the resources; answered with its cancel item %d; text: %s", alertID,
            cancelItem, params[0].c_str());
        ShowAlertPanel("Alert " + std::to_string(alertID)
                + " is missing from the application's resources: its question could not be asked and was taken as cancelled.",
            "OK");
        return cancelItem;
    }
    // Parameters are expanded before the line breaks are converted, so a "\r" inside a parameter
    // becomes a break as well.
    QMessageBox box(IconFor(resource.kind), QApplication::applicationName(),
        AlertText(ExpandAlertText(resource.text, params)));
    std::vector<std::pair<QAbstractButton*, short>> items;
    for (const AlertButton& b : resource.buttons) {
        // The action role gives Qt no hint about which button is default or escape, so both are
        // set explicitly from the resource's item numbers.
        QPushButton* button = box.addButton(QString::fromStdString(b.text), QMessageBox::ActionRole);
        button->setProperty(kAlertItemProperty, int(b.item));
        items.emplace_back(button, b.item);
        if (b.item == resource.defaultItem)
            box.setDefaultButton(button);
        if (b.item == resource.cancelItem)
            box.setEscapeButton(button);
    }
    Pose(box);
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, item] : items) {
        if (button == clicked)
            return item;
    }
    // Reached when no listed button was clicked, as after a plain reject(). Item 0 counts as
    // "none": with no cancel item and default item 2 the answer is 2, and with neither it is 1.
    return resource.cancelItem ? resource.cancelItem : (resource.defaultItem ? resource.defaultItem : 1);
}

void QtAlertPresenter::ShowAlertPanel(const std::string& message, const std::string& button)
{
    auto run = [message, button] {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), AlertText(message));
        QPushButton* ok = box.addButton(QString::fromStdString(button), QMessageBox::AcceptRole);
        ok->setProperty(kAlertItemProperty, 1);
        box.setDefaultButton(ok);
        Pose(box);
    };
    RunOnInterfaceThreadAndWait(run);
}

bool QtAlertPresenter::ShowAlertPanel(const std::string& message, const std::string& defaultButton,
                                      const std::string& otherButton)
{
    bool chosen = false;
    // Capturing by reference works only because the call below waits: the strings and `chosen`
    // outlive the box.
    auto run = [&message, &defaultButton, &otherButton, &chosen] {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), AlertText(message));
        QPushButton* first = box.addButton(QString::fromStdString(defaultButton), QMessageBox::AcceptRole);
        first->setProperty(kAlertItemProperty, 1);
        QPushButton* other = box.addButton(QString::fromStdString(otherButton), QMessageBox::RejectRole);
        other->setProperty(kAlertItemProperty, 2);
        box.setDefaultButton(first);
        box.setEscapeButton(other);
        Pose(box);
        chosen = box.clickedButton() == first;
    };
    RunOnInterfaceThreadAndWait(run);
    return chosen;
}
