// The modal Yes/No dialog: a message and two buttons from "MsgboxLayer.csb", faded in over a
// screen; each button runs the caller's callback once and fades the dialog out.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Node.h"

class Msgbox : public engine::Node {
public:
    // The one instance, made on first use and never destroyed. Engine thread only.
    static Msgbox* getInstance();
    void initialize() {}

    // Adds a new dialog showing `text` as the newest child of `parent` (not owned; the dialog goes
    // away with it) and fades it in over 0.3 s. Returns at once. The first press of Yes or No runs
    // that callback (both must be callable) with the dialog still fully shown, then fades the
    // dialog out and removes it; later presses of either button do nothing. Dialogs opened
    // together are independent. When "MsgboxLayer.csb" or one of its named nodes is missing, a
    // log line names it, nothing is shown and neither callback ever runs; the result is false.
    bool openYesNoDialog(engine::Node* parent, std::string text, const std::function<void()>& onYes,
                         const std::function<void()>& onNo);

    static constexpr float kFadeSeconds = 0.3f;

private:
    Msgbox() = default;
};
