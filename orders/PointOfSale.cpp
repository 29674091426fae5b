/*
 * Hands the checkout's lines to a separate till application as a text file and takes the till's
 * edited lines back. PrepareForSendJobsToSpooler leads to JumpToTillwo, which writes the order
 * file, signals the till and opens the authorization window; releasing that window makes the order
 * window send its jobs. ReadUpdatedPOSFile checks and parses the reply before
 * InterpretNewOrderFile builds new lines from it, so a refused reply leaves the order unchanged.
 * Both directions share the global table gSessionPrintRecords, of which the first fItemCount lines
 * are in use.
 */
#include "orders/PointOfSale.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "capture/TCameraHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/AppleScripts.h"
#include "foundation/CloseWindowCommand.h"
#include "foundation/CompanionApps.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Fields.h"
#include "foundation/FreeScreenArea.h"
#include "foundation/Messages.h"
#include "net/brennixXmlParser.h"
#include "sittings/ImageIdentity.h"
#include "prefs/PackageEntries.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacDates.h"
#include "files/DirectoryIDs.h"
#include "files/FileReplacement.h"
#include "files/Folders.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

// Goes out in the picture column of the discount record when hasBravoluxDiscount is set.
CStr255_AC gMyRegCodeString;

namespace {

constexpr OSType kTillSignature = MakeOSType("FB3a");
constexpr std::size_t kMaxOrderListBytes = 10240;
// Fields past the twentieth are dropped without refusing the record; InterpretNewOrderFile reads
// only the first six.
constexpr std::size_t kMaxReplyFields = 20;
constexpr long kMinReplyQuantity = -200;
constexpr long kMaxReplyQuantity = 200;
const char* const kReplyMissingMessage = "An error occured while trying to read: tillwoReplyOrderFile";
const char* const kOrderFileHeader = "versNum\torderNumber\torderDate\torderTime\t"
                                     "orderList ( upcName, displayName, photoName, qty, unitPrice, extPrice)\r";

IDType Id(const char (&s)[5]) { return MakeOSType(s); }

std::string POSFolderPath() { return StandardFolderPath(kPreferencesFolderType) + "/" + kPOSFolderName; }

// A text of a record: the characters that end a field, a record or a line
// become blanks, so that a name never splits the till's records.
std::string RecordText(std::string_view text)
{
    // Each separator is replaced by one blank, so the length stays the same: "Smith,Ann" becomes
    // "Smith Ann".
    std::string out(text);
    for (char& c : out)
        if (c == ',' || c == '~' || c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}

std::string Record(std::string_view plu, std::string_view name, std::string_view photo, long quantity,
                   std::string_view unit, std::string_view ext)
{
    // One record has six fields and ends in '~', for example "100,Print,a.jpg,2,5.00,10.00~". The
    // prices are not filtered, so callers must pass text without separators.
    return RecordText(plu) + "," + RecordText(name) + "," + RecordText(photo) + "," + std::to_string(quantity) + ","
        + std::string(unit) + "," + std::string(ext) + "~";
}

// The whole order file for the first `count` order lines, dated `now`.
std::string OrderFileBytes(short count, unsigned long now)
{
    std::string bytes = kOrderFileHeader;
    // Four TAB-ended fields stand before the records. ReadUpdatedPOSFile counts the same header
    // line and the same four TABs in the reply, so a field added here has to be weighed against
    // that count.
    bytes += "V1001\ttillwoOrderNo\t" + POSShortDateText(now) + "\t" + POSTimeText(now) + "\t";
    for (short i = 0; i < count && i < kSessionPrintRecordCount; ++i) {
        const tSessionPrintStruct& line = gSessionPrintRecords[i];
        const float price = GetPackagePrice(line.packageNumber);
        const CStr255_AC plu = GetMyPackageUPC(line.packageNumber);
        const CStr255_AC name = GetMyPackageName(line.packageNumber);
        const CStr255_AC unit = floatToString(price);
        const CStr255_AC ext = floatToString(price * float(line.quantity));
        bytes += Record(plu.Bytes(), name.Bytes(), LineImageName(line).Bytes(), line.quantity, unit.Bytes(),
                        ext.Bytes());
    }
    // The discount travels as one more record after the order lines, with quantity 1 and without
    // its sign: -5 and 5 send the same amount.
    if (hasBravoluxDiscount) {
        const CStr255_AC amount = floatToString(std::fabs(bravoluxDisount));
        bytes += Record("PREPAYTOTAL", "BRAVOLUX DISCOUNT", gMyRegCodeString.Bytes(), 1, amount.Bytes(), amount.Bytes());
    }
    bytes += "\r";
    return bytes;
}

bool OlderThan(const struct stat& a, const struct stat& b)
{
    // Whole seconds decide first, nanoseconds only within the same second. Equal times are not
    // older, so a reply stamped like the order file is still used.
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec)
        return a.st_mtim.tv_sec < b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec < b.st_mtim.tv_nsec;
}

std::string RefusalText(int record, const std::string& why)
{
    return "The order from the point-of-sale application was refused: record " + std::to_string(record) + " " + why
        + ". Nothing was changed.";
}

// The e-mail address the web service holds for the current customer, or
// "error", put on the pasteboard for the till's cashier.
void PutCustomerEmailOnPasteboard(const CStr63_AC& host)
{
    // The current student, possibly none: the service is asked all the same.
    QString customer = QStringLiteral("");
    if (TCameraHandler* camera = getCurrentCameraHandler())
        customer += QString::fromStdString(camera->GetCurrentStudent().ToUtf8());
    brennixXmlParser client;
    client.setfHostAddress(QString::fromStdString(host.ToUtf8()));
    const PlistValue answer = client.checkForMatchingEmail(customer);
    QString address = QStringLiteral("error");
    if (answer.isDictionary() && answer.contains(QStringLiteral("email")))
        address = answer.value(QStringLiteral("email")).value(QStringLiteral("value")).toString();
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(address);
    }
}

bool LaunchScriptExists()
{
    FSSpec script {};
    // FSMakeFSSpec answers noErr only for an item that exists; a valid name with no item behind it
    // gives fnfErr and counts as missing here.
    return FSMakeFSSpec(gScriptFolder.vRefNum, gScriptFolder.parID, CStr255_AC(kLaunchTillwoScriptName), &script) == noErr;
}

} // namespace

// ---- The folder and the texts ---------------------------------------------------------

FSSpec getPOSDirectory()
{
    FSSpec folder {};
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &dirID) != noErr)
        return folder;
    const std::string path = POSFolderPath();
    std::error_code ec;
    std::filesystem::create_directory(path, ec);
    // The folder is tested itself rather than the result of create_directory, which is also false
    // when the folder was there already. A plain file of that name fails the test. Failures return
    // a zeroed spec, and callers recognise them by parID 0.
    if (!std::filesystem::is_directory(path, ec)) {
        NSLog("The point-of-sale folder [%s] could not be made", path.c_str());
        return folder;
    }
    SInt16 folderVRefNum = 0;
    SInt32 folderID = 0;
    if (DirIDOfPath(path, &folderVRefNum, &folderID) != noErr)
        return folder;
    folder.vRefNum = folderVRefNum;
    folder.parID = folderID;
    return folder;
}

std::string POSFilePath(const char* name)
{
    // Asking for a path also makes the folder when it is missing. An empty string means that there
    // is no folder.
    if (getPOSDirectory().parID == 0)
        return std::string();
    return POSFolderPath() + "/" + name;
}

std::string POSShortDateText(unsigned long macSeconds)
{
    DateTimeRec date {};
    SecondsToDate(macSeconds, &date);
    char text[32];
    // Month and day carry no leading zero, the year has two digits: 7 March 2005 gives "3/7/05".
    std::snprintf(text, sizeof text, "%d/%d/%02d", int(date.month), int(date.day), int(date.year % 100));
    return text;
}

std::string POSTimeText(unsigned long macSeconds)
{
    const LongDateTime when = LongDateTime(macSeconds);
    Str255 text {};
    LongTimeString(&when, false, text);
    // The text is a Pascal string: byte 0 holds the length and the characters start at byte 1.
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// ---- The reply ---------------------------------------------------------------------------

bool ParsePOSReplyOrderList(std::string_view list, std::vector<TPOSReplyRecord>& records, std::string& refusal)
{
    records.clear();
    if (list.size() > kMaxOrderListBytes) {
        refusal = "The order from the point-of-sale application was refused: its order list is longer than "
                  "10240 bytes. Nothing was changed.";
        return false;
    }
    std::size_t start = 0;
    // Only text closed by '~' makes a record: "a,b~c" gives one record with the fields a and b,
    // and the c is ignored. Each refusal empties the records, so a caller never sees part of a
    // reply.
    for (std::size_t end = list.find('~'); end != std::string_view::npos; end = list.find('~', start)) {
        const int number = int(records.size()) + 1;
        if (number > kSessionPrintRecordCount) {
            refusal = RefusalText(number, "is more than the 30 lines an order holds");
            records.clear();
            return false;
        }
        const std::string_view body = list.substr(start, end - start);
        TPOSReplyRecord record;
        std::size_t from = 0;
        while (true) {
            // Empty fields are kept, so positions hold: "a,,b" gives three fields, and an empty
            // body gives one empty field.
            const std::size_t comma = body.find(',', from);
            const std::string_view field = body.substr(from, comma == std::string_view::npos ? body.npos : comma - from);
            if (field.size() > 255) {
                refusal = RefusalText(number, "has a field longer than 255 bytes");
                records.clear();
                return false;
            }
            if (record.size() < kMaxReplyFields)
                record.push_back(CStr255_AC::FromBytes(field));
            if (comma == std::string_view::npos)
                break;
            from = comma + 1;
        }
        if (record.size() >= 4) {
            const std::string text(record[3].Bytes());
            // strtol sets errno on overflow but does not clear it, so an older ERANGE would refuse
            // a good record. Text without a leading number counts as 0, and "3x" as 3. A record
            // with fewer than four fields skips this check.
            errno = 0;
            const long quantity = std::strtol(text.c_str(), nullptr, 10);
            if (errno == ERANGE || quantity < kMinReplyQuantity || quantity > kMaxReplyQuantity) {
                refusal = RefusalText(number, "has the quantity " + text + " (allowed: -200 to 200)");
                records.clear();
                return false;
            }
        }
        records.push_back(std::move(record));
        start = end + 1;
    }
    return true;
}

// ---- The checkout's hand-off ---------------------------------------------------------

bool TSessionPrintWindow::CreatePOSFile()
{
    // The till gets the pictures the lines were ordered with, or nothing.
    for (short i = 0; i < fItemCount && i < kSessionPrintRecordCount; ++i)
        if (LineImageHasLeft(gSessionPrintRecords[i])) {
            const std::string message = "The picture " + std::string(LineImageName(gSessionPrintRecords[i]).Bytes())
                + " of order line " + std::to_string(i + 1)
                + " is no longer in the sitting. Remove the line and check out again.";
            NSLog("CreatePOSFile: %s", message.c_str());
            DisplayNormalMessage(message.c_str());
            return false;
        }
    unsigned long now = 0;
    GetDateTime(&now);
    const std::string bytes = OrderFileBytes(fItemCount, now);
    bool written = false;
    const FSSpec folder = getPOSDirectory();
    FSSpec target {};
    // Without a folder the fnfErr only fills the log line. The test below checks parID as well,
    // because fnfErr is otherwise welcome: it means that the order file does not exist yet and can
    // be made.
    const OSErr lookup = folder.parID == 0
        ? OSErr(fnfErr)
        : FSMakeFSSpec(folder.vRefNum, folder.parID, CStr255_AC(kPOSOrderFileName), &target);
    if (folder.parID != 0 && (lookup == noErr || lookup == fnfErr)) {
        FileReplacement replacement(target, MakeOSType("TEXT"), MakeOSType("ZARe"));
        OSErr result = replacement.Status();
        if (result == noErr && !replacement.Write(bytes.data(), bytes.size()))
            result = replacement.Status();
        if (result == noErr)
            result = replacement.Commit(0666);
        if (result == noErr) {
            // Read and write for everyone, added to whatever mode it kept.
            struct stat st {};
            // The mask keeps the permission bits and drops the file type before the new bits are
            // added: 0640 becomes 0666, and 0755 becomes 0777.
            if (::stat(replacement.TargetPath().c_str(), &st) == 0)
                ::chmod(replacement.TargetPath().c_str(), (st.st_mode & 07777) | 0666);
            written = true;
        } else {
            NSLog("CreatePOSFile: the order file could not be written (error %d)", int(result));
        }
    } else {
        NSLog("CreatePOSFile: no point-of-sale folder (error %d)", int(lookup));
    }
    if (!written)
        DisplayNormalMessage(kPOSOrderFileNotWritten);
    return written;
}

void TSessionPrintWindow::JumpToTillwo()
{
    if (!LaunchScriptExists())
        SysBeep(2);
    // The file has to be complete before the till is told of the order by mySendStartOrderEvent.
    // It is also written before the till is looked for, so it stays on disk when the till does not
    // run.
    if (!CreatePOSFile())
        return;
    testCocoaScript1();
    if (isAppRunning(kTillSignature) <= 0) {
        // No till to take the order: the operator is told in words, once, and
        // no window waits for an answer that cannot come.
        NSLog("JumpToTillwo: the point-of-sale application does not run; the order was not handed on");
        DisplayNormalMessage(kTillNotRunningMessage);
        return;
    }
    mySendStartOrderEvent();
    if (TAuthorizationWindow* old = FindAuthorizationWindow())
        old->Close();
    auto* authorization = dynamic_cast<TAuthorizationWindow*>(NewTemplateWindow(kAuthorizationWindowViewID, nullptr));
    if (!authorization) {
        NSLog("The authorization window (view resource %d) could not be made", kAuthorizationWindowViewID);
        return;
    }
    // Kept as a plain pointer that does not keep the order window open; ReleaseOrder checks that
    // the window still exists before using it.
    authorization->SetOrderWindow(this);
    // The screen's free part: the floating windows stay above this one.
    authorization->SetFrame(FreeScreenArea(*authorization), false);
    authorization->Open();
}

void TSessionPrintWindow::PrepareForSendJobsToSpooler()
{
    if (const tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs()) {
        // Both values are copied out first, so the request to the service does not read through
        // the preference pointer. The look-up also runs when the empty grid below ends the
        // checkout.
        const SInt16 checkForEmail = prefs->enableNewCheckForEmailMethod;
        const CStr63_AC host = prefs->ipAddress;
        if (checkForEmail)
            PutCustomerEmailOnPasteboard(host);
    }
    TSessionPrintGridView* grid = GetGrid();
    if (!grid || grid->GetNumberOfRows() == 0) {
        SysBeep(2);
        return;
    }
    if (CheckForPriceLevel())
        return;
    JumpToTillwo();
}

// False means that the reply is missing, stale, unreadable or refused. True does not promise
// changed lines: an empty file, or one without an order list, also answers true and leaves the
// order as it was.
bool TSessionPrintWindow::ReadUpdatedPOSFile()
{
    const std::string replyPath = POSFilePath(kPOSReplyFileName);
    struct stat reply {};
    bool present = !replyPath.empty() && ::stat(replyPath.c_str(), &reply) == 0 && S_ISREG(reply.st_mode);
    struct stat order {};
    // The ages are compared only when the order file can be examined; without it the reply is
    // taken.
    if (present && ::stat(POSFilePath(kPOSOrderFileName).c_str(), &order) == 0 && OlderThan(reply, order)) {
        // Left from an earlier order: the till has not answered this one.
        NSLog("ReadUpdatedPOSFile: the reply file is older than the order file and is not used");
        present = false;
    }
    if (!present) {
        DisplayNormalMessage(kReplyMissingMessage);
        return false;
    }
    std::ifstream in(replyPath, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        SysBeep(2);
        return true;
    }
    // The header line, then the four TAB-ended fields of the order line.
    std::size_t at = bytes.find('\r');
    for (int field = 0; field < 4 && at != std::string::npos; ++field)
        at = bytes.find('\t', at + 1);
    if (at == std::string::npos) {
        NSLog("ReadUpdatedPOSFile: the reply holds no order list");
        return true;
    }
    // Steps past the fourth TAB to the first record. The list runs to the next carriage return, or
    // to the end of the file when there is none. It is a view into the bytes read above, which
    // must outlive the parsing.
    ++at;
    const std::size_t end = bytes.find('\r', at);
    const std::string_view list
        = std::string_view(bytes).substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::vector<TPOSReplyRecord> records;
    std::string refusal;
    if (!ParsePOSReplyOrderList(list, records, refusal)) {
        NSLog("ReadUpdatedPOSFile: %s", refusal.c_str());
        DisplayNormalMessage(refusal.c_str());
        return false;
    }
    return InterpretNewOrderFile(records);
}

bool TSessionPrintWindow::InterpretNewOrderFile(const std::vector<std::vector<CStr255_AC>>& records)
{
    // The new lines are built in a vector of their own while the old table is still read for
    // pictures and marks. The table is replaced only after the last record has passed, which is
    // why a refusal in the middle can say that nothing was changed.
    const short current = std::clamp<short>(fItemCount, 0, kSessionPrintRecordCount);
    std::vector<std::string> currentPhotos;
    for (short i = 0; i < current; ++i)
        currentPhotos.emplace_back(LineImageName(gSessionPrintRecords[i]).Bytes());
    // Each old line gives its marks away once. With two old lines of the same package and picture,
    // the first matching record takes the first and the next record the second.
    std::vector<bool> used(std::size_t(current), false);
    // A line the till gave a package but no picture takes the picture of
    // the first order line, known by its file.
    FSSpec firstFile {};
    if (current > 0)
        firstFile = NamesAnImage(gSessionPrintRecords[0].imageFile) ? gSessionPrintRecords[0].imageFile
                                                                     : ImageFileOf(gSessionPrintRecords[0].imageNumber);

    const short count = short(std::min<std::size_t>(records.size(), kSessionPrintRecordCount));
    std::vector<tSessionPrintStruct> lines(static_cast<std::size_t>(count));
    for (short i = 0; i < count; ++i) {
        const std::vector<CStr255_AC>& record = records[std::size_t(i)];
        // A record may be short: a field it does not have reads as empty, so "100,Print~" has no
        // picture and the quantity 0.
        auto field = [&record](std::size_t n) { return n < record.size() ? record[n] : CStr255_AC(); };
        const CStr255_AC plu = field(0);
        const CStr255_AC photo = field(2);
        tSessionPrintStruct& line = lines[std::size_t(i)];
        // A code without a package becomes 0. Such a line is kept, and the rules for a missing
        // picture below do not apply to it.
        line.packageNumber = std::max<short>(getPackageNumberFromUPC(plu), 0);
        long image = getImageNumberFromFileName(photo);
        if (image >= 1) {
            line.imageFile = ImageFileOf(image);
        } else if (line.packageNumber > 0) {
            // A picture that is not in the sitting (it left since the order
            // went to the till) is never replaced by another.
            std::string why;
            // A picture that is named but not found refuses the whole reply. Without a name the
            // first old line's file is used, and refused if it has left the sitting. When no file
            // is known, that line's image number serves, or -1 when there was no line.
            if (!photo.IsEmpty()) {
                why = "names the picture " + std::string(photo.Bytes()) + ", which is no longer in the sitting";
            } else if (NamesAnImage(firstFile)) {
                image = ImageNumberOf(firstFile);
                if (image >= 1)
                    line.imageFile = firstFile;
                else
                    why = "has no picture, and the first order line's picture "
                        + std::string(CStr255_AC(firstFile.name).Bytes()) + " is no longer in the sitting";
            } else {
                image = current > 0 ? gSessionPrintRecords[0].imageNumber : -1;
            }
            if (!why.empty()) {
                const std::string refusal = RefusalText(i + 1, why);
                NSLog("InterpretNewOrderFile: %s", refusal.c_str());
                DisplayNormalMessage(refusal.c_str());
                return false;
            }
        }
        line.imageNumber = SInt32(image);
        const CStr255_AC quantity = field(3);
        // ParsePOSReplyOrderList has limited a quantity that is present to -200 to 200, so it fits
        // the 16 bits; an empty one gives 0.
        line.quantity = SInt16(std::strtol(std::string(quantity.Bytes()).c_str(), nullptr, 10));
        line.upcName = plu;
        line.displayName = field(1);
        line.unitPriceText = field(4);
        line.extPriceText = field(5);
        // The marked images and template go with the line they were ordered
        // with, wherever the till put it.
        for (short j = 0; j < current; ++j) {
            // Package code and picture name must agree byte for byte. The quantity plays no part,
            // so a count changed at the till still finds its old line.
            if (used[std::size_t(j)] || gSessionPrintRecords[j].upcName.Bytes() != plu.Bytes()
                || currentPhotos[std::size_t(j)] != photo.Bytes())
                continue;
            std::copy(std::begin(gSessionPrintRecords[j].markedImages), std::end(gSessionPrintRecords[j].markedImages),
                      line.markedImages);
            line.markedFiles = gSessionPrintRecords[j].markedFiles;
            line.templateName = gSessionPrintRecords[j].templateName;
            // What of its package already printed stays printed.
            line.printedItems = gSessionPrintRecords[j].printedItems;
            used[std::size_t(j)] = true;
            break;
        }
    }

    // The confirmation shows the lines but does not decide on them: the result of PoseModally is
    // not used, and this window takes the same lines afterwards, even when the confirmation could
    // not be made.
    if (auto* confirmation = dynamic_cast<TSessionPrintWindow*>(NewTemplateWindow(kPOSConfirmationViewID, nullptr))) {
        confirmation->SetNewPrintRecords(lines.data(), count);
        confirmation->PoseModally();
        confirmation->Close();
    } else {
        NSLog("The point-of-sale confirmation (view resource %d) could not be made", kPOSConfirmationViewID);
    }
    SetNewPrintRecords(lines.data(), count);
    ComputeTotalPrice();
    return true;
}

// ---- The windows -----------------------------------------------------------------------

TAuthorizationWindow* FindAuthorizationWindow()
{
    return dynamic_cast<TAuthorizationWindow*>(FindWindowWithIdentifier(MakeOSType("auth")));
}

void TAuthorizationWindow::SetStatus(const char* text)
{
    if (auto* status = dynamic_cast<TStaticText*>(FindSubView(Id("stat")))) {
        status->SetText(CStr255_AC(text), true);
        UpdateWindow();
    }
}

TAuthorizationWindow::~TAuthorizationWindow()
{
    // fAlive points at a local variable of ReleaseOrder while that function is delivering, and
    // tells it that this object is gone.
    if (fAlive)
        *fAlive = false;
}

void TAuthorizationWindow::CloseLater()
{
    // The state changes first, so a second cancel or release finds the order ended. The close is
    // posted as a command because the callers are still running inside this window. Without an
    // application it closes at once, so callers must not touch the object after this call.
    fState = State::ended;
    if (gApplication)
        gApplication->PostCommand(new TCloseWindowCommand(this));
    else
        Close();
}

void TAuthorizationWindow::CancelOrder()
{
    if (fState == State::delivering) {
        // The sale is already going out; the window closes when it is done.
        NSLog("Authorization window: a cancel while the order is delivered is not taken");
        return;
    }
    if (fState == State::ended)
        return;
    CloseLater();
}

void TAuthorizationWindow::ReleaseOrder()
{
    if (fState != State::waiting) {
        // The operator's button and the till's release may both arrive: the
        // sale goes out once, whichever came first.
        NSLog("Authorization window: the order was already released or cancelled; nothing is delivered");
        return;
    }
    // The order window may have been closed while the till had the order.
    const std::vector<TWindow*> windows = GetWindowList();
    // The stored pointer may belong to a closed window, so its address is looked for among the
    // open windows before the cast reads the object. When nothing is found the state stays
    // waiting, and a later release is looked at again.
    const bool open = fOrderWindow && std::find(windows.begin(), windows.end(), fOrderWindow) != windows.end();
    auto* order = open ? dynamic_cast<TSessionPrintWindow*>(fOrderWindow) : nullptr;
    if (!order) {
        // Nothing to deliver: the window stays for the operator to cancel.
        NSLog("Authorization window: no checkout window to print the order from");
        return;
    }
    // Set before the jobs go out, so that a release or cancel arriving meanwhile is turned away.
    fState = State::delivering;
    // The confirmation of the till's lines is posed modally: commands that
    // arrive meanwhile may close this window.
    bool alive = true;
    fAlive = &alive;
    order->SendAllJobsToSpooler();
    // After the destructor has run, no member may be touched, not even to reset fAlive. When the
    // window survived, the pointer is cleared, or a later destructor would write to a local that
    // no longer exists.
    if (!alive)
        return;
    fAlive = nullptr;
    CloseLater();
}

void TAuthorizationWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    // An event from a source that is not a view gets the identifier 0 and so goes on to TWindow.
    const IDType id = view ? view->GetIdentifier() : 0;
    if (id == Id("mpos"))
        MyBringApplicationToFront(kTillSignature, MakeOSType("APPL"));
    else if (id == Id("canc"))
        CancelOrder();
    else if (id == Id("prnt"))
        ReleaseOrder();
    else
        TWindow::DoEvent(eventNumber, source, event);
}

void TPOSConfirmationWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    // Identifiers have four characters, so "ok" is padded with two blanks. Other events keep the
    // behaviour of the order window.
    if (view && view->GetIdentifier() == Id("ok  ")) {
        Dismiss(Id("ok  "));
        return;
    }
    TSessionPrintWindow::DoEvent(eventNumber, source, event);
}

void RegisterPointOfSaleClasses()
{
    RegisterViewClass<TAuthorizationWindow>("TAuthorizationWindow");
    RegisterViewClass<TPOSConfirmationWindow>("TPOSConfirmationWindow");
}
