/*
 * Carries the shared print info between runs by archiving it into the user defaults and
 * unarchiving it again, with the page-layout panel run between the two.
 */
#include "printers/PersistentPageSetup.h"

#include "framework/PrintOperation.h"
#include "system/Log.h"
#include "system/UserDefaults.h"

bool RestoreKeptPageSetup()
{
    const PlistValue kept = ReadFromMyUserDefaults(QString::fromLatin1(kPersistentPrinterSettingsKey));
    if (kept.isNull())
        return false;
    TSharedPrintInfo info;
    QString why;
    // Unarchives into a local object, so refused data cannot leave the shared print info partly
    // changed.
    if (!kept.isData() || !UnarchivePrintInfo(kept.toData(), info, &why)) {
        NSLog("the kept page setup (\"%s\") is refused: %s", kPersistentPrinterSettingsKey,
              kept.isData() ? qUtf8Printable(why) : "it is not data");
        return false;
    }
    SetSharedPrintInfo(info);
    return true;
}

bool StoreKeptPageSetup()
{
    const QByteArray archive = ArchivePrintInfo(SharedPrintInfo());
    if (archive.isEmpty() || !WriteToMyUserDefaults(PlistValue(archive), QString::fromLatin1(kPersistentPrinterSettingsKey), true)) {
        NSLog("the page setup could not be kept under \"%s\"", kPersistentPrinterSettingsKey);
        return false;
    }
    return true;
}

bool RunKeptPageSetup()
{
    // The result can be ignored: when nothing is restored, the panel starts from the current
    // shared print info.
    RestoreKeptPageSetup();
    const bool accepted = RunPageLayout(SharedPrintInfo());
    StoreKeptPageSetup();
    return accepted;
}
