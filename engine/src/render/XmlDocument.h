// An XML document as a plain tree of elements, as the particle descriptions (property lists) need
// it: element names, their text and their child elements; comments, declarations and attributes
// are left out. The back end reads it. Private to engine/src/render.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

struct XmlElement {
    std::string name;
    std::string text;  // the element's first run of character data, entities resolved
    std::vector<XmlElement> children;

    // The first child element called `childName`; null when there is none.
    const XmlElement* child(const std::string& childName) const {
        for (const XmlElement& c : children)
            if (c.name == childName) return &c;
        return nullptr;
    }
};

// Elements nested deeper than this are refused (a damaged file must not exhaust the stack of the
// code walking the tree).
constexpr std::size_t kMaxXmlDepth = 64;

// Reads `text` into `document`, whose children are the document's top elements. False with
// `error` (what is wrong and at which byte) when it is not well-formed XML or nests deeper than
// kMaxXmlDepth.
bool readXmlDocument(const std::string& text, XmlElement& document, std::string& error);

}  // namespace engine
