/*
 * Turns a property-list order into print jobs. getDictionary reads the order, stores its texts and
 * then hands the package entries one by one to PrintItem, which finds the package by its code,
 * collects the images and sends one request. What the printing reads is shared state: the input
 * handler's image list, two preferences and the crop state. Two objects on the stack lend the list
 * and the preferences and put them back at every return, while PrintItem itself switches the crop
 * state on before a print and off after it. The query for packages with editable texts stands
 * apart from this path.
 */
#include "orders/MidwayOrders.h"

#include "foundation/CocoaContext.h"
#include "foundation/CurrentInputHandler.h"
#include "layout/PredefinedStrings.h"
#include "layout/SourceRectangle.h"
#include "prefs/InputPrefs.h"
#include "prefs/PackageEntries.h"
#include "prefs/PreviewPrefs.h"
#include "print/TGeneralPrintHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "files/Files.h"
#include "files/TFile.h"
#include "system/GeometryStrings.h"
#include "system/Log.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The till's paths arrive in buffers of 512 bytes: a longer one is not the
// till's and is not followed.
constexpr qsizetype kMaxPathBytes = 511;

bool isUsablePath(const QString& path)
{
    if (path.isEmpty())
        return false;
    // The limit counts UTF-8 bytes, not characters: 300 letters é take 600 bytes and are refused,
    // while 511 plain letters pass.
    if (path.toUtf8().size() > kMaxPathBytes) {
        NSLog("Midway order: a path of %lld bytes is refused", static_cast<long long>(path.toUtf8().size()));
        return false;
    }
    return true;
}

// Adds the image file at `path` to the input handler's list; false when it
// does not resolve to a file or the list does not take it.
bool addImage(TVORLFileHandler& handler, const QString& path)
{
    if (!isUsablePath(path))
        return false;
    if (!QFileInfo(path).isFile()) {
        NSLog("FAILED with CFURLGetFSRef?????????????? [%s]", path.toUtf8().constData());
        return false;
    }
    const FSSpec fileSpec = NSStringFilePathToFSSpec(path);
    auto* file = new TFile();
    // Until AddFileToList is called the new TFile belongs to this function, so a failed Specify
    // has to delete it here.
    if (const OSErr err = file->Specify(fileSpec); err != noErr) {
        NSLog("FSRefMakeFSSpec FAILED with error=[%i]", int(err));
        delete file;
        return false;
    }
    return handler.AddFileToList(file);
}

// The ticket beside an image: its name with the extension replaced by "ticket".
QString ticketPathOf(const QString& imagePath)
{
    // completeBaseName drops only the last extension: "/a/b.1.jpg" gives "/a/b.1.ticket".
    const QFileInfo info(imagePath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".ticket");
}

// While an entry prints, the order has a list of its own in the input
// handler's place; the sitting's list and current image come back after it.
class OwnImageList {
public:
    explicit OwnImageList(TVORLFileHandler& handler)
        : fHandler(handler)
        , fSittingIndex(handler.GetCurrentFile())
    {
        // The current file and its index are read before the exchange, because afterwards the
        // handler answers for the order's own list.
        handler.GetCurrentFile(&fSittingSpec);
        fSittingList = handler.ExchangeFileList(&fOwn);
    }
    ~OwnImageList()
    {
        // The order of these calls matters. The handler still holds the order's list here, so
        // ClearFileList empties that one; after the exchange it would empty the sitting's. The
        // exchange has to come before fOwn is destroyed, or the handler would keep a pointer to a
        // dead list. The current image follows once its own list is back.
        fHandler.ClearFileList();
        fHandler.ExchangeFileList(fSittingList);
        fHandler.SetCurrentFile(fSittingSpec);
        fHandler.SetCurrentFile(fSittingIndex);
    }
    OwnImageList(const OwnImageList&) = delete;
    OwnImageList& operator=(const OwnImageList&) = delete;

private:
    TVORLFileHandler& fHandler;
    TImageFileList fOwn;
    TImageFileList* fSittingList { nullptr };
    short fSittingIndex { 0 };
    FSSpec fSittingSpec {};
};

// The order prints as the one-up mode with overlays and without the
// customer order mode; the operator's settings come back afterwards, so that
// no later save stores the order's.
class OrderPreferences {
public:
    OrderPreferences()
    {
        if (tInputPrefs* input = getMyInputPrefs()) {
            fCustomerOrderMode = input->enableCustomerOrderMode;
            input->enableCustomerOrderMode = 0;
        }
        if (tPreviewPrefStruct* preview = getMyPreviewPrefs()) {
            fStartupMode = preview->startupMode;
            preview->startupMode = 4;
        }
    }
    ~OrderPreferences()
    {
        if (tInputPrefs* input = getMyInputPrefs())
            input->enableCustomerOrderMode = fCustomerOrderMode;
        if (tPreviewPrefStruct* preview = getMyPreviewPrefs())
            preview->startupMode = fStartupMode;
    }
    OrderPreferences(const OrderPreferences&) = delete;
    OrderPreferences& operator=(const OrderPreferences&) = delete;

private:
    SInt16 fCustomerOrderMode { 0 };
    SInt16 fStartupMode { 0 };
};

} // namespace

void getZoomShiftInfo(const QString& ticketPath)
{
    const PlistValue ticket = PlistValue::ReadFile(ticketPath.toStdString());
    if (!ticket.isDictionary()) {
        NSLog("The ticket [%s] cannot be read", ticketPath.toUtf8().constData());
        return;
    }
    const PlistValue& imageSize = ticket.value(QStringLiteral("imageSize"));
    if (imageSize.isString())
        NSLog("Ticket image size: %s", imageSize.toString().toUtf8().constData());
    const PlistValue& crops = ticket.value(QStringLiteral("crops"));
    if (!crops.isDictionary())
        return;
    // Held by value because the second look-up may replace it; 6x8 counts only when 5x7 is missing
    // or not a text.
    PlistValue crop = crops.value(QStringLiteral("5x7"));
    if (!crop.isString())
        crop = crops.value(QStringLiteral("6x8"));
    if (!crop.isString())
        return;
    const NSRect rect = NSRectFromString(crop.toString());
    NSLog("Ticket crop: %s", NSStringFromRect(rect).toUtf8().constData());
    setIsNewSourceRectangleMethod(true, rect);
}

void PrintItem(const PlistValue& package, const PlistValue& listOfImages, const QString& customerID)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || !package.isDictionary())
        return;
    const PlistValue& nameValue = package.value(QStringLiteral("name"));
    const PlistValue& pluValue = package.value(QStringLiteral("pkgPLU"));
    const PlistValue& quantityValue = package.value(QStringLiteral("pkgQty"));
    // The types are checked before the list is exchanged, so a skipped entry has touched nothing;
    // a quantity written as text, such as "2", is refused as well.
    if (!nameValue.isString() || !pluValue.isString() || !quantityValue.isNumber()) {
        NSLog("Midway order: an entry whose name, pkgPLU or pkgQty has the wrong type is skipped");
        return;
    }
    const QString name = nameValue.toString();
    const QString plu = pluValue.toString();
    const long quantity = long(quantityValue.toInteger());

    const short packageNumber = getPackageNumberFromUPC(NSStringToCStr255(plu));
    const bool valid = packageNumber >= 1 && packageNumber <= GetNumberOfPackages();

    // Lives to the end of the function: the request below prints from this list, and each return
    // after this line gives the sitting its own list back.
    OwnImageList ownList(*handler);
    // The picture the package's one-picture items print.
    long ownPicture = 1;
    if (valid) {
        tPrintPackage record {};
        GetPackage(packageNumber, &record);
        // A package with flashCardAll set takes the listed images that resolve to files; the
        // others take just the entry's own picture.
        if (record.flashCardAll != 0) {
            for (std::size_t i = 0; listOfImages.isArray() && i < listOfImages.count(); ++i) {
                if (listOfImages.at(i).isString())
                    addImage(*handler, listOfImages.at(i).toString());
            }
            // The listed images go onto the card; the entry's own picture,
            // when it is one of them, is the one printed alone.
            if (TImageFileList* listed = handler->GetFileList(); listed && isUsablePath(name) && QFileInfo(name).isFile())
                if (const long place = listed->IndexOfFile(NSStringFilePathToFSSpec(name)); place >= 1)
                    ownPicture = place;
        } else {
            addImage(*handler, name);
        }
    }
    TImageFileList* list = handler->GetFileList();
    if (!list || list->GetSize() < 1)
        return;

    if (valid && quantity >= 1) {
        // The crop state is set before the request is made. With no ticket file beside the
        // picture, the method is switched on with an empty rectangle instead of a crop.
        const QString ticket = ticketPathOf(name);
        if (isUsablePath(ticket) && QFileInfo(ticket).isFile())
            getZoomShiftInfo(ticket);
        else
            setIsNewSourceRectangleMethod(true, NSRect {});
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_PackageDirect, true, false);
        // The request takes a short: a quantity of 40000 is held at 32767, where a plain
        // conversion would wrap to -25536.
        request.SetPackageQuantity(short(std::min<long>(quantity, 0x7FFF)));
        request.SetQuantityAsked(true);
        request.SetCustomerID(NSStringToCStr255(customerID));
        request.SetPackageNumberToPrint(packageNumber);
        request.SetImageNumberToPrint(short(ownPicture));
        request.Print();
    } else {
        NSLog("Could not find the package [%s]", plu.toUtf8().constData());
    }
    // Switched off after each entry that gets this far, so that one picture's crop does not carry
    // over to the next entry or to the operator's own prints.
    setIsNewSourceRectangleMethod(false, NSRect {});
}

void setEditableTextsFromArray(const PlistValue& texts)
{
    if (!texts.isArray())
        return;
    TPredefinedStringHandler strings;
    // The position in the array decides the number, and a skipped entry does not close the gap:
    // "A", 5, "C" sets texts 1 and 3 and leaves text 2 as it was.
    for (std::size_t i = 0; i < texts.count(); ++i) {
        const PlistValue& text = texts.at(i);
        if (i >= std::size_t(kPredefinedStringCount)) {
            NSLog("Editable text %zu is not stored: there are %d predefined texts [%s]", i + 1,
                  int(kPredefinedStringCount), text.toString().toUtf8().constData());
            continue;
        }
        if (!text.isString()) {
            NSLog("Editable text %zu is not a text and is not stored", i + 1);
            continue;
        }
        strings.SetString(short(i + 1), NSStringToCStr255(text.toString()));
    }
}

PlistValue getDictionary(const char* path)
{
    if (!path || std::strlen(path) == 0 || std::strlen(path) > std::size_t(kMaxPathBytes)) {
        NSLog("Midway order: no usable path");
        return PlistValue();
    }
    // Alive until the function returns, so every PrintItem call below runs under the switched
    // preferences, and an order that cannot be read restores them too.
    OrderPreferences orderPreferences;
    PlistValue order = PlistValue::ReadFile(path);
    if (!order.isDictionary()) {
        NSLog("Midway order [%s] cannot be read", path);
        return PlistValue();
    }
    // Stored before the loop, so that the entries print with this order's texts.
    const PlistValue& texts = order.value(QStringLiteral("prefEditableTextArray"));
    if (texts.isArray())
        setEditableTextsFromArray(texts);
    const PlistValue& customer = order.value(QStringLiteral("customerID"));
    const QString customerID = customer.isString() ? customer.toString() : QString();
    const PlistValue& listOfImages = order.value(QStringLiteral("listOfImages"));
    const PlistValue& packages = order.value(QStringLiteral("listOfPackages"));
    for (std::size_t i = 0; packages.isArray() && i < packages.count(); ++i)
        PrintItem(packages.at(i), listOfImages, customerID);
    // The answer tells that the order was read, not that its entries printed: skipped entries do
    // not show in it.
    return order;
}

PlistValue createPLUListOfEditableTextPackages()
{
    PlistValue codes = PlistValue::Array();
    // A request being printed is asked as it is; otherwise one is made for
    // the question.
    std::unique_ptr<TGeneralPrintHandler> own;
    // The owner is declared outside the block so that a request made here lives through the loop;
    // one that is already printing is only borrowed and is not deleted.
    TGeneralPrintHandler* request = gCurrentPrintHandler;
    if (!request) {
        own = std::make_unique<TGeneralPrintHandler>();
        request = own.get();
    }
    const short count = GetNumberOfPackages();
    for (short number = 1; number <= count; ++number) {
        short indexes[50] {};
        if (request->ValidateForEditableTextForPackage(number, indexes) > 0)
            codes.append(PlistValue(CStr255ToNSString(GetMyPackageUPC(number))));
    }
    QStringList logged;
    for (std::size_t i = 0; i < codes.count(); ++i)
        logged << codes.at(i).toString();
    NSLog("Packages with editable texts: (%s)", logged.join(QStringLiteral(", ")).toUtf8().constData());
    return codes;
}
