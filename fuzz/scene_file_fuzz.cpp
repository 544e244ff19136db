// The scene-file reader: any bytes as a scene file, the tree built, walked and drawn.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "engine/core/Node.h"
#include "engine/platform/Log.h"
#include "engine/ui/SceneReader.h"

namespace {
std::size_t walk(engine::Node* n) {
    std::size_t count = 1;
    (void)n->getContentSize();
    for (engine::Node* c : n->getChildren()) count += walk(c);
    return count;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::setUp();
    {
        engine::LogCapture quiet(true);
        engine::RefPtr<engine::Node> root(engine::SceneReader::createNodeWithText(fuzz::text(data, size), "fuzz.csb"));
        if (root) {
            walk(root.get());
            fuzz::draw(root.get());
        }
    }
    fuzz::endInput();
    return 0;
}
