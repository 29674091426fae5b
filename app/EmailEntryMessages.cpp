/*
 * Turns the dictionaries sent by the kiosk and the browser shell into changes to the current input
 * handler, the open windows and the predefined texts. The dispatcher drops anything that is not a
 * dictionary and the closing messages of two list pages, then takes one of two paths by whether a
 * registration code key is present. Text and number entries pass through tolerant readers, which
 * turn a value of the wrong type into an empty text or zero. The preview and checkout windows are
 * reached through a replaceable object, and steps that need a closed window are skipped.
 */
#include "app/EmailEntryMessages.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/WindowBases.h"
#include "layout/DropViewPlacing.h"
#include "layout/PredefinedStrings.h"
#include "net/VorlNSNotificationCenter.h"
#include "orders/PointOfSale.h"
#include "orders/SessionPrint.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CStr255_AC.h"
#include "framework/Controls.h"
#include "framework/DialogBehavior.h"
#include "framework/Window.h"
#include "system/KeyedArchive.h"
#include "system/Log.h"
#include "system/UserDefaults.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr IDType kPackageListViewID = MakeOSType("text");
constexpr IDType kRegistrationViewID = MakeOSType("name");
constexpr IDType kConfirmationWindowID = MakeOSType("cfmt");
constexpr IDType kConfirmationCancelID = MakeOSType("canc");
constexpr IDType kConfirmationProceedID = MakeOSType("prcd");

// A static inside the function is built on first use, so no order of initialization between files
// matters. An empty pointer means that the application's own windows are used.
std::unique_ptr<EmailEntryWindows>& InstalledWindows()
{
    static std::unique_ptr<EmailEntryWindows> windows;
    return windows;
}

EmailEntryWindows& Windows()
{
    static EmailEntryWindows own;
    // Looked up on each call, so a replacement takes effect at once. Do not keep the returned
    // reference across SetEmailEntryWindows, which destroys the object installed before.
    EmailEntryWindows* installed = InstalledWindows().get();
    return installed ? *installed : own;
}

// ---- Reading the values -----------------------------------------------------------------------

// A value the kiosk sends as text. Anything but a string reads as empty.
QString Text(const PlistValue& value)
{
    return value.isString() ? value.toString() : QString();
}

// A string read as a boolean, as the kiosk's platform reads one: after
// blanks, a sign and leading zeros, 'Y', 'y', 'T', 't' or a digit 1 to 9 is
// true; anything else false.
bool BoolValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    // Skipping the zeros makes "007" true by its 7, while "0" and "000" run to the end and are
    // false.
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// The leading decimal number of a string (blanks first); 0 when there is
// none. An amount beyond what a float holds reads as 0: a discount of
// infinity would make every total meaningless.
float FloatValue(const QString& text)
{
    // Anchored at the start only, so trailing text is dropped: "12.50 off" gives 12.5, ".5" gives
    // 0.5, and "$5" does not match and gives 0.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    const float amount = match.captured(1).toFloat();
    return std::isfinite(amount) ? amount : 0;
}

// The leading integer of a string (blanks first); 0 when there is none,
// the nearest limit beyond the range.
long LongValue(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?)(\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    // The pattern has already ensured that there are digits, so the conversion can fail only by
    // overflow. The sign is captured apart to pick the limit: a minus followed by thirty nines
    // gives the smallest long.
    const long long value = match.captured(1).append(match.captured(2)).toLongLong(&ok);
    if (!ok)
        return match.captured(1) == QLatin1String("-") ? std::numeric_limits<long>::min()
                                                      : std::numeric_limits<long>::max();
    return long(value);
}

// A package number: a number, or a string read as a long integer.
long PackageValue(const PlistValue& value)
{
    if (value.isNumber())
        return long(value.toInteger());
    // A value that is neither a number nor a string reads as an empty text here and so becomes 0.
    return LongValue(Text(value));
}

QString Placeholder()
{
    const PlistValue stored = ReadFromMyUserDefaults(QString::fromLatin1(kEmailEntryPlaceholderKey));
    const QString text = stored.isString() ? stored.toString().trimmed() : QString();
    // The stored text is trimmed before this test, so one of blanks alone counts as unset and the
    // default applies.
    return text.isEmpty() ? QString::fromLatin1(kDefaultEmailEntryPlaceholder) : text;
}

// ---- What the messages change -------------------------------------------------------------------

void SetViewText(TView* view, const QString& text)
{
    const CStr255_AC macText = CStr255_AC::FromUtf8(text.toStdString());
    // A null view fails both casts as well, so a missing view ends in the log line just like one
    // of the wrong kind.
    if (auto* titled = dynamic_cast<TTitledControl*>(view))
        titled->SetText(macText, true);
    else if (auto* edit = dynamic_cast<TEditText*>(view))
        edit->SetText(macText, true);
    else
        NSLog("The package information window has no text view for the registration");
}

void ShowInPackageInfoWindow(IDType viewID, const QString& text)
{
    if (gPackageInfoWindow)
        SetViewText(gPackageInfoWindow->FindSubView(viewID), text);
}

// The customer's address for the input handler: the address, or nothing
// when the kiosk says there is none.
void SetInputHandlerEmail(const QString& email)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler) {
        NSLog("E-mail entry: no input handler takes the customer's address");
        return;
    }
    // A placeholder address is stored as an empty text rather than skipped, so that it replaces an
    // address the handler held before.
    handler->SetEmail(isValidEmailEntryAddress(email) ? CStr255_AC::FromUtf8(email.toStdString()) : CStr255_AC());
    // The customer's address is personal: the log says only that one came.
    const std::size_t length = handler->GetEmail().ToUtf8().size();
    if (length)
        NSLog("E-mail entry: the input handler has the customer's address (%zu characters)", length);
    else
        NSLog("E-mail entry: the input handler has no address for the customer");
}

void SetEmailEntryBuffer(const char* bytes, std::size_t length)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler) {
        NSLog("E-mail entry: no input handler takes the customer's data");
        return;
    }
    handler->SetEmailEntryBuffer(bytes, length);
}

void ClearEmailEntryBuffer()
{
    // The zeros cover the full buffer size, the same length StoreUserData hands over, so no tail
    // of an earlier archive is left out.
    const char zeros[kEmailEntryBufferSize] {};
    SetEmailEntryBuffer(zeros, sizeof zeros);
}

// The customer's data, archived, as the input handler's e-mail entry buffer.
// The buffer has a fixed size: an archive that does not fit is refused and
// the buffer left as it was, since a cut archive cannot be read back.
void StoreUserData(const PlistValue& userData)
{
    QString error;
    const ArchivedObject object = ArchivedObjectFromPlistValue(userData, false, &error);
    // A null object skips the archiving and yields an empty array, so the one test below catches a
    // failure of either step, with the reason in the shared error text.
    const QByteArray archive = object.isNull() ? QByteArray() : ArchivedDataWithRootObject(object, &error);
    if (archive.isEmpty()) {
        NSLog("E-mail entry: the customer's data cannot be archived (%s)", qUtf8Printable(error));
        return;
    }
    // An archive of exactly kEmailEntryBufferSize bytes still fits. The test has to come before
    // the copy, which trusts the archive's length and writes into a local array of that size.
    if (std::size_t(archive.size()) > kEmailEntryBufferSize) {
        NSLog("E-mail entry: the customer's data (%lld bytes archived) does not fit the %zu-byte buffer; ignored",
              static_cast<long long>(archive.size()), kEmailEntryBufferSize);
        return;
    }
    // Filled with zeros first, because the whole array is handed over and the bytes behind a
    // shorter archive must be defined.
    char buffer[kEmailEntryBufferSize] {};
    std::memcpy(buffer, archive.constData(), std::size_t(archive.size()));
    SetEmailEntryBuffer(buffer, sizeof buffer);
}

// Texts 1 to 20 from "edtxt01" ... "edtxt20"; true when one was set.
bool StoreEditableTexts(const PlistValue& info)
{
    bool any = false;
    // Looks for a key before the string handler is made, since its destructor stores all the texts
    // and should not run for a message that brings none. The number has two digits: 1 gives
    // "edtxt01", 12 gives "edtxt12".
    for (short n = 1; n <= kPredefinedStringCount && !any; ++n)
        any = info.contains(QString::asprintf("edtxt%02i", n));
    if (!any)
        return false;
    bool set = false;
    TPredefinedStringHandler strings; // stores all twenty when it goes
    for (short n = 1; n <= kPredefinedStringCount; ++n) {
        const PlistValue& value = info.value(QString::asprintf("edtxt%02i", n));
        // A null value leaves that text as it was, whereas an empty string is stored and counts as
        // set.
        if (value.isNull())
            continue;
        if (!value.isString()) {
            NSLog("E-mail entry: text %d is no text; ignored", n);
            continue;
        }
        // Mac OS Roman, at most 255 characters.
        strings.SetString(n, CStr255_AC::FromUtf8(value.toString().toStdString()));
        set = true;
    }
    return set;
}

// Prints `package` when the preview window is open, then empties the input
// handler's e-mail entry buffer.
void PrintRequestedPackage(long package)
{
    // The range is tested before the cast to short, which would otherwise turn 65537 into package
    // 1.
    if (package < std::numeric_limits<short>::min() || package > std::numeric_limits<short>::max())
        NSLog("E-mail entry: package %ld does not exist; nothing printed", package);
    else if (Windows().IsPreviewWindowOpen())
        Windows().PrintPackage(short(package));
    else
        NSLog("E-mail entry: package %ld not printed: the preview window is not open", package);
    // Comes after the printing, so the data is still there while the package is printed, and also
    // runs when nothing was printed, so that it does not linger for the next customer.
    ClearEmailEntryBuffer();
}

bool IgnoredPage(const PlistValue& info)
{
    const PlistValue& url = info.value("urlstring");
    const PlistValue& status = info.value("status");
    if (!url.isString() || !status.isString())
        return false;
    QString path = url.toString();
    // Without this a trailing slash would make the last part empty. "shop/POSList/" becomes
    // "shop/POSList", whose last part matches without regard to case. A text with no slash is
    // taken whole, since lastIndexOf gives -1 and the start becomes 0.
    while (path.endsWith(u'/'))
        path.chop(1);
    const QString page = path.mid(path.lastIndexOf(u'/') + 1);
    const bool listPage = page.compare(QLatin1String("poslist"), Qt::CaseInsensitive) == 0
        || page.compare(QLatin1String("photostationlist"), Qt::CaseInsensitive) == 0;
    const QString state = status.toString();
    const bool closing = state.compare(QLatin1String("cancelled_registered"), Qt::CaseInsensitive) == 0
        || state.compare(QLatin1String("closedwindow"), Qt::CaseInsensitive) == 0;
    // Both halves are needed: another status from a list page, or a closing status from another
    // page, is still handled.
    return listPage && closing;
}

// The order matters: the code and the credit are in place before the checkout total is computed,
// and the code before the sitting starts, because the hook is given it.
void HandleRegistration(const PlistValue& info)
{
    gMyRegCodeString = CStr255_AC();
    // The packages arrive separated by semicolons and are shown one to a line, so "A;B" becomes
    // two lines. Without the key the view keeps its text.
    if (info.contains("VORL-REG-PACKAGES") && gPackageInfoWindow)
        ShowInPackageInfoWindow(kPackageListViewID, Text(info.value("VORL-REG-PACKAGES")).replace(u';', u'\n'));

    const QString code = Text(info.value("VORL-REG-CODE"));
    gMyRegCodeString = CStr255_AC::FromUtf8(code.toStdString());
    QString summary = (code.isEmpty() ? QStringLiteral("<no code>") : code) + u'\n';

    // Clears the credit of the registration before, so that a customer without one does not
    // inherit it. A credit needs both a flag that reads as true and a total: "1" with "15.5" sets
    // 15.5 and adds "CREDIT:15.500000" to the summary.
    setBravoluxVariables(false, 0);
    if (info.contains("VORL-REG-BRAVOLUX") && BoolValue(Text(info.value("VORL-REG-BRAVOLUX")))
        && info.contains("VORL-REG-TOTAL")) {
        const float amount = FloatValue(Text(info.value("VORL-REG-TOTAL")));
        setBravoluxVariables(true, amount);
        summary += QString::asprintf("CREDIT:%f\n", double(amount));
    }
    // Done with or without a credit, since the reset above can change the total too.
    if (Windows().IsCheckoutWindowOpen())
        Windows().ComputeTotalPrice();

    static const std::pair<const char*, const char*> kFields[] = {
        { "VORL-REG-LASTNAME", "<no lastname>" }, { "VORL-REG-NAME", "<no name>" },
        { "VORL-REG-EMAIL", "<no email>" },       { "VORL-REG-CHILDNAME", "<no CHILDNAME>" },
        { "VORL-REG-ORDERTEXT", "<no order text>" },
    };
    // A missing key adds no line, while a key whose value is empty or not a string adds its
    // fallback. The lines keep the order of the table.
    for (const auto& [key, fallback] : kFields) {
        if (!info.contains(key))
            continue;
        const QString value = Text(info.value(key));
        summary += (value.isEmpty() ? QString::fromLatin1(fallback) : value) + u'\n';
    }
    ShowInPackageInfoWindow(kRegistrationViewID, summary);

    if (Windows().IsPreviewWindowOpen()) {
        const SiblingMessageHooks& hooks = siblingMessageHooks();
        if (hooks.newSchoolPhotographySitting)
            hooks.newSchoolPhotographySitting(gMyRegCodeString);
        else
            NSLog("E-mail entry: nothing starts the customer's sitting");
    }

    // The input handler is looked up at the time of this call, so the address goes to whichever
    // one is current after the sitting hook has run.
    if (info.contains("email"))
        SetInputHandlerEmail(Text(info.value("email")));
    else
        NSLog("E-mail entry: the registration carries no e-mail address");
}

// One message may carry several of these entries, and they are handled in a fixed order. The
// address, the customer's data and the texts are stored before a package is printed, and the
// checkout and confirmation steps move on last.
void HandleOtherMessage(const PlistValue& info)
{
    const bool hasEmail = info.contains("email");
    if (hasEmail)
        SetInputHandlerEmail(Text(info.value("email")));

    if (info.contains("userdata"))
        StoreUserData(info.value("userdata"));

    // The texts are stored first, even when the preview window is closed; the rest of the test
    // only decides whether the layout is refreshed. The string handler is gone when the call
    // returns, so the reset already finds the new texts stored.
    if (StoreEditableTexts(info) && Windows().IsPreviewWindowOpen()) {
        const short mode = Windows().GetPreviewMode();
        if (mode == 5 || mode == 6)
            Windows().ResetDropViewEditText();
    }

    // A print request comes in two shapes: this action with the number under "value", or the
    // number directly under the key "printPackage".
    if (Text(info.value("action")) == QLatin1String("printPackage"))
        PrintRequestedPackage(PackageValue(info.value("value")));

    if (info.contains("printPackage")) {
        const long package = PackageValue(info.value("printPackage"));
        if (package == 0)
            NSLog("E-mail entry: printPackage 0 is no valid package");
        PrintRequestedPackage(package);
    }

    // The presence of the key counts, not its content, so a message with an empty or placeholder
    // address still moves the checkout and the confirmation on.
    if (!hasEmail)
        return;
    const tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
    // Without preferences the jump is allowed, just as with a flag of 0.
    if ((!prefs || prefs->doNOTUseSesionPrinting == 0) && Windows().IsCheckoutWindowOpen())
        Windows().JumpToTillwo();
    if (TDialogBehavior* dialog = GetDialogBehavior(FindWindowWithIdentifier(kConfirmationWindowID))) {
        // "closedwindow" cancels the confirmation, and any other status, or none, proceeds. This
        // comparison respects case, unlike the one for the list pages.
        const bool closed = Text(info.value("status")) == QLatin1String("closedwindow");
        dialog->DismissByItem(closed ? kConfirmationCancelID : kConfirmationProceedID);
    }
}

void doEmailEntryAppNotifications(const PlistValue& userInfo)
{
    if (!userInfo.isDictionary())
        return;
    if (IgnoredPage(userInfo)) {
        NSLog("E-mail entry: the list page's closing message is ignored");
        return;
    }
    // The key alone decides, so an empty code still takes the registration path and is shown as
    // "<no code>".
    if (userInfo.contains("VORL-REG-CODE"))
        HandleRegistration(userInfo);
    else
        HandleOtherMessage(userInfo);
}

} // namespace

bool isValidEmailEntryAddress(const QString& email)
{
    // The placeholder is read from the user defaults on each call, so a changed setting applies
    // from the next message on. No address syntax is checked, and an empty text passes too.
    return email.compare(Placeholder(), Qt::CaseInsensitive) != 0
        && email.compare(QLatin1String("noEmailRequired"), Qt::CaseInsensitive) != 0;
}

// ---- The application's own windows ---------------------------------------------------------------

bool EmailEntryWindows::IsPreviewWindowOpen()
{
    return GetPreviewImageWindow() != nullptr;
}

short EmailEntryWindows::GetPreviewMode()
{
    const TPreviewImageWindow* preview = GetPreviewImageWindow();
    // 0 stands for no preview window, so the test for modes 5 and 6 fails without a separate
    // check.
    return preview ? preview->GetMode() : 0;
}

void EmailEntryWindows::PrintPackage(short package)
{
    if (TPreviewImageWindow* preview = GetPreviewImageWindow())
        preview->PrintPackage(package, true, false, false);
}

void EmailEntryWindows::ResetDropViewEditText()
{
    const TPreviewImageWindow* preview = GetPreviewImageWindow();
    // The page belongs to the preview's current mode. Both the window and the page may be missing,
    // and then nothing is reset.
    if (DropPageForLayout* page = preview ? preview->GetDropPage(preview->GetMode()) : nullptr)
        page->ResetEditText(CPoint_AC(0, 0));
}

bool EmailEntryWindows::IsCheckoutWindowOpen()
{
    return gSessionPrintWindow != nullptr;
}

void EmailEntryWindows::ComputeTotalPrice()
{
    // Tested here as well as by the caller, so a call with the checkout window closed does
    // nothing.
    if (gSessionPrintWindow)
        gSessionPrintWindow->ComputeTotalPrice();
}

void EmailEntryWindows::JumpToTillwo()
{
    if (gSessionPrintWindow)
        gSessionPrintWindow->JumpToTillwo();
}

void SetEmailEntryWindows(std::unique_ptr<EmailEntryWindows> windows)
{
    // Takes over the new object and destroys the one before it. With null, Windows() falls back to
    // its own.
    InstalledWindows() = std::move(windows);
}

void ConnectEmailEntryMessages()
{
    siblingMessageHooks().emailEntryMessage = doEmailEntryAppNotifications;
}
