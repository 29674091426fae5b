#pragma once
// The processor application's settings that the job export reads: its folder
// settings, kept in its own preference suite, read only. The suite is named by
// the processor's bundle identifier, a setting of ours
// ("processorSuiteIdentifier" in the application's defaults) whose default is
// the maker's prefix of our own bundle identifier followed by
// "VORL-Processor64" ("com.vorl.VORL-Processor64").

#include <QString>

inline constexpr const char* key_vorlFolderTemplates = "key_vorlFolderTemplates";
inline constexpr const char* key_vorlFolderPackages = "key_vorlFolderPackages";
inline constexpr const char* key_vorlFolderGraphics = "key_vorlFolderGraphics";
inline constexpr const char* prefVorlDirectoryPath = "prefVorlDirectoryPath";

// The processor's bundle identifier (the suite's name).
QString ProcessorSuiteIdentifier();

// The text the processor stores under `key`, a null string when the suite,
// the key or a text under it is missing. Read afresh on each call, never
// written.
QString getVorlXmlFilePathForKey(const QString& key);

// "~" and "~/..." expanded to the home folder; other paths unchanged.
QString ExpandTildeInPath(const QString& path);

// The shared user-data folder's "Quintelo" (the Mac's "/Users/Shared/Quintelo").
QString SharedQuinteloFolder();

// Folder B of the template exports: the templates-folder setting without its
// last two components, else the shared "Quintelo" folder.
QString ProcessorTemplatesBaseFolder();

// The packages folder: the packages-folder setting, else
// "<shared Quintelo>/VORL/Packages".
QString ProcessorPackagesFolder();
