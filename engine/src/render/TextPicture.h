// The picture of a text that one label keeps to itself while the text is typed out. When the
// text grows along the same lines (every line but the last as it was, new lines only below), only
// the pixels that change are composed again, and the picture tells renderers that only they
// changed: a character costs the same however much of the page is already shown. Any other
// change composes the picture whole. The picture is made the size of the whole page, so it keeps
// its size while the text grows; the text takes its top left (layout width x height), and the
// rest is clear. Private to engine/src/render. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"

namespace engine {

struct TextLayout;

class TextPicture {
public:
    // The picture of `layout` at `pixelSize` in `rgb`, lines aligned left, at least `room` pixels
    // large (the whole page's size). Inside the layout's box its pixels are exactly those
    // renderText gives. Null when the layout is empty.
    Texture* show(const std::shared_ptr<const TextLayout>& layout, int pixelSize, Color3B rgb, int roomWidth,
                  int roomHeight);

private:
    bool grow(const TextLayout& next);
    void composeWhole(const TextLayout& next, int width, int height);

    RefPtr<Texture> texture_;
    std::shared_ptr<const TextLayout> layout_;  // what the picture shows now
    int pixelSize_ = 0;
    Color3B rgb_;
    uint64_t generation_ = 0;  // the font it was drawn with
    std::vector<uint8_t> scratch_;  // the pixels being composed
};

}  // namespace engine
