// An off-screen render target: node trees drawn into a picture of its own, 1 design point per
// pixel, then saved as a PNG (RGBA, with alpha) in the writable folder.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class Node;

class RenderTexture : public Ref {
public:
    // The game's share picture is 640 x 1136. Null (with a log line) for a size below 1 x 1 or when
    // no software surface can be made.
    static RenderTexture* create(int width, int height);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }

    // Starts drawing: clears the whole picture to transparent black.
    void begin();
    // Draws `node` and its children with their current world transforms and the opacity their
    // ancestors give them, as the frame would, with the picture as the design canvas (origin
    // bottom left). Only between begin() and end(); otherwise logs and draws nothing.
    void visit(Node* node);
    // Ends drawing; the picture keeps what was drawn until the next begin().
    void end();

    // The picture as RGBA8, top row first, colour not premultiplied by alpha.
    std::vector<uint8_t> readPixels() const;

    // What saveToFile calls back: (target, full path, saved), or the shorter (target, full path)
    // for callers that do not ask whether the file was written; empty for none.
    class SavedCallback {
    public:
        using Full = std::function<void(RenderTexture*, const std::string& fullPath, bool saved)>;
        SavedCallback() = default;
        SavedCallback(std::nullptr_t) {}
        template <class F>
            requires std::invocable<F&, RenderTexture*, const std::string&, bool>
        SavedCallback(F f) : fn_(std::move(f)) {}
        template <class F>
            requires(std::invocable<F&, RenderTexture*, const std::string&> &&
                     !std::invocable<F&, RenderTexture*, const std::string&, bool>)
        SavedCallback(F f)
            : fn_([f = std::move(f)](RenderTexture* t, const std::string& path, bool) mutable { f(t, path); }) {}
        explicit operator bool() const { return static_cast<bool>(fn_); }
        void operator()(RenderTexture* t, const std::string& path, bool saved) const { fn_(t, path, saved); }

    private:
        Full fn_;
    };

    // Writes the picture as a PNG with its alpha channel to getWritablePath() + fileName (through a
    // temporary file, synced, and a rename; an old file stays as it was when any step fails), then
    // queues `callback` for the start of the next frame with the full path and whether the file
    // was written. The callback runs also when the write failed (a log line says why); this target
    // stays alive until it has run. Returns whether the file was written. Main thread.
    bool saveToFile(const std::string& fileName, SavedCallback callback);

    struct Surface;  // the back end's side, private to the implementation

private:
    RenderTexture();
    ~RenderTexture() override;
    bool init(int width, int height);

    int width_ = 0, height_ = 0;
    bool drawing_ = false;
    std::unique_ptr<Surface> surface_;

    template <class T, class... Args>
    friend T* createWithInit(Args&&... args);
};

}  // namespace engine
