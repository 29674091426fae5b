#pragma once
// Composes the XML documents the station hands to the processor application
// (job descriptions, templates, nodes, chroma-key templates, packages) and the
// XML bodies it sends to web services, as plain text, and writes them to
// files. The processor's readers expect these bytes exactly: one tab per
// level, dictionary elements ending in "\r\n", fixed pieces in "\n", root
// attribute values without quotes, and "</data>" without a line end.
//
// Two faces: a generic converter that turns a tree of dictionaries, arrays
// and strings into indented elements (keys beginning with "@" become
// attributes of the enclosing element), and fixed-format pieces appended in
// document order, ended by one closing method that writes the file.
//
// Every value the writer inserts has "&", "<" and ">" escaped, so names,
// kiosk texts and paths cannot break or extend a document; double quotes are
// removed from "@" attribute values. Element names are written as given.
//
// Dictionaries are PlistValue trees. A dictionary passed by non-const
// reference is a changeable one: its "@" keys (and those of the dictionaries
// inside it) are taken out when they are written as attributes. One passed
// by const reference is a constant one: its "@" keys stay, which is logged.
// Children of a dictionary are written in its key order, which carries no
// meaning; only arrays and the fixed pieces have a defined order.
//
// A writer is made for one document and used by one thread at a time.

#include "system/PlistValue.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class VorlXmlWriter {
public:
    static const QString XmlVersion1_0Header; // <?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
    static const QString mainXmlKeyName;      // "data"
    static const char* const genericItemNameFormat; // "item%i"

    VorlXmlWriter();

    // The document so far.
    const QString& getMString() const { return mString; }
    void setMString(const QString& text) { mString = text; }
    const PlistValue& getMDictionary() const { return mDictionary; }
    std::int32_t getIndentCount() const { return _indentCount; }
    void setIndentCount(std::int32_t count) { _indentCount = count; }
    // Array key -> element name of each of its items.
    const PlistValue& getMLookupArrayName() const { return mLookupArrayName; }
    void setMLookupArrayName(const PlistValue& lookup) { mLookupArrayName = lookup; }

    // --- Generic conversion ---
    bool putTabsWithIndexCount(int count);
    // The key up to its first space: a key may carry attribute text.
    static QString getEndElementKeyName(const QString& key);
    // The attribute text of the dictionary's "@" keys, taken out of it.
    QString getAttributes(PlistValue& dictionary);
    // The same for a constant dictionary: its keys stay (logged).
    QString getAttributes(const PlistValue& dictionary);
    // One element for a value; false (nothing written) for a null value.
    bool processEachObject(PlistValue& value, const QString& key);
    bool processEachObject(const PlistValue& value, const QString& key);
    bool convertDictionaryToXml(PlistValue& dictionary, const QString& key);
    bool convertDictionaryToXml(const PlistValue& dictionary, const QString& key);
    // A dictionary's children without the enclosing end tag (the caller
    // writes it).
    bool convertDictionaryToXmlNoKeyName(PlistValue& dictionary, const QString& key);
    bool convertDictionaryToXmlNoKeyName(const PlistValue& dictionary, const QString& key);
    bool convertArrayToXml(const PlistValue& array, const QString& key);
    // A root element: "mainXmlKeyName" (its name), "attributes" (written
    // name=value, without quotes) and "dictionary" (the content; false and
    // nothing written without it). The content is treated as changeable.
    bool convertDictionaryToXml33(const PlistValue& description);
    bool convertDictionaryToXml3(const PlistValue& description);

    // --- Documents ---
    bool doWriteHeader();
    bool doWriteVorlHeader();
    // A request body: the declaration, "\r\n" and the root element. No file
    // is written: the caller takes the text.
    bool doStartConversion3(const PlistValue& description);
    // The dictionary under "data", written to "xmlFile.xml" in the exchange
    // folder; false when the file could not be written.
    bool doStartConversion(const PlistValue& dictionary);
    bool doWritePrintID(const QString& printID);
    bool doWriteCanvasInfo(const PlistValue& canvasJob);
    bool doWriteCanvasInfo(const QString& path, const QString& CKpath, const QString& canvas,
        const QString& croprect, const QString& rotation);
    bool doWritePackageInfo(const PlistValue& packageJob);
    bool doWritePackageInfo(const QString& packageID, const QString& packageName, const QString& path,
        const QString& CKpath, const QString& cropRect, const QString& rotation);
    // The printer's destination names the printer settings file
    // "printersettings.plist", or the one the key "printersettingsfile"
    // gives (which is not written as an element of its own).
    bool writeOutputHeader(short printerType, int layoutIndex, const PlistValue& output);
    bool doWriteEndPackage();
    bool doWriteAllImages(const QStringList& paths);
    bool doWriteMarkedImages(const QStringList& paths);

    // --- Closing methods: each appends "</data>" and answers whether its
    // file was written (atomically: a failure leaves no partial file). ---
    bool doEndXMLForSpoolerPackage(const QString& path);
    bool doEndForPackage(const QString& path, int index); // path + ".xml"
    // Into the documents folder, then "File Saved as [<path>]".
    bool doEndXML(const QString& fileName);
    // "vorl.sample3.xml" in the documents folder, then a logged trial parse.
    bool doEndXML();

    // --- Templates, nodes and chroma-key templates ---
    bool newTemplateHeader(const PlistValue& page, bool isLandscape);
    bool newCKTemplateHeader(const PlistValue& page, bool isLandscape);
    // Layers with a frame: startx, starty, width and height give the frame
    // ("{{x, y}, {w, h}}") and are not written as elements.
    bool newLayer2(const PlistValue& object, const QString& layerType, int zindex);
    bool newTextLayer2(const PlistValue& object, const QString& layerType, int zindex);
    bool newStampLayer(const PlistValue& object, const QString& layerType, int zindex);
    // Layers without a frame: the box stays as elements.
    bool newLayer(const PlistValue& object, const QString& layerType, int zindex);
    bool newTextLayer(const PlistValue& object, const QString& layerType, int zindex);
    bool endTemplateHeader(bool isLandscape);
    // Into the processor's folder B (ProcessorSettings.h) + relative path.
    bool doEndXMLForTemplateFile(const QString& relativePath);
    bool doEndXMLForTemplateFile2(const QString& relativePath, const QString& basePath);

    // --- Packages ---
    bool doWriteHeaderForPackage(const QString& packageName, const QString& plu);
    bool writeTemplateLineItemWithPathString(const QString& fileName, int index);
    bool writeTemplateLineItem(const PlistValue& item, int index); // "templatePath"
    bool writeTemplateLineItemStart();
    bool writeProducts(const PlistValue& products); // "plucode"
    // Into the processor's packages folder + file name.
    bool doEndXMLForPackage(const QString& fileName);
    bool doEndXMLForPackage2(const QString& path);

    // --- Self-tests ---
    bool createDummyInfo();
    bool doTest();
    bool doTest2();

private:
    bool processValue(PlistValue& value, const QString& key, bool changeable);
    QString takeAttributes(PlistValue& dictionary, bool changeable);
    bool convertDictionary(PlistValue& dictionary, const QString& key, bool changeable);
    bool convertDictionaryNoKeyName(PlistValue& dictionary, const QString& key, bool changeable);
    bool convertArray(const PlistValue& array, const QString& key, bool changeable);
    bool writeLayer(PlistValue object, const QString& layerType, int zindex, bool withFrame, int fontTabs,
        bool stamp);
    // Appends "</data>" and writes the text to `path`, making the missing
    // parent folders when asked.
    bool endAndWrite(const QString& path, bool makeFolders);

    QString mString;
    PlistValue mDictionary { PlistValue::Dictionary() };
    std::int32_t _indentCount { 0 };
    PlistValue mLookupArrayName;
};

// "&", "<", ">", '"', tab, line feed and carriage return as character
// references (so that they read back as written, in attributes too), the
// characters an XML 1.0 document cannot hold (other control characters,
// U+FFFE, U+FFFF, unpaired surrogates) left out, every other character as
// it is: fit for text and for attribute values in double quotes.
QString EscapeXmlText(const QString& text);

// The trial parse of a written document (the reply parser, which lives in a
// layer above): answers a short description of what the file held. Set at
// start-up; without it the trial parse is skipped.
using XmlTrialParser = QString (*)(const QString& path);
void SetXmlTrialParser(XmlTrialParser parser);
