#pragma once
// Setting a predefined text by its label: the web services name the
// customer's fields ("Last Name") by the labels the studio gave its texts.

#include "base/CStr255_AC.h"

class TPredefinedStringHandler;
class brennixXmlParser;

// A client of the production service: the station number, a ten-second
// limit and the advanced preferences' address.
void SetUpProductionClient(brennixXmlParser& client);

// The first of texts 1 to 20 whose label is `label` gets `text`; true when
// one did. Nothing changes without such a label.
bool findAndSetEditableText(TPredefinedStringHandler* handler, const CStr255_AC& label, const CStr255_AC& text);
