#pragma once
// The About box: its window is view resource 1016 (in place of the Cocoa
// nib), run by the shared controller. It shows the logo, the product name and
// version, a status line with an indicator, and buttons that prepare a mail
// to the sales or support desk in the user's mail program (the support mail
// carries the first lines of the computer's profile, built in memory) and
// open the support web page. The addresses come only from
// "registerEmailForm.plist" of the resources.

#include "framework/EventHandler.h"

#include <QString>

class TWindow;

inline constexpr const char* controllerNibFileName = "NewAboutBoxController";
inline constexpr const char* kDictNameForSales = "ForSales";
inline constexpr const char* kDictNameForSupport = "ForSupport";
inline constexpr short kAboutBoxViewResource = 1016;

class NewAboutBoxController : public TEventHandler {
public:
    // The shared controller with its window loaded; null (after the
    // operator was told) when the window resource is missing or cannot be
    // loaded.
    static NewAboutBoxController* controller();
    // Registers "FactoryDefault" of the resources as the registration
    // defaults (once, before the first controller).
    static void setupFactoryDefaults();

    ~NewAboutBoxController() override;

    // Shows the window (there are no parent windows here: always on its own).
    void beginSheetModalForWindow(TWindow* parent, void* delegate, void* didEndSelector, void* contextInfo);
    TWindow* window() const { return fWindow; }

    void handleEmailSupportButton();
    void handleEmailSalesButton();
    void handleCheckForAppUpdateButton();
    // Composes the mail for "ForSales" or "ForSupport" and hands its
    // mailto: address to the mail program.
    void sendEmailFor(const QString& purpose);

    void setStatusMessage(const QString& message);
    void startIndicatorWithMessage(const QString& message);
    void stopIndicatorWithMessage(const QString& message);
    QString statusMessage() const { return ibStatusMessage; }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

private:
    NewAboutBoxController() = default;
    bool loadWindow();
    void awakeFromNib();
    void setLogo();

    TWindow* fWindow { nullptr };
    QString ibStatusMessage;
};

// Shows the About box (menu command 1 and the main window's About control).
void showAboutBox();

// The computer's serial number from DMI, "UndeterminedSerialNumber" when it
// cannot be read.
QString GetMachineSerialNumber();
// The first lines (at most 19) of the computer's profile: model, serial
// number, system version, processor and memory, from the platform's system
// information; no program is run and no file is written.
QString GetSystemProfileText();
// Where the system information is read (tests point it at a folder of their
// own: "<root>/sys/class/dmi/id/...", "<root>/proc/cpuinfo", ...); "" is "/".
void SetSystemInformationRoot(const std::string& root);
