/*
 * Builds nested dictionaries and arrays out of parser events and hands the chosen part to the
 * caller. While a document runs, curNode is the container being filled and mStack holds the ones
 * around it, nearest first. Start tags open containers, end tags store a text or fold the finished
 * container into its parent, and the end of the document picks the result. Text waits in
 * fPendingText, then in mCurrentStringValue, until an end tag claims it. Settings must be in place
 * before parse.
 */
#include "net/VorlNSXmlParser.h"

#include "base/WholeFile.h"
#include "system/Log.h"

#include <cerrno>

namespace {

// Trimmed of white space and line ends at both ends.
QString trimmedText(const QString& text)
{
    return text.trimmed();
}

const char* containerKind(const PlistValue& node)
{
    if (node.isDictionary())
        return "dictionary";
    if (node.isArray())
        return "array";
    return "none";
}

// The caller's own copy of a parser's result: an empty dictionary when the
// document failed.
PlistValue resultCopy(const VorlNSXmlParser& parser)
{
    // Without a dictionary as result, for instance when no container was ever opened, the caller
    // still gets an empty dictionary, so null from parseWith stays the sign for null data.
    const PlistValue& result = parser.getMDictionary();
    if (result.isDictionary())
        return result;
    return PlistValue::Dictionary();
}

PlistValue parseWith(const QByteArray& data, bool emailCheck)
{
    std::unique_ptr<VorlNSXmlParser> parser = VorlNSXmlParser::initWithData(data);
    if (!parser)
        return PlistValue();
    if (emailCheck)
        parser->specialSetup();
    if (!parser->parse())
        NSLog("VorlNSXmlParser: the document failed: %s", qUtf8Printable(parser->parserError().localizedDescription));
    return resultCopy(*parser);
}

} // namespace

// The bottom dictionary gives the outermost container a parent: closing the response element
// stores it there under its name, where parserDidEndDocument looks it up. curNode starts null, so
// text ahead of the first container has no place to go.
VorlNSXmlParser::VorlNSXmlParser(const QByteArray& data)
    : itemNeedsArray { QStringLiteral("ids"), QStringLiteral("groupcodes") }
    , itemNeedsDictionary { QStringLiteral("image"), QStringLiteral("response"), QStringLiteral("subdictionary"),
          QStringLiteral("subdictionary2"), QStringLiteral("key"), QStringLiteral("result") }
    , itemNeedsSpecialCare { QStringLiteral("image") }
    , rootKey(QStringLiteral("response"))
    , fParser(data)
{
    // The document container waits at the bottom of the stack.
    mStack.append(PlistValue::Dictionary());
    fParser.setDelegate(this);
}

VorlNSXmlParser::~VorlNSXmlParser() = default;

std::unique_ptr<VorlNSXmlParser> VorlNSXmlParser::initWithData(const QByteArray& data)
{
    if (data.isNull())
        return nullptr;
    // The constructor is private and out of reach of std::make_unique, hence the plain new.
    // fParser keeps this object as its delegate, so the object must not move.
    return std::unique_ptr<VorlNSXmlParser>(new VorlNSXmlParser(data));
}

VorlNSXmlParser& VorlNSXmlParser::specialSetup()
{
    // Replaces the whole set, so response and image no longer open dictionaries; the array and
    // special-care sets stay as constructed. Inside an outer data element, email and code land
    // directly in the bottom dictionary, because data itself opens no container.
    itemNeedsDictionary = { QStringLiteral("email"), QStringLiteral("code") };
    rootKey = QStringLiteral("data");
    return *this;
}

bool VorlNSXmlParser::parse()
{
    return fParser.parse();
}

void VorlNSXmlParser::pushOnStack(const PlistValue& container)
{
    PlistValue stack = PlistValue::Array();
    stack.append(container);
    for (std::size_t i = 0; i < mStack.count(); ++i)
        stack.append(mStack.at(i));
    mStack = stack;
}

PlistValue VorlNSXmlParser::popFromStack()
{
    if (mStack.count() == 0)
        return PlistValue();
    const PlistValue top = mStack.at(0);
    PlistValue stack = PlistValue::Array();
    for (std::size_t i = 1; i < mStack.count(); ++i)
        stack.append(mStack.at(i));
    mStack = stack;
    return top;
}

void VorlNSXmlParser::addToCurNodeWithData(const QString& text, const QString& elementName)
{
    // Null leaves the current text alone. Any other text is used up here even if no container took
    // it, so it cannot turn up again under a later element.
    if (text.isNull())
        return;
    if (curNode.isArray())
        curNode.append(text);
    else if (curNode.isDictionary())
        curNode.insert(elementName, text);
    else if (doVerbose)
        NSLog("VorlNSXmlParser: text of <%s> dropped: no open container", qUtf8Printable(elementName));
    mCurrentStringValue = QString();
}

void VorlNSXmlParser::addToParNode(PlistValue& parent, const PlistValue& child, const QString& elementName)
{
    if (child.isNull())
        return;
    if (parent.isArray()) {
        parent.append(child);
        return;
    }
    if (!parent.isDictionary())
        return;
    // The name is matched in lower case but stored as the document spells it. Even a single image
    // goes into an array of one, so readers meet the same shape for one image as for several.
    if (itemNeedsSpecialCare.contains(elementName.toLower())) {
        const PlistValue& present = parent.value(elementName);
        if (present.isNull()) {
            PlistValue gathered = PlistValue::Array();
            gathered.append(child);
            parent.insert(elementName, gathered);
        } else if (present.isArray()) {
            PlistValue gathered = present;
            gathered.append(child);
            parent.insert(elementName, gathered);
        } else {
            NSLog("VorlNSXmlParser: <%s> not stored: its parent already holds another value under that name",
                qUtf8Printable(elementName));
        }
        return;
    }
    parent.insert(elementName, child);
}

void VorlNSXmlParser::parserDidStartDocument(XmlParser&)
{
    if (doVerbose)
        NSLog("VorlNSXmlParser: document started");
}

void VorlNSXmlParser::didStartElement(XmlParser& parser, const QString& elementName, const XmlAttributes& attributes)
{
    // Text ahead of a child's start tag has to be taken now, or it would run together with the
    // child's own text.
    takePendingText();
    ++fDepth;
    fNoChildYet = true;
    if (doVerbose)
        NSLog("VorlNSXmlParser: start <%s> depth %d", qUtf8Printable(elementName), fDepth);
    // A web server's error page is not a reply.
    if (elementName.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0) {
        NSLog("VorlNSXmlParser: an HTML page is not read");
        parser.abortParsing();
        return;
    }
    const QString lower = elementName.toLower();
    PlistValue container;
    // A name in both sets becomes a dictionary, because the second test overwrites the first. Only
    // dictionaries keep their attributes.
    if (itemNeedsArray.contains(lower))
        container = PlistValue::Array();
    if (itemNeedsDictionary.contains(lower)) {
        container = PlistValue::Dictionary();
        for (const auto& [name, value] : attributes)
            container.insert(name, value);
    }
    if (container.isNull())
        return;
    // curNode is null only before the first container. For an image inside response the stack
    // grows from [document] to [response, document], and the end tag undoes that step.
    if (!curNode.isNull())
        pushOnStack(curNode);
    curNode = container;
    if (doVerbose)
        NSLog("VorlNSXmlParser: <%s> opens a %s, stack depth %zu", qUtf8Printable(elementName), containerKind(curNode),
            mStack.count());
}

void VorlNSXmlParser::foundCharacters(XmlParser&, const QString& piece)
{
    // The pieces of one run of text (split around an entity reference, or
    // by the reader's buffer) make one text, taken at the next tag.
    fPendingText += piece;
}

void VorlNSXmlParser::takePendingText()
{
    if (fPendingText.isEmpty())
        return;
    // Trimming waits for the joined text: trimming "Smith ", "&" and " Sons" one by one would lose
    // the inner spaces.
    const QString text = trimmedText(fPendingText);
    fPendingText.clear();
    // White space alone changes nothing; a later text replaces an earlier one.
    if (!text.isEmpty())
        mCurrentStringValue = text;
}

void VorlNSXmlParser::didEndElement(XmlParser&, const QString& elementName)
{
    takePendingText();
    if (doVerbose)
        NSLog("VorlNSXmlParser: end <%s> depth %d", qUtf8Printable(elementName), fDepth);
    --fDepth;
    // Neither text nor child elements: an empty element.
    const bool empty = fNoChildYet;
    fNoChildYet = false;
    const QString text = mCurrentStringValue.isNull() ? QString() : trimmedText(mCurrentStringValue);
    const QString lower = elementName.toLower();
    if (itemNeedsArray.contains(lower) || itemNeedsDictionary.contains(lower)) {
        if (!text.isNull()) {
            // Text after the container's last child.
            addToCurNodeWithData(text, QStringLiteral("value"));
            mCurrentStringValue = QString();
        }
        const PlistValue closing = curNode;
        // When the outermost container closes, the bottom dictionary becomes curNode and the stack
        // is empty; a further container pushes it back first.
        PlistValue parent = popFromStack();
        addToParNode(parent, closing, elementName);
        curNode = parent;
        if (doVerbose)
            NSLog("VorlNSXmlParser: <%s> closed into a %s, stack depth %zu", qUtf8Printable(elementName),
                containerKind(curNode), mStack.count());
        return;
    }
    // A plain element opens no container, so its text goes into the container around it. The
    // contains test below keeps an empty element from replacing an entry that is already there,
    // such as an attribute of that name.
    if (!text.isNull())
        addToCurNodeWithData(text, elementName);
    else if (empty && curNode.isDictionary() && !curNode.contains(elementName))
        curNode.insert(elementName, QString(""));
}

void VorlNSXmlParser::foundComment(XmlParser&, const QString&)
{
    if (doVerbose)
        NSLog("VorlNSXmlParser: comment at depth %d", fDepth);
}

void VorlNSXmlParser::parserDidEndDocument(XmlParser&)
{
    // curNode is now the bottom dictionary, or null if no container was opened. By default
    // {response: {...}} yields the inner dictionary; with no dictionary under the root key, the
    // whole tree is the result.
    PlistValue result = curNode;
    if (!rootKey.isEmpty() && result.isDictionary()) {
        const PlistValue& root = result.value(rootKey);
        if (root.isDictionary())
            result = root;
    }
    mDictionary = result;
    if (doVerbose)
        NSLog("VorlNSXmlParser: document ended, %zu entries", mDictionary.count());
}

void VorlNSXmlParser::parseErrorOccurred(XmlParser&, const XmlError& error)
{
    mCurrentStringValue = QString();
    fPendingText.clear();
    NSLog("ParserError = %s %ld: %s", qUtf8Printable(error.domain), error.code,
        qUtf8Printable(error.localizedDescription));
}

PlistValue testParser(const QString& path)
{
    QByteArray data;
    const int error = ReadWholeFile(path.toStdString(), XmlParser::kMaxDocumentBytes, data);
    if (error == EFBIG) {
        // Too large to be read as a reply: the document fails.
        NSLog("testParser: %s is larger than %zu bytes", qUtf8Printable(path), XmlParser::kMaxDocumentBytes);
        return PlistValue::Dictionary();
    }
    if (error != 0) {
        NSLog("testParser: cannot read %s: %s", qUtf8Printable(path), WholeFileErrorText(error).c_str());
        return PlistValue();
    }
    // initWithData refuses null data. Making the bytes non-null sends a file without content
    // through the parser, so that null from testParser keeps meaning that the file could not be
    // read.
    if (data.isNull())
        data = QByteArray("");
    return parseWith(data, false);
}

PlistValue testParser3(const QByteArray& data)
{
    return parseWith(data, false);
}

PlistValue testParser4(const QByteArray& data)
{
    return parseWith(data, true);
}
