// What the engine-side fuzz targets share: the shipped content as the file lookup's root, a
// silent log, a small headless canvas to draw into, and the frame's release pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {
class Node;
}

namespace fuzz {

// Once per process: content root, search folders, a canvas and a view.
void setUp();
// Draws `node` into the canvas, as a frame would.
void draw(engine::Node* node);
// Releases what the input made (the end of a frame).
void endInput();

inline std::string text(const uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
