/*
 * Keeps one controller for the About window, reuses it while its window is still in the window
 * list and builds a new one otherwise. Loading makes the controller the window's next handler, so
 * button hits arrive in DoEvent, which starts a mail, opens the support page or hides the window.
 * A mail is put together from the form in the resources, the product's bundle strings and, except
 * for sales, a profile read from Linux system files. Those reads go through one settable root
 * folder, and an unreadable file yields a fallback text or a left-out line, not an error.
 */
#include "app/AboutBox.h"

#include "foundation/GotoURL.h"

#include "framework/Alerts.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <QFile>
#include <QImage>
#include <QUrl>

#include <algorithm>

#include <sys/utsname.h>

namespace {

// The support page of the maker.
constexpr const char* kSupportPageAddress = "https://www.vorl.example/support";

// Holds the prefix for the system paths. Those paths begin with "/", so the empty string, the
// initial value, means the real root.
std::string& infoRoot()
{
    static std::string root;
    return root;
}

QString readSmallFile(const std::string& path)
{
    QFile file(QString::fromStdString(infoRoot() + path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 65,536 bytes are taken; the rest of a longer file is ignored. A file that cannot be
    // opened gives an empty text, which callers treat like an empty file.
    return QString::fromUtf8(file.read(64 * 1024));
}

QString firstLine(const std::string& path)
{
    return readSmallFile(path).section('\n', 0, 0).trimmed();
}

// Falls back on the executable's name when the bundle has no display name.
QString productName()
{
    std::string name = GetBundleInfoString("CFBundleDisplayName");
    if (name.empty())
        name = GetBundleInfoString("CFBundleExecutable");
    return QString::fromStdString(name);
}

QString productVersion()
{
    return QString::fromStdString(GetBundleInfoString("CFBundleShortVersionString"));
}

// Logs first, so the message is recorded even when no alert presenter is set.
void alertPanel(const QString& message, const QString& detail)
{
    NSLog("%s %s", qUtf8Printable(message), qUtf8Printable(detail));
    if (AlertPresenter* presenter = GetAlertPresenter())
        presenter->ShowAlertPanel((message + "\n" + detail).toStdString(), "OK");
}

// Replaces the "%@" placeholders in order, as the format calls do.
QString formatWith(QString format, const QStringList& values)
{
    // The format is walked once and inserted values are not scanned again, so a "%@" inside a
    // value stays as it is. With the single value "A", "%@ and %@" becomes "A and ": a placeholder
    // without a value turns into nothing.
    QString out;
    int next = 0;
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
            out += next < values.size() ? values[next] : QString();
            ++next;
            // Steps over the "@"; the loop's own increment has only passed the "%".
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// Returns a reference to the pointer itself, so that controller() can store into it and the
// destructor can clear it.
NewAboutBoxController*& sharedController()
{
    static NewAboutBoxController* shared = nullptr;
    return shared;
}

// Does nothing when the window is null, the view is missing or the view is not a TStaticText. An
// id is four characters plus the closing zero, hence the array of 5.
void setStaticText(TWindow* window, const char (&id)[5], const QString& text)
{
    if (auto* view = dynamic_cast<TStaticText*>(window ? window->FindSubView(MakeOSType(id)) : nullptr))
        view->SetText(CStr255_AC::FromUtf8(text.toStdString()), true);
}

} // namespace

void SetSystemInformationRoot(const std::string& root)
{
    // "/" is stored as "" because the paths bring their own slash; otherwise they would start with
    // "//".
    infoRoot() = root == "/" ? std::string() : root;
}

QString GetMachineSerialNumber()
{
    // Linux usually lets only root read this file, so an ordinary user often gets the fallback
    // text.
    const QString serial = firstLine("/sys/class/dmi/id/product_serial");
    return serial.isEmpty() ? QStringLiteral("UndeterminedSerialNumber") : serial;
}

QString GetSystemProfileText()
{
    QStringList lines;
    lines << "Hardware Overview:";
    const QString model = firstLine("/sys/class/dmi/id/product_name");
    lines << "  Model Name: " + (model.isEmpty() ? QStringLiteral("Unknown") : model);
    const QString vendor = firstLine("/sys/class/dmi/id/sys_vendor");
    if (!vendor.isEmpty())
        lines << "  Manufacturer: " + vendor;
    lines << "  Serial Number (system): " + GetMachineSerialNumber();
    QString processor;
    int cores = 0;
    // Counts the "model name" lines and takes the processor's name from the first one that has a
    // name. Without such lines both the name and the count are left out of the profile.
    for (const QString& line : readSmallFile("/proc/cpuinfo").split('\n')) {
        if (line.startsWith("model name")) {
            ++cores;
            if (processor.isEmpty())
                processor = line.section(':', 1).trimmed();
        }
    }
    if (!processor.isEmpty())
        lines << "  Processor Name: " + processor;
    if (cores > 0)
        lines << "  Total Number of Cores: " + QString::number(cores);
    for (const QString& line : readSmallFile("/proc/meminfo").split('\n')) {
        if (line.startsWith("MemTotal:")) {
            const qlonglong kb = line.section(':', 1).trimmed().section(' ', 0, 0).toLongLong();
            // The file gives kB; adding half a GB before the integer division rounds to the
            // nearest GB. For 16273000 kB, (16273000 + 524288) / 1048576 gives 16, where plain
            // division would give 15.
            lines << "  Memory: " + QString::number((kb + 512 * 1024) / (1024 * 1024)) + " GB";
            break;
        }
    }
    lines << "System Software Overview:";
    QString system;
    for (const QString& line : readSmallFile("/etc/os-release").split('\n')) {
        // Everything after the first "=" is kept, so a further "=" in the name survives; the
        // quotes around the value are removed.
        if (line.startsWith("PRETTY_NAME="))
            system = line.section('=', 1).remove('"').trimmed();
    }
    lines << "  System Version: " + (system.isEmpty() ? QStringLiteral("Linux") : system);
    struct utsname u {};
    if (uname(&u) == 0)
        lines << "  Kernel Version: " + QString::fromUtf8(u.sysname) + " " + QString::fromUtf8(u.release);
    // The steps above add ten lines at most, so this limit takes effect only once more lines are
    // added to the profile.
    while (lines.size() > 19)
        lines.removeLast();
    return lines.join('\n');
}

// ---- The controller ------------------------------------------------------------------

void NewAboutBoxController::setupFactoryDefaults()
{
    const std::string path = GetBundleResourcesPath() + "/FactoryDefault.plist";
    NSLog("userDefaultsValuesPath = [%s]", path.c_str());
    // A result that is not a dictionary is logged and nothing is registered; the About box still
    // opens.
    const PlistValue values = PlistValue::ReadFile(path);
    if (!values.isDictionary()) {
        NSLog("userDefaultsValuesDict == NIL!!!!");
        return;
    }
    NSLog("About to register factory default dictionary:\n%s\n\n", values.ToXml().constData());
    UserDefaults::standardUserDefaults().registerDefaults(values);
}

NewAboutBoxController* NewAboutBoxController::controller()
{
    // A reference to the shared pointer, not a copy: the assignment at the end stores the new
    // controller for later calls.
    NewAboutBoxController*& shared = sharedController();
    if (shared) {
        // The stored window pointer may be stale, so it is only compared with the open windows and
        // not dereferenced.
        const std::vector<TWindow*> windows = GetWindowList();
        if (std::find(windows.begin(), windows.end(), shared->fWindow) != windows.end())
            return shared;
        // Must come before the delete: the destructor deletes a window that is still set, and this
        // one is already gone. The destructor also clears the shared pointer, so the code below
        // starts from null.
        shared->fWindow = nullptr; // closed (and freed) through its close box
        delete shared;
    }
    static bool initialized = false;
    // Runs once per program run, even if loading the window then fails. A later controller does
    // not register the defaults again.
    if (!initialized) {
        initialized = true;
        NSLog("NewAboutBoxController => initialize...");
        setupFactoryDefaults();
    }
    const std::string path = GetBundleResourcesPath() + "/views/" + std::to_string(kAboutBoxViewResource) + ".json";
    if (!QFile::exists(QString::fromStdString(path))) {
        alertPanel("Unable to Find The Required Nib File:", QString("%1.nib").arg(controllerNibFileName));
        return nullptr;
    }
    auto* made = new NewAboutBoxController;
    if (!made->loadWindow()) {
        // No window is set after a failed load, so the destructor has none to delete, and it
        // leaves the shared pointer alone because that does not point to this object.
        delete made;
        alertPanel("Problem With Loading the Nib File:", QString("%1.nib").arg(controllerNibFileName));
        return nullptr;
    }
    delete shared;
    shared = made;
    return shared;
}

NewAboutBoxController::~NewAboutBoxController()
{
    NSLog("NewAboutBoxController => dealloc...");
    if (fWindow) {
        TWindow* window = fWindow;
        // The member is cleared and the handler link cut before the window is deleted, so that the
        // window no longer refers to this controller while it is being destroyed.
        fWindow = nullptr;
        window->SetNextHandler(nullptr);
        delete window;
    }
    if (sharedController() == this)
        sharedController() = nullptr;
}

bool NewAboutBoxController::loadWindow()
{
    // Turns a CMacException_AC from the view loading into a false result, which controller()
    // reports to the operator.
    try {
        fWindow = NewTemplateWindow(kAboutBoxViewResource, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("NewAboutBoxController: %s", e.what());
        fWindow = nullptr;
    }
    if (!fWindow)
        return false;
    // Puts the controller into the window's handler chain, which is how the button events reach
    // DoEvent. awakeFromNib uses fWindow unchecked and so may run only after the null test above.
    fWindow->SetNextHandler(this);
    awakeFromNib();
    return true;
}

void NewAboutBoxController::awakeFromNib()
{
    setLogo();
    const QString title = QString("About %1 (%2)").arg(productName(), productVersion());
    fWindow->SetTitle(CStr255_AC::FromUtf8(title.toStdString()));
    NSLog("%s", qUtf8Printable(title));
    const QString info = QString("%1 - %2").arg(productName(), productVersion());
    setStaticText(fWindow, "prod", info);
    if (fWindow->FindSubView(MakeOSType("887 ")))
        setStaticText(fWindow, "887 ", info);
    else
        NSLog("??????? Unable to find [ibTabView viewWithTag:887]");
}

// Loads the picture to find out whether it can be read. A failure is reported, but the window
// still opens. The bundle string can name another picture than the default one.
void NewAboutBoxController::setLogo()
{
    std::string name = GetBundleInfoString("VorlAboutLogo");
    if (name.empty())
        name = "aboutLogo.jpg";
    const QImage logo(QString::fromStdString(GetBundleResourcesPath() + "/" + name));
    if (logo.isNull())
        alertPanel("Problem With Loading the Logo File:", "aboutForVorlShare.jpg");
}

void NewAboutBoxController::beginSheetModalForWindow(TWindow*, void*, void*, void*)
{
    if (!fWindow) {
        NSLog("Problem with NewAboutController beginSheetModalForWindow...");
        return;
    }
    // Clears a status text and hides an indicator left from an earlier use, before the window
    // appears.
    stopIndicatorWithMessage(QString());
    NSLog("Calling NewAboutController beginSheetModalForWindow...");
    fWindow->Open();
}

void NewAboutBoxController::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // While the Control key is down the event is dropped altogether; it does not reach the
    // inherited handler either.
    if (GetCurrentKeyModifiers() & controlKey) {
        NSLog("Found a Control KEY");
        return;
    }
    auto* view = dynamic_cast<TView*>(source);
    if (eventNumber == mButtonHit && view) {
        switch (view->GetIdentifier()) {
        case MakeOSType("supp"):
            handleEmailSupportButton();
            return;
        case MakeOSType("sale"):
            handleEmailSalesButton();
            return;
        case MakeOSType("updt"):
            handleCheckForAppUpdateButton();
            return;
        case MakeOSType("done"):
            NSLog("DismisseHit's sender is:\n%s\n\n", "done");
            // Hides the window without deleting it, so the same controller and window can serve
            // the next opening.
            fWindow->Show(false, true);
            return;
        default:
            break;
        }
    }
    // Reached by other events, by other buttons and by sources that are not views.
    TEventHandler::DoEvent(eventNumber, source, event);
}

// The status is cleared afterwards on each early return of sendEmailFor too, since that method
// reports its problems only in the log.
void NewAboutBoxController::handleEmailSupportButton()
{
    startIndicatorWithMessage("Preparing email...");
    sendEmailFor(kDictNameForSupport);
    stopIndicatorWithMessage(QString());
}

void NewAboutBoxController::handleEmailSalesButton()
{
    startIndicatorWithMessage("Preparing email...");
    sendEmailFor(kDictNameForSales);
    stopIndicatorWithMessage(QString());
}

// Compares no versions; it just opens the support page.
void NewAboutBoxController::handleCheckForAppUpdateButton()
{
    GotoNSURL(QString::fromLatin1(kSupportPageAddress));
}

void NewAboutBoxController::sendEmailFor(const QString& purpose)
{
    const QString serial = GetMachineSerialNumber();
    // The profile is built in memory: no program runs and no file is written.
    QString profile;
    // Every purpose but sales, compared without regard to case, gets the computer's profile.
    if (purpose.compare(kDictNameForSales, Qt::CaseInsensitive) != 0) {
        profile = GetSystemProfileText();
        if (profile.isEmpty())
            profile = "NO INFO FOUND????";
    }
    const QString productInfo = QString("\nProduct Name: %1\nVersion: %2").arg(productName(), productVersion());
    const std::string formPath = GetBundleResourcesPath() + "/registerEmailForm.plist";
    if (!QFile::exists(QString::fromStdString(formPath))) {
        NSLog("Unable to OPen the file: %s", "registerEmailForm.plist");
        return;
    }
    const PlistValue form = PlistValue::ReadFile(formPath);
    if (!form.isDictionary())
        return;
    // The form holds one dictionary per purpose, with the keys "To", "SubjectFormat", "BodyFormat"
    // and "Info".
    const PlistValue& dict = form.value(purpose);
    if (!dict.isDictionary()) {
        NSLog("Unable to find dictionary forRegistration??????");
        return;
    }
    const QString to = dict.value("To").toString();
    const QString subjectFormat = dict.value("SubjectFormat").toString();
    const QString bodyFormat = dict.value("BodyFormat").toString();
    const QString info = dict.value("Info").toString();
    NSLog("To = [%s]", qUtf8Printable(to));
    NSLog("SubjectFormat = [%s]", qUtf8Printable(subjectFormat));
    NSLog("BodyFormat = [%s]", qUtf8Printable(bodyFormat));
    NSLog("Info = [%s]", qUtf8Printable(info));
    // The serial number fills the subject's first placeholder. The body's first placeholder takes
    // the finished subject with the product lines, the second the info text. With "Help %@" and
    // serial "123", the body's first part starts with "Help 123", followed by the product name and
    // version.
    const QString subject = formatWith(subjectFormat, { serial });
    QString body = formatWith(bodyFormat, { subject + productInfo, info });
    if (!profile.isEmpty()) {
        NSLog("\nAppending More to the Body String...");
        // Added after the formatting, so the profile needs no placeholder in the form.
        body += "\n" + profile;
    }
    NSLog("to = %s", qUtf8Printable(to));
    NSLog("subject = %s", qUtf8Printable(subject));
    NSLog("body = %s", qUtf8Printable(body));
    // This unescaped text goes only to the log. Here and below, arg() gets all three values in one
    // call: chained calls could take part of a value, such as the "%3A" of an escaped colon, for
    // the third marker.
    const QString composed = QString("mailto:%1?subject=%2&body=%3").arg(to, subject, body);
    NSLog("======> composed command BEFORE = %s", qUtf8Printable(composed));
    // Each part is escaped on its own, so that a "&" or "=" of the texts
    // cannot end the subject or the body early.
    const QString escaped = QString("mailto:%1?subject=%2&body=%3")
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(to, "@")),
                                     QString::fromLatin1(QUrl::toPercentEncoding(subject)),
                                     QString::fromLatin1(QUrl::toPercentEncoding(body)));
    NSLog("======> composed command AFTER = %s", qUtf8Printable(escaped));
    GotoNSURL(escaped);
}

// The text is remembered even when the window has no "stat" view, so statusMessage() does not
// depend on the layout.
void NewAboutBoxController::setStatusMessage(const QString& message)
{
    ibStatusMessage = message;
    setStaticText(fWindow, "stat", message);
}

void NewAboutBoxController::startIndicatorWithMessage(const QString& message)
{
    // A window without the indicator still gets its status text.
    if (auto* indicator = dynamic_cast<TProgressIndicator*>(fWindow ? fWindow->FindSubView(MakeOSType("prog")) : nullptr))
        indicator->Show(true, true);
    setStatusMessage(message.isNull() ? QString("") : message);
}

void NewAboutBoxController::stopIndicatorWithMessage(const QString& message)
{
    if (auto* indicator = dynamic_cast<TProgressIndicator*>(fWindow ? fWindow->FindSubView(MakeOSType("prog")) : nullptr))
        indicator->Show(false, true);
    setStatusMessage(message.isNull() ? QString("") : message);
}

void showAboutBox()
{
    // On null the operator has already seen an alert from controller(), so nothing more is said
    // here.
    if (NewAboutBoxController* controller = NewAboutBoxController::controller())
        controller->beginSheetModalForWindow(nullptr, nullptr, nullptr, nullptr);
}
