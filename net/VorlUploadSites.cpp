// The upload dispatcher of the HTTP engine and the request builders of the
// upload sites (transit, KV5, Plaxt e-mail upload).

#include "net/VorlUrlHandler.h"

#include "foundation/Kwelta_SecureSettings.h"
#include "framework/Alerts.h"
#include "system/Log.h"
#include "system/NotificationCenter.h"
#include "system/UserDefaults.h"

#include <QCoreApplication>
#include <QMetaObject>

// These three are names of entries, not the values themselves. They are looked up through
// SecretText in the secure settings store, while the service addresses come from the ordinary user
// defaults through SettingText.
const QString VorlUrlHandler::kKV5AccessKeySetting = QStringLiteral("VorlKV5AccessKey");
const QString VorlUrlHandler::kUploadTestUserSetting = QStringLiteral("VorlUploadTestUser");
const QString VorlUrlHandler::kUploadTestPasswordSetting = QStringLiteral("VorlUploadTestPassword");

namespace {

// Keys of the upload description, the dictionary that arrives with the notification. The ed
// entries and uploadInfo come from the sender; prefCustomFuseAction and prefCustomerIdKey are
// looked up inside edKelvoraInfo, not at the top level.
const QString kEdFileName = QStringLiteral("edFileName");
const QString kEdUser = QStringLiteral("edUser");
const QString kEdPasswd = QStringLiteral("edPasswd");
const QString kEdEventName = QStringLiteral("edEventName");
const QString kEdClientName = QStringLiteral("edClientName");
const QString kEdKelvoraInfo = QStringLiteral("edKelvoraInfo");
const QString kUploadInfo = QStringLiteral("uploadInfo");
const QString kFuseActionKey = QStringLiteral("prefCustomFuseAction");
const QString kCustomerIdKey = QStringLiteral("prefCustomerIdKey");
// From here on the keys are mostly added on this side: the builders set keys and baseUrl, the
// dispatcher or a builder sets the do switches, and httpError marks a reply that reports a
// failure.
const QString kKeys = QStringLiteral("keys");
const QString kBaseUrl = QStringLiteral("baseUrl");
const QString kDoNotUploadImage = QStringLiteral("doNotUploadImage");
const QString kDoPostFormMethod = QStringLiteral("doPostFormMethod");
const QString kDoXmlMethod = QStringLiteral("doXmlMethod");
const QString kHttpError = QStringLiteral("httpError");

// Fixed values of the test request of the maker's second service (no secrets).
const char* const kTestEventName = "VorlUploadTest";
const char* const kTestClientName = "VorlUploadTestClient";

// A text entry, null when absent, empty or of another kind.
QString TextOf(const PlistValue& dictionary, const QString& key)
{
    const PlistValue& value = dictionary.value(key);
    return value.isString() && !value.toString().isEmpty() ? value.toString() : QString();
}

// Surrounding white space is cut off, and a setting of nothing but white space counts as not set.
QString SettingText(const QString& key)
{
    const PlistValue value = UserDefaults::standardUserDefaults().objectForKey(key);
    return value.isString() && !value.toString().trimmed().isEmpty() ? value.toString().trimmed() : QString();
}

// Unlike SettingText, this does not trim: a space at the end of a password may belong to it.
QString SecretText(const QString& key)
{
    const PlistValue value = Kwelta_SecureSettings::objectForKey(key, nullptr);
    return value.isString() && !value.toString().isEmpty() ? value.toString() : QString();
}

// The service address with `path` appended; null (logged) when not set.
QString SiteAddress(const QString& base, const char* path, const char* site)
{
    if (base.isEmpty()) {
        NSLog("VorlUrlHandler: the address of %s is not set; nothing sent", site);
        return QString();
    }
    QString address = base;
    // Stripping every slash at the end keeps the join to a single one: a base ending in "//" and
    // the path "/index.php" meet with just one slash between them.
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address + QLatin1String(path);
}

// The request starts as the upload description and gets the site's form fields and address on top.
// The sender's other entries, edUser and edPasswd included, therefore travel on in the request,
// which must not be logged as a whole.
PlistValue Request(const PlistValue& uploadInfo, const PlistValue& keys, const QString& baseUrl)
{
    PlistValue request = uploadInfo.isDictionary() ? uploadInfo : PlistValue::Dictionary();
    request.insert(kKeys, keys);
    request.insert(kBaseUrl, PlistValue(baseUrl));
    return request;
}

// The reply is the description itself with httpError added, so an observer of the notification
// still finds the entries that tell which upload it concerns.
PlistValue DispatchError(const PlistValue& info, const char* message)
{
    PlistValue userInfo = PlistValue::Dictionary();
    userInfo.insert(NSLocalizedDescriptionKey, PlistValue(QString::fromUtf8(message)));
    PlistValue reply = info.isDictionary() ? info : PlistValue::Dictionary();
    reply.insert(kHttpError, NSErrorToPlist(NSError::errorWithDomain(kVorlErrorDomain, kVorlErrorCode, userInfo)));
    return reply;
}

// The keys of a request made with the test account of the settings store:
// its action, user name and password; a null value (nothing to send) when
// the account or the site's address is not set. `address` receives the
// site's address.
PlistValue TestAccountKeys(const char* action, const QString& base, const char* site, QString& address)
{
    // The account is checked before the address, so `address` is left untouched when the account
    // is missing and becomes null when only the site's address is. Callers need to test just the
    // returned value.
    const QString user = SecretText(VorlUrlHandler::kUploadTestUserSetting);
    const QString password = SecretText(VorlUrlHandler::kUploadTestPasswordSetting);
    if (user.isNull() || password.isNull()) {
        NSLog("VorlUrlHandler: no test account in the settings store; nothing sent");
        return PlistValue();
    }
    address = SiteAddress(base, "/index.php", site);
    if (address.isNull())
        return PlistValue();
    PlistValue keys = PlistValue::Dictionary();
    keys.insert(QStringLiteral("fuseaction"), PlistValue(action));
    keys.insert(QStringLiteral("username"), PlistValue(user));
    keys.insert(QStringLiteral("password"), PlistValue(password));
    return keys;
}

} // namespace

// This getter and the two below return null for an unset address. SiteAddress turns that into a
// log line and a null address, and the builder then gives up before anything is sent.
QString VorlUrlHandler::getPrefUploadServiceURL()
{
    return SettingText(QStringLiteral("VorlUploadServiceURL"));
}

QString VorlUrlHandler::getPrefKV5ServiceURL()
{
    return SettingText(QStringLiteral("VorlKV5ServiceURL"));
}

QString VorlUrlHandler::getPrefUploadTestServiceURL()
{
    return SettingText(QStringLiteral("VorlUploadTestServiceURL"));
}

// --- Dispatch -------------------------------------------------------------------

void VorlUrlHandler::handleNotification_UploadStart(const QString&, const PlistValue& uploadInfo)
{
    // The upload is queued on the application's thread even if the notification was posted there,
    // so the poster gets control back before the upload starts.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // No event loop to queue on: the interface thread runs it at once.
        if (IsGuiThread())
            doRunHttpUploaderInThread(uploadInfo);
        else
            NSLog("VorlUrlHandler: no application to run the upload on; nothing sent");
        return;
    }
    // The queued call can outlive this handler. It therefore carries a weak token beside the raw
    // `this` and does nothing once the token has expired. The token is tested but not held during
    // the call, so the handler has to be destroyed on the application's thread. The description is
    // captured by value because the notification's own reference may be gone by then.
    const std::weak_ptr<int> alive = fAlive;
    QMetaObject::invokeMethod(app, [this, alive, info = uploadInfo] {
        if (alive.lock())
            doRunHttpUploaderInThread(info);
    }, Qt::QueuedConnection);
}

// Starts no thread of its own: it runs on whichever thread calls it. It sorts out null and
// non-dictionary descriptions, and the result of the dispatch is not passed on.
void VorlUrlHandler::doRunHttpUploaderInThread(const PlistValue& info)
{
    if (info.isNull()) {
        NSLog("Passed NO Info");
        return;
    }
    if (!info.isDictionary()) {
        NSLog("Unknown Class Type Found");
        return;
    }
    // doRunHttpUploaderWithInfo takes a changeable reference and may empty it, so it gets a local
    // variable instead of the caller's constant.
    PlistValue uploadInfo = info;
    doRunHttpUploaderWithInfo(uploadInfo);
}

void VorlUrlHandler::doRunHttpUploaderInThreadForReal(const PlistValue& info)
{
    // The description holds passwords: it is not copied to any file.
    doRunHttpUploaderInThread(info);
}

// Picks the site for one description. A dictionary under edKelvoraInfo is looked at first and wins
// even if uploadInfo is present too; otherwise the code "f" inside uploadInfo decides. True can
// only come from doRunCustomAppsWithInfoNew, at the end of either path; false means that the
// upload was not started.
bool VorlUrlHandler::doRunHttpUploaderWithInfo(PlistValue& uploadInfo)
{
    // Defaults are filled into this working value, and the builders read from it. A description
    // that is no dictionary becomes an empty one.
    PlistValue d = uploadInfo.isDictionary() ? uploadInfo : PlistValue::Dictionary();
    if (d.value(kEdKelvoraInfo).isDictionary()) {
        PlistValue k = d.value(kEdKelvoraInfo);
        // Defaults go in only where the sender gave nothing: the action comes from
        // getMxqFuseAction, the customer id from edClientName. Without either source the customer
        // id stays absent, and the builder refuses the upload.
        if (!k.contains(kFuseActionKey))
            k.insert(kFuseActionKey, PlistValue(getMxqFuseAction()));
        if (!k.contains(kCustomerIdKey) && d.contains(kEdClientName))
            k.insert(kCustomerIdKey, d.value(kEdClientName));
        // The completed dictionary has to go back into d before a builder runs, since both
        // builders of this branch read the action or the customer id from there.
        d.insert(kEdKelvoraInfo, k);

        // Tested after the default is filled in, so the default action can select the KV5 site as
        // well. The comparison ignores case; every other action, or one that is not text, goes to
        // the e-mail upload at the end of the branch.
        const PlistValue& fuseAction = k.value(kFuseActionKey);
        if (fuseAction.isString() && fuseAction.toString().compare(QLatin1String("upload.kv5"), Qt::CaseInsensitive) == 0) {
            PlistValue request = addKeysForKV5Site(d);
            if (request.isNull()) {
                // A refused request never reaches the engine, so the done notification is posted
                // here, with the error inside, for observers waiting on this upload.
                NSNotificationCenter::defaultCenter().postNotification(kUploadDoneNotification, engineIdentifier(),
                    DispatchError(d, "Image Contains edKelvoraInfo, addKeysForKV5Site failed..."));
                return false;
            }
            // Set after the builder so that it overrides an entry of the same name in the sender's
            // description, which Request carries over.
            request.insert(kDoNotUploadImage, PlistValue::Boolean(false));
            request.insert(kDoPostFormMethod, PlistValue::Boolean(true));
            VorlUrlRequest upload;
            upload.description = request;
            upload.postsUploadDone = true;
            return doRunCustomAppsWithInfoNew(upload);
        }
        return doRunCustomAppsWithInfo(d);
    }

    if (uploadInfo.isDictionary() && uploadInfo.contains(kUploadInfo)) {
        const PlistValue& site = uploadInfo.value(kUploadInfo).value(QStringLiteral("f"));
        if (site.isNull()) {
            NSNotificationCenter::defaultCenter().postNotification(kUploadDoneNotification, engineIdentifier(),
                DispatchError(uploadInfo, "Image Contains Upload.Deriviz Info, but NO fuseAction defined..."));
            // The caller's dictionary is emptied only after the reply has been built from it.
            // `site` may refer into that dictionary, so nothing may read it after this line.
            uploadInfo = PlistValue::Dictionary();
            return false;
        }
        // A code that is not text becomes an empty one, matches no site and ends in the log line
        // for unknown codes.
        const QString code = site.isString() ? site.toString() : QString();
        PlistValue request;
        // Only this code is compared without regard to case: "PELMO" selects the transit site,
        // whereas "KV5" in capitals does not match the test below.
        if (code.compare(QLatin1String("pelmo"), Qt::CaseInsensitive) == 0)
            request = addKeysForTransitSite(d);
        else if (code == QLatin1String("kv5"))
            request = addKeysForNormalKV5Site(d);
        else if (code == QLatin1String("mxq"))
            request = addKeysForNormalMXQ4Site(d);
        else
            NSLog("VorlUrlHandler: UNKNOWN fuseAction [%s]", qUtf8Printable(code));
        // Null stands both for an unknown code and for a builder that lacked a required field;
        // either way there is nothing to hand to the engine.
        if (request.isNull())
            return false;
        request.insert(kDoNotUploadImage, PlistValue::Boolean(false));
        request.insert(kDoPostFormMethod, PlistValue::Boolean(true));
        VorlUrlRequest upload;
        upload.description = request;
        upload.postsUploadDone = true;
        return doRunCustomAppsWithInfoNew(upload);
    }

    addKeysForNormalMXQ4Site(d);
    return false;
}

// Sets neither switch itself, unlike the other paths: the builder has already put doNotUploadImage
// into the request.
bool VorlUrlHandler::doRunCustomAppsWithInfo(const PlistValue& uploadInfo)
{
    const PlistValue request = addKeysForPlaxtEmailUpload(uploadInfo);
    if (request.isNull())
        return false;
    VorlUrlRequest upload;
    upload.description = request;
    upload.postsUploadDone = true;
    return doRunCustomAppsWithInfoNew(upload);
}

// --- Builders ---------------------------------------------------------------------

PlistValue VorlUrlHandler::addKeysForPlaxtEmailUpload(const PlistValue& uploadInfo)
{
    const PlistValue& info = uploadInfo.value(kEdKelvoraInfo);
    PlistValue emails = info.value(QStringLiteral("emails"));
    const PlistValue& email = info.value(QStringLiteral("email"));
    const PlistValue& customerId = info.value(kCustomerIdKey);
    // One of the two address entries is enough, but the customer id is needed in any case. If both
    // are present, emails is used and email is ignored, unlike in addKeysForKV5Site, which joins
    // them.
    if ((emails.isNull() && email.isNull()) || customerId.isNull()) {
        NSLog("Emails and CustomerID REQUIRED...");
        return PlistValue();
    }
    if (emails.isNull())
        emails = email;
    const QString user = TextOf(uploadInfo, kEdUser);
    const QString password = TextOf(uploadInfo, kEdPasswd);
    const QString event = TextOf(uploadInfo, kEdEventName);
    if (user.isNull() || password.isNull() || event.isNull()) {
        NSLog("VorlUrlHandler: the e-mail upload needs edUser, edPasswd and edEventName; nothing sent");
        return PlistValue();
    }
    // This address is used as configured, without the "/index.php" that SiteAddress adds for the
    // other sites.
    const QString base = getPrefMxqURL().trimmed();
    if (base.isEmpty()) {
        NSLog("VorlUrlHandler: the address of the photo-lookup service is not set; nothing sent");
        return PlistValue();
    }
    PlistValue keys = PlistValue::Dictionary();
    keys.insert(QStringLiteral("fuseaction"), PlistValue("customapps.plaxt"));
    keys.insert(QStringLiteral("photographer"), PlistValue(user));
    keys.insert(QStringLiteral("password"), PlistValue(password));
    keys.insert(QStringLiteral("event"), PlistValue(event));
    keys.insert(QStringLiteral("client"), customerId);
    keys.insert(QStringLiteral("emails"), emails);
    PlistValue request = Request(uploadInfo, keys, base);
    // Has to follow Request, which copies the description and with it any entry of this name.
    request.insert(kDoNotUploadImage, PlistValue::Boolean(true));
    return request;
}

PlistValue VorlUrlHandler::addKeysForKV5Site(const PlistValue& uploadInfo)
{
    const PlistValue& info = uploadInfo.value(kEdKelvoraInfo);
    const PlistValue& emails = info.value(QStringLiteral("emails"));
    const PlistValue& email = info.value(QStringLiteral("email"));
    // Joins both address entries into one list: emails [a, b] and email c give [a, b, c]. An
    // emails entry that is not an array is skipped, and an empty list does not stop the upload.
    PlistValue list = PlistValue::Array();
    for (std::size_t i = 0; emails.isArray() && i < emails.count(); ++i)
        list.append(emails.at(i));
    if (!email.isNull())
        list.append(email);

    const PlistValue& customerId = info.value(kCustomerIdKey);
    if (customerId.isNull()) {
        NSLog("customerId is REQUIRED but is NIL??????");
        return PlistValue();
    }
    // Account and code fall back separately, so an account from edKelvoraInfo can be combined with
    // the password from edPasswd. An empty text counts as missing and triggers the fallback too.
    const QString account = !TextOf(info, QStringLiteral("account")).isNull() ? TextOf(info, QStringLiteral("account"))
                                                                              : TextOf(uploadInfo, kEdUser);
    const QString code = !TextOf(info, QStringLiteral("code")).isNull() ? TextOf(info, QStringLiteral("code"))
                                                                        : TextOf(uploadInfo, kEdPasswd);
    if (account.isNull() || code.isNull()) {
        NSLog("VorlUrlHandler: the KV5 upload needs an account and its code; nothing sent");
        return PlistValue();
    }
    const QString address = SiteAddress(getPrefKV5ServiceURL(), "/index.php", "the KV5 service");
    if (address.isNull())
        return PlistValue();
    PlistValue keys = PlistValue::Dictionary();
    // The action is sent in the sender's own spelling, although the dispatcher matched it without
    // regard to case.
    keys.insert(QStringLiteral("fuseaction"), info.value(kFuseActionKey));
    keys.insert(QStringLiteral("account"), PlistValue(account));
    keys.insert(QStringLiteral("code"), PlistValue(code));
    // The event is the one optional field here; without it the key is left out rather than sent
    // empty.
    if (uploadInfo.contains(kEdEventName))
        keys.insert(QStringLiteral("event"), uploadInfo.value(kEdEventName));
    keys.insert(QStringLiteral("ids"), customerId);
    keys.insert(QStringLiteral("emails"), list);
    return Request(uploadInfo, keys, address);
}

PlistValue VorlUrlHandler::addKeysForTransitSite(const PlistValue& uploadInfo)
{
    const PlistValue& info = uploadInfo.value(kUploadInfo);
    const PlistValue& groupCode = info.value(QStringLiteral("groupCode"));
    const PlistValue& ticketNumber = info.value(QStringLiteral("ticketNumber"));
    // Group code and ticket number only have to be present; their kind and content are not checked
    // and go into the form fields unchanged.
    if (groupCode.isNull()) {
        NSLog("groupcode is REQUIRED but is NIL??????");
        return PlistValue();
    }
    if (ticketNumber.isNull()) {
        NSLog("ticketnumber is REQUIRED but is NIL??????");
        return PlistValue();
    }
    const QString user = TextOf(uploadInfo, kEdUser);
    const QString password = TextOf(uploadInfo, kEdPasswd);
    if (user.isNull() || password.isNull()) {
        NSLog("VorlUrlHandler: the transit upload needs edUser and edPasswd; nothing sent");
        return PlistValue();
    }
    const QString address = SiteAddress(getPrefUploadServiceURL(), "/index.php", "the upload service");
    if (address.isNull())
        return PlistValue();
    PlistValue keys = PlistValue::Dictionary();
    // The field names are all lower case, whereas the description spells them groupCode and
    // ticketNumber; both sides have to be kept apart when one is renamed.
    keys.insert(QStringLiteral("fuseaction"), PlistValue("transit.upload"));
    keys.insert(QStringLiteral("username"), PlistValue(user));
    keys.insert(QStringLiteral("password"), PlistValue(password));
    keys.insert(QStringLiteral("groupcode"), groupCode);
    keys.insert(QStringLiteral("ticketnumber"), ticketNumber);
    return Request(uploadInfo, keys, address);
}

PlistValue VorlUrlHandler::addKeysForNormalKV5Site(const PlistValue&)
{
    return PlistValue();
}

PlistValue VorlUrlHandler::addKeysForNormalMXQ4Site(const PlistValue&)
{
    return PlistValue();
}

PlistValue VorlUrlHandler::addKeysForMxq4SiteTest(const PlistValue& uploadInfo)
{
    QString address;
    // TestAccountKeys fills `address` as a side effect, so the call has to come before Request
    // uses it. The account comes from the settings store, not from edUser and edPasswd.
    PlistValue keys = TestAccountKeys("upload.upload", getPrefUploadTestServiceURL(), "the second upload service", address);
    if (keys.isNull())
        return PlistValue();
    keys.insert(QStringLiteral("event"), PlistValue(kTestEventName));
    keys.insert(QStringLiteral("client"), PlistValue(kTestClientName));
    return Request(uploadInfo, keys, address);
}

PlistValue VorlUrlHandler::addKeysForTransitUploadTest(const PlistValue& uploadInfo)
{
    QString address;
    PlistValue keys = TestAccountKeys("transit.upload", getPrefUploadServiceURL(), "the upload service", address);
    if (keys.isNull())
        return PlistValue();
    // Fixed values take the place of the description's own group code and ticket, so this request
    // can be built without an uploadInfo entry.
    keys.insert(QStringLiteral("groupcode"), PlistValue("isb601"));
    keys.insert(QStringLiteral("ticketnumber"), PlistValue("111111"));
    return Request(uploadInfo, keys, address);
}

// Rewrites a finished form request in place for the XML upload. Keys {client: "A1", password: "p",
// event: "e"} without a group code become {code: "A1", locationid: "p"} plus keypw and metadata.
// On failure the request is emptied, so a caller that overlooks the false holds no half-translated
// one.
bool VorlUrlHandler::translateKeysForXML(PlistValue& request)
{
    const QString accessKey = SecretText(kKV5AccessKeySetting);
    const QString address = SiteAddress(getPrefKV5ServiceURL(), "/upload/", "the KV5 service");
    if (accessKey.isNull() || address.isNull()) {
        // Only the missing access key is logged here, because SiteAddress has already reported a
        // missing address.
        if (accessKey.isNull())
            NSLog("VorlUrlHandler: no KV5 access key in the settings store; nothing sent");
        request = PlistValue::Dictionary();
        return false;
    }
    request.insert(kDoXmlMethod, PlistValue::Boolean(true));
    request.insert(kBaseUrl, PlistValue(address));

    // `old` keeps the fields as they came in, so the lookups below do not depend on the order in
    // which `keys` is changed.
    const PlistValue old = request.value(kKeys).isDictionary() ? request.value(kKeys) : PlistValue::Dictionary();
    PlistValue keys = old;
    keys.insert(QStringLiteral("keypw"), PlistValue(accessKey));
    keys.insert(QStringLiteral("metadata"), PlistValue("Vorl-HttpUploader xml"));

    const PlistValue& info = request.value(kUploadInfo);
    const PlistValue groupCode = info.value(QStringLiteral("groupCode"));
    const PlistValue ticketNumber = info.value(QStringLiteral("ticketNumber"));
    // The group code takes precedence over the client as code: with group code "G7" and client
    // "A1" the code is "G7". With neither, a code already among the keys stays, as in a request
    // from addKeysForKV5Site.
    if (!groupCode.isNull()) {
        keys.insert(QStringLiteral("groupcode"), groupCode);
        keys.insert(QStringLiteral("code"), groupCode);
    } else if (old.contains(QStringLiteral("client"))) {
        keys.insert(QStringLiteral("code"), old.value(QStringLiteral("client")));
    }
    if (!ticketNumber.isNull())
        keys.insert(QStringLiteral("ticketnumber"), ticketNumber);
    if (old.contains(QStringLiteral("password")))
        keys.insert(QStringLiteral("locationid"), old.value(QStringLiteral("password")));
    // The addresses are then present under both names, since emails is not among the fields
    // removed below.
    if (keys.contains(QStringLiteral("emails")))
        keys.insert(QStringLiteral("email"), keys.value(QStringLiteral("emails")));
    // The nested userdata entry is added only when it has something to hold, and its user
    // dictionary contains just those of the two values that exist.
    if (!groupCode.isNull() || !ticketNumber.isNull()) {
        PlistValue user = PlistValue::Dictionary();
        if (!groupCode.isNull())
            user.insert(QStringLiteral("groupcode"), groupCode);
        if (!ticketNumber.isNull())
            user.insert(QStringLiteral("ticketnumber"), ticketNumber);
        PlistValue userdata = PlistValue::Dictionary();
        userdata.insert(QStringLiteral("user"), user);
        keys.insert(QStringLiteral("userdata"), userdata);
    }
    // The form-only names go last. Whatever is still needed from client and password has been
    // stored under code and locationid by now; ids, event, fuseaction and username are dropped
    // without a replacement.
    for (const char* name : { "event", "fuseaction", "ids", "password", "username", "client" })
        keys.remove(QString::fromLatin1(name));
    request.insert(kKeys, keys);
    return true;
}
