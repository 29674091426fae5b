/*
 * Works out which folders the template and package exports go to. Both folder functions ask
 * getVorlXmlFilePathForKey for their setting and fall back to SharedQuinteloFolder when the text
 * is empty. That lookup opens the suite named by ProcessorSuiteIdentifier anew, so a changed
 * setting counts from the next call on and nothing is cached here.
 */
#include "jobexport/ProcessorSettings.h"

#include "files/Folders.h"
#include "system/Bundle.h"
#include "system/UserDefaults.h"

#include <QDir>

#include <cstdlib>

QString ProcessorSuiteIdentifier()
{
    const PlistValue setting = UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("processorSuiteIdentifier"));
    if (setting.isString() && !setting.toString().isEmpty())
        return setting.toString();
    QString ours = QString::fromStdString(GetBundleInfoString("CFBundleIdentifier"));
    if (ours.isEmpty())
        ours = QStringLiteral("com.vorl.vorlx");
    // The prefix keeps its dot: in "com.vorl.vorlx" the last dot is at 8, so left(9) gives
    // "com.vorl.". An identifier with no dot, or only a leading one, gets the fixed prefix.
    const qsizetype lastDot = ours.lastIndexOf(QLatin1Char('.'));
    const QString prefix = lastDot > 0 ? ours.left(lastDot + 1) : QStringLiteral("com.vorl.");
    return prefix + QStringLiteral("VORL-Processor64");
}

QString getVorlXmlFilePathForKey(const QString& key)
{
    std::unique_ptr<UserDefaults> suite = UserDefaults::openReadOnlySuite(ProcessorSuiteIdentifier());
    if (!suite)
        return QString();
    const PlistValue value = suite->objectForKey(key);
    return value.isString() ? value.toString() : QString();
}

QString ExpandTildeInPath(const QString& path)
{
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
        const char* home = std::getenv("HOME");
        return QString::fromUtf8(home ? home : "") + path.mid(1);
    }
    return path;
}

QString SharedQuinteloFolder()
{
    return QString::fromStdString(StandardFolderPath(kSharedUserDataFolderType)) + QStringLiteral("/Quintelo");
}

QString ProcessorTemplatesBaseFolder()
{
    const QString setting = getVorlXmlFilePathForKey(QString::fromLatin1(key_vorlFolderTemplates));
    if (setting.isEmpty())
        return SharedQuinteloFolder();
    QStringList parts = ExpandTildeInPath(setting).split(QLatin1Char('/'));
    while (!parts.isEmpty() && parts.last().isEmpty() && parts.size() > 1)
        parts.removeLast(); // a trailing "/" names no component
    // "/a/b/c/d/" splits into "", a, b, c, d, ""; the last empty part is gone by now, then d and c
    // go, and the join gives "/a/b" without a trailing slash.
    for (int i = 0; i < 2 && !parts.isEmpty(); ++i)
        parts.removeLast();
    return parts.join(QLatin1Char('/'));
}

QString ProcessorPackagesFolder()
{
    const QString setting = getVorlXmlFilePathForKey(QString::fromLatin1(key_vorlFolderPackages));
    if (setting.isEmpty())
        return SharedQuinteloFolder() + QStringLiteral("/VORL/Packages");
    return ExpandTildeInPath(setting);
}
