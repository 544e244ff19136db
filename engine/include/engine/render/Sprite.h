// A node that shows one picture; its content size is the picture's size.
#pragma once

#include <string>

#include "engine/core/Node.h"
#include "engine/render/Texture.h"

namespace engine {

class Sprite : public Node {
public:
    // A sprite of the picture `file`; when the picture is missing the sprite is empty (nothing is
    // drawn, size 0) and a log line names the file.
    static Sprite* create(const std::string& file);
    static Sprite* create();
    bool init() override;
    bool initWithFile(const std::string& file);
    // Shows `file` (through the texture cache); keeps the old picture when the new one is missing.
    bool setTexture(const std::string& file);
    void setTexture(Texture* texture);
    Texture* getTexture() const { return texture_.get(); }
    void draw(Renderer& renderer, const Affine& world, uint8_t opacity) override;

    Sprite() { setAnchorPoint({0.5f, 0.5f}); }

private:
    RefPtr<Texture> texture_;
};

}  // namespace engine
