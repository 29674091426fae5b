#pragma once
// The station's HTTP request engine. A caller describes a request in one
// dictionary, the request description, and the engine encodes it as a GET
// address with a query, a multipart/form-data POST of form fields with an
// optional image or movie file, or a multipart POST carrying one XML
// document. This part of the class is the encoding: each builder returns a
// new request or body, or nil (a null value) when it cannot build one.
//
// Request description keys (all optional unless a builder needs them):
//   baseUrl           text: the service address (GET: the query follows it)
//   keys              dictionary: field name -> text or array of texts
//   doPostFormMethod  boolean number: YES sends a multipart POST, else a GET
//   doXmlMethod       boolean number: with POST, `keys` go as one XML
//                     document (only a number object selects it)
//   doNotUploadImage  boolean: with a form POST, no file is attached
//   edFileName        text: the file sent as part "imgfile"
//   mainXmlKeyName    text: root element of the XML document
//   attributes        dictionary: attributes of that root element
//
// Field values: a text is used as it is, an array is joined with ",", any
// other kind is left out ("Skipping Key"); values are trimmed of white space
// and line ends. In a GET address each value is percent-encoded so that it
// cannot end its parameter (PercentEncodeQueryValue); field names are
// written as given. Base addresses come from settings, never from here.
//
// No copy of a body is written anywhere: bodies carry passwords, tokens and
// customer data.

#include "system/PlistValue.h"
#include "system/URLConnection.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class VorlUrlHandler;
class VorlUrlRequestSender; // who is called back when a request ends (the sending side)

// A request as callers hand it to the engine: the description (a property
// list) and, beside it, the objects a property list cannot hold.
struct VorlUrlRequest {
    PlistValue description { PlistValue::Dictionary() };
    VorlUrlRequestSender* sender { nullptr };
    // The sender's handler of the reply, carried through for it.
    std::function<void(const PlistValue& reply)> processSelector;
};

class VorlUrlHandler {
public:
    virtual ~VorlUrlHandler() = default;

    // The time-out interval of every request the engine builds (seconds).
    static double getURLRequestTimeout();

    // --- GET ---
    // "<baseUrl>?<name>=<value>&..." in the dictionary's order; null without
    // a text `baseUrl`.
    static QString buildCustomURLString(const PlistValue& requestDescription);
    // A GET for that address, reloading and not cached, with the engine's
    // time-out; nil when the address is not a valid URL.
    static std::optional<NSMutableURLRequest> buildURLRequestString(const PlistValue& requestDescription);

    // --- POST ---
    // The multipart POST of the form fields (with the file `edFileName` as
    // "imgfile" unless `doNotUploadImage`), or of the XML document when
    // `doXmlMethod` is a number holding YES. Nil without `baseUrl`, with
    // neither `edFileName` nor `doNotUploadImage`, or without a body.
    static std::optional<NSMutableURLRequest> buildURLRequestPostForm(const PlistValue& requestDescription);
    // The form POST only; needs `baseUrl`, `edFileName` and `keys`.
    static std::optional<NSMutableURLRequest> buildURLRequestPostFormNew(const PlistValue& requestDescription);

    // --- Bodies ---
    // A delimiter line and one field part per usable entry of `keys`.
    static QByteArray buildCustomPostBodyData(const PlistValue& keys);
    // The same with the file part at the end when the path and the part name
    // are given; a missing file is left out ("Problem with Adding Image
    // Data").
    static QByteArray buildCustomPostBodyData(const PlistValue& keys, const QString& imagePath, const QString& key);
    // The XML document of `keys` (root `mainXmlKeyName` with `attributes`)
    // as the single part "data"; nil without `keys`, an empty body when the
    // writer yields no text.
    static QByteArray buildCustomPostBodyDataAsXMLData3(const PlistValue& requestDescription);
    // The XML document of `dictionary` under the root "printstation".
    static QByteArray buildCustomPostBodyDataAsXMLData(const PlistValue& dictionary);
    static QByteArray buildCustomPostBodyDataAsXMLData(const PlistValue& dictionary, const QString& imagePath,
        const QString& key);
};
