#pragma once
// Turns a small XML reply of a web service into nested dictionaries and
// arrays that the callers read by key. Which element names become
// dictionaries, which become arrays, which repeated names are gathered into
// an array, and which entry of the finished tree is the result are settings
// of each parser (the defaults suit the group-code service's replies,
// specialSetup those of the e-mail check). Attributes of a dictionary element
// become its entries; text becomes an entry named by its element (or "value"
// for text after a container's last child); every text is trimmed; numbers
// stay texts. An element without text or children (<name/>) reads as an
// empty text in a dictionary that has no entry of its name yet, so that a
// present but empty field is told from a missing one.
//
// The reading is the platform's event parser (system/XmlParser.h): no
// entities, no DTD, no network, a size limit. Text that arrives in several
// pieces (around "&amp;") is joined, so "Smith &amp; Sons" reads
// "Smith & Sons". A parser reads one document once; each caller makes its own.

#include "system/PlistValue.h"
#include "system/XmlParser.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>

class VorlNSXmlParser : public XmlParserDelegate {
public:
    // A parser for `data` with the default settings; null for null data.
    static std::unique_ptr<VorlNSXmlParser> initWithData(const QByteArray& data);
    ~VorlNSXmlParser() override;

    // The settings of the e-mail check: dictionaries "email" and "code",
    // root key "data".
    VorlNSXmlParser& specialSetup();

    // Runs the document; afterwards getMDictionary() holds the result, or
    // null when the document failed.
    bool parse();
    void abortParsing() { fParser.abortParsing(); }
    const XmlError& parserError() const { return fParser.parserError(); }

    // Settings (lower-case element names), replaced before parse.
    const QSet<QString>& getItemNeedsArray() const { return itemNeedsArray; }
    void setItemNeedsArray(const QSet<QString>& items) { itemNeedsArray = items; }
    const QSet<QString>& getItemNeedsDictionary() const { return itemNeedsDictionary; }
    void setItemNeedsDictionary(const QSet<QString>& items) { itemNeedsDictionary = items; }
    const QSet<QString>& getItemNeedsSpecialCare() const { return itemNeedsSpecialCare; }
    void setItemNeedsSpecialCare(const QSet<QString>& items) { itemNeedsSpecialCare = items; }
    const QString& getRootKey() const { return rootKey; }
    void setRootKey(const QString& key) { rootKey = key; }
    bool getDoVerbose() const { return doVerbose; }
    void setDoVerbose(bool verbose) { doVerbose = verbose; }

    // The result and the working state.
    const PlistValue& getMDictionary() const { return mDictionary; }
    void setMDictionary(const PlistValue& value) { mDictionary = value; }
    const QString& getMCurrentStringValue() const { return mCurrentStringValue; }
    void setMCurrentStringValue(const QString& text) { mCurrentStringValue = text; }
    const PlistValue& getCurNode() const { return curNode; }
    void setCurNode(const PlistValue& node) { curNode = node; }
    const PlistValue& getMStack() const { return mStack; }

    // The stack of open containers: index 0 is the top.
    void pushOnStack(const PlistValue& container);
    PlistValue popFromStack(); // null when empty

    // Stores a text in the current container (an array appends it, a
    // dictionary sets it under the name) and clears the current text.
    void addToCurNodeWithData(const QString& text, const QString& elementName);
    // Stores a closed container in its parent.
    void addToParNode(PlistValue& parent, const PlistValue& child, const QString& elementName);

    // The platform parser's events.
    void parserDidStartDocument(XmlParser&) override;
    void didStartElement(XmlParser&, const QString& elementName, const XmlAttributes& attributes) override;
    void foundCharacters(XmlParser&, const QString& piece) override;
    void didEndElement(XmlParser&, const QString& elementName) override;
    void foundComment(XmlParser&, const QString& comment) override;
    void parserDidEndDocument(XmlParser&) override;
    void parseErrorOccurred(XmlParser&, const XmlError& error) override;

private:
    explicit VorlNSXmlParser(const QByteArray& data);
    // The joined pieces become the current text when they hold more than
    // white space.
    void takePendingText();

    PlistValue mDictionary;
    QString mCurrentStringValue;
    PlistValue mStack { PlistValue::Array() };
    PlistValue curNode;
    QSet<QString> itemNeedsArray;
    QSet<QString> itemNeedsDictionary;
    QSet<QString> itemNeedsSpecialCare;
    QString rootKey;
    bool doVerbose { false };

    XmlParser fParser;
    QString fPendingText; // the pieces of the text being read, joined
    int fDepth { 0 }; // open elements, for the verbose log
    bool fNoChildYet { false }; // no element began or ended since the last start tag
};

// Parses the file with the default settings: a copy of the result, an empty
// dictionary when the document failed, null when the file cannot be read.
PlistValue testParser(const QString& path);
// Parses the bytes with the default settings: a copy of the result, an empty
// dictionary when the document failed, null for null data.
PlistValue testParser3(const QByteArray& data);
// The same with the e-mail check's settings.
PlistValue testParser4(const QByteArray& data);
