// Short notices the launcher draws over the game: a toast that fades (where a shared picture went,
// sound switched off) and a standing notice shown while a condition holds (progress that cannot
// be saved). Drawn in the frame's overlay, so a change on screen is a changed frame. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {
class Label;
class Renderer;
}  // namespace engine

namespace desktop {

class Notices {
public:
    static constexpr float kFadeIn = 0.25f, kHold = 2.5f, kFadeOut = 0.5f;  // seconds of frame time

    Notices();
    ~Notices();
    Notices(const Notices&) = delete;
    Notices& operator=(const Notices&) = delete;

    // Shows `text` as a toast from now, replacing the one on show (a log line says it too).
    void showToast(const std::string& text);
    // The standing notice; "" takes it away. Setting the text it already shows changes nothing.
    void setStanding(const std::string& text);
    // Moves the toast's fade on by dt seconds of frame time.
    void advance(float dt);
    // Draws what is on show on the design canvas of `design` size.
    void draw(engine::Renderer& renderer, engine::Size design);

    // True while what is on show changes from frame to frame (a toast fading): a loop that sleeps
    // on a still screen must go on running frames meanwhile.
    bool isChanging() const { return !toast_.empty(); }
    // Seconds of frame time until what is on show next changes: 0 while a toast fades in or
    // out, the rest of its hold while it stands still, infinity with no toast.
    double quietFor() const;
    const std::string& toastText() const { return toast_; }  // "" once the toast has faded
    uint8_t toastOpacity() const;
    const std::string& standingText() const { return standing_; }

private:
    std::string toast_;
    float toastAge_ = 0.f;
    std::string standing_;
    engine::RefPtr<engine::Label> toastLabel_;     // made on first use: the font may come late
    engine::RefPtr<engine::Label> standingLabel_;
};

}  // namespace desktop
