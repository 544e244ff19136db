// XML in the browser: the engine's own reader (pugixml is not built for WebAssembly here).
#include "../XmlDocument.h"
#include "../XmlParser.h"

namespace engine {

bool readXmlDocument(const std::string& text, XmlElement& document, std::string& error) {
    return parseXml(text, document, error);
}

}  // namespace engine
