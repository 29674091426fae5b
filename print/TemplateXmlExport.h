#pragma once
// The XML of templates, nodes and chroma-key templates for the processor
// application: one file per layout with the page (orientation, size in
// pixels and inches, resolution) and one layer per exported object, its box
// in pixels at the current canvas's resolution. Nodes placed on a template
// are exported beside it.
//
// Into the processor's folders (B, ProcessorTemplatesBaseFolder):
//   templates           B/VORL/Templates/<full name>.xml
//   nodes               B/VORL/Nodes/<full name>.xml
//   chroma-key templates B/VORL/Templates/CKTemplates/<category>/<name>.xml
// Into the current job folder (J, currentJobFolder):
//   templates J/Templates/<full name>.xml, nodes J/Nodes/<full name>.xml,
//   chroma-key templates J + the relative path given.
//
// Each export answers true when it wrote its file; false when the layout
// holds no objects (no file is written), a node it uses could not be
// exported (nor is the layout's file written), or the file could not be
// written.
// A layout whose objects cannot be read gives a file of the page alone.
// Main thread only.

#include "files/Files.h"

#include <QString>

// The name a template's XML is written under ("<file name>.xml", the
// file's own whole name as it stands in the templates folder), by which
// job descriptions and package files refer to it.
QString TemplateXmlFileName(FSSpec templateFile);

bool WriteMyTemplateAsXMl(FSSpec file);
bool WriteMyNodeAsXMl(FSSpec file);
// The chroma-key template under the name made of its category folder and
// its file name with the extension "xml" ("Beach/Sunset.xml").
bool WriteThisCKTemplateAsXMl(FSSpec file);
bool WriteCKTemplateAsXMl(FSSpec file, const QString& name);
bool WriteTemplateAsXMl(FSSpec file);
bool WriteNodeAsXMl(FSSpec file);
// `imagePath` is only logged. A template whose objects cannot be read is
// also told to the operator.
bool WriteCKTemplateAsXMlForPrinting(FSSpec file, const QString& relativePath, const QString& imagePath);

// Exports every entry of the templates folder into the processor's
// directory (its setting prefVorlDirectoryPath, else the shared
// "Quintelo/VORL"), which stays the current job folder, at the resolution
// of the current printer's canvas; then mirrors the graphics folder into
// the processor's graphics folder (key_vorlFolderGraphics). The mirror is
// refused (logged, nothing deleted) when that folder is "/", or is or holds
// the home folder, the application's folder or the graphics folder itself,
// or lies inside the graphics folder; otherwise the new mirror is copied
// beside the old one and replaces it only when complete.
void convertAllMyTemplateFiles();

// The package window's "convert all templates": the conversion with the
// layout readers' warnings off, then "Files Saved in [<J>/Templates(Nodes)]"
// naming the folder written. Answers that folder (J).
QString ConvertAllTemplatesAndTell();

// The export of a layout the editor has just saved, by its kind ('tmpl',
// 'tmp2', 'trpr'); the application registers it for the editor.
void ExportSavedLayoutAsXml(unsigned long layoutType, FSSpec file);
