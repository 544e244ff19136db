// A small XML reader for the back ends without pugixml (the browser): elements, character data,
// CDATA and the predefined and numeric entities; comments, declarations, processing
// instructions and attributes are read past. Enough for property lists. Private to
// engine/src/render.
#pragma once

#include <string>

#include "XmlDocument.h"

namespace engine {

// As readXmlDocument: the document's top elements become `document`'s children; false with
// `error` (what and at which byte) for text that is not well-formed.
bool parseXml(const std::string& text, XmlElement& document, std::string& error);

}  // namespace engine
