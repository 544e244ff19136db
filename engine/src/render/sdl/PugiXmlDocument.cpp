// XML on the desktop: pugixml, its tree copied into the plain elements the engine reads.
#include <pugixml.hpp>

#include "../XmlDocument.h"

namespace engine {

namespace {

// Depth counts the ancestors already copied: with a limit of 2, <a><b/></a> passes, but a further
// element inside b returns false.
bool copyElements(const pugi::xml_node& from, XmlElement& to, std::size_t depth) {
    for (pugi::xml_node c : from.children()) {
        if (c.type() != pugi::node_element) continue;
        if (depth >= kMaxXmlDepth) return false;
        XmlElement& e = to.children.emplace_back();
        e.name = c.name();
        // Takes only the first text child: "x<b/>y" gives "x".
        e.text = c.child_value();
        // The recursion grows e.children, not to.children, so the reference `e` stays valid.
        if (!copyElements(c, e, depth + 1)) return false;
    }
    return true;
}

}  // namespace

bool readXmlDocument(const std::string& text, XmlElement& document, std::string& error) {
    document = XmlElement{};
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        error = std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
        return false;
    }
    // Top-level elements become children of the nameless `document`; a partial copy is discarded.
    if (!copyElements(doc, document, 0)) {
        document = XmlElement{};
        error = "elements nested too deeply";
        return false;
    }
    return true;
}

}  // namespace engine
