// Laid-out and rendered texts shared by every label of every screen: a text shown again at the same
// size, width, colour and alignment is neither measured nor drawn again. Rendered pictures are kept
// within a byte budget, least recently used first out among those no label shows. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

struct TextLayout;
class Texture;
enum class LineAlign;

class TextCache {
public:
    static TextCache& get();

    // The lines of `text` (already sanitized) at `pixelSize`, wrapped at `wrapWidth` pixels (0: no
    // wrapping), in the current font; broken where those of `breakAs` break when it is given (a
    // text being revealed; see layoutText). Never null; an empty layout when there is no font.
    std::shared_ptr<const TextLayout> layout(const std::string& text, int pixelSize, float wrapWidth,
                                             const std::string& breakAs = {});
    // The picture of that layout in `rgb`, lines aligned by `align`. Shared between labels: its
    // pixels must never be replaced. Null when the layout is empty.
    Texture* picture(const std::string& text, int pixelSize, float wrapWidth, const std::string& breakAs, Color3B rgb,
                     LineAlign align);

    // Bytes of rendered pictures kept at most (1 MiB to begin with).
    void setBudget(std::size_t bytes);
    std::size_t budget() const { return budget_; }
    std::size_t bytesHeld() const { return pictureBytes_; }
    std::size_t pictureCount() const { return pictures_.size(); }
    // Lets go of every picture no label shows and every layout no label holds (memory pressure).
    void removeUnused();
    void removeAll();

private:
    TextCache() = default;
    void forgetOtherFonts();
    void trim();

    struct Picture {
        RefPtr<Texture> texture;
        std::size_t bytes = 0;
        std::list<std::string>::iterator age;  // place in pictureAges_
    };
    uint64_t generation_ = 0;  // the font the entries were made with
    std::unordered_map<std::string, std::shared_ptr<const TextLayout>> layouts_;
    std::unordered_map<std::string, Picture> pictures_;
    std::list<std::string> pictureAges_;  // keys, most recently used first
    std::size_t pictureBytes_ = 0;
    std::size_t budget_ = std::size_t(1) << 20;
};

}  // namespace engine
