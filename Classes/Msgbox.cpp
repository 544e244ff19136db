#include "Msgbox.h"

#include <memory>

#include "SettingsKeys.h"
#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

constexpr const char* kLayoutFile = "MsgboxLayer.csb";

template <class T>
T* need(Node* parent, const char* name) {
    T* found = findChild<T>(parent, name);
    if (!found) log("dialog: \"%s\" has no \"%s\" where it should be; no dialog shown", kLayoutFile, name);
    return found;
}

void playAnswerSound() {
    if (settings().get(keys::kSoundOff)) return;
    Director::getInstance()->getAudio().playEffect("res/ok.mp3", false, 1.0f, 0.0f, 1.0f);
}

}  // namespace

Msgbox* Msgbox::getInstance() {
    static Msgbox* instance = [] {
        auto* made = new Msgbox();
        made->initialize();
        return made;
    }();
    return instance;
}

bool Msgbox::openYesNoDialog(Node* parent, std::string text, const std::function<void()>& onYes,
                             const std::function<void()>& onNo) {
    if (!parent) return false;
    RefPtr<Node> root(SceneReader::createNodeWithFile(kLayoutFile));
    if (!root) {
        log("dialog: \"%s\" could not be loaded; no dialog shown", kLayoutFile);
        return false;
    }
    // A dialog without its backdrop, box, buttons or message would either not be modal or leave
    // the player a question they cannot read or answer: show none.
    auto* backdrop = need<Layout>(root.get(), "Panel_bg");
    Node* box = backdrop ? need<Node>(backdrop, "dialog") : nullptr;
    auto* yes = box ? need<Button>(box, "btn_yes") : nullptr;
    auto* no = yes ? need<Button>(box, "btn_no") : nullptr;
    auto* msg = no ? need<Text>(box, "msg") : nullptr;
    if (!msg) return false;

    backdrop->setTouchEnabled(true);
    backdrop->setSwallowTouches(true);
    if (auto* ok = findChild<Button>(box, "btn_ok")) {
        // Out of play but still laid out: no touches, fully transparent.
        ok->setTouchEnabled(false);
        ok->setOpacity(0);
        ok->setSwallowTouches(true);
    }
    yes->setSwallowTouches(true);
    no->setSwallowTouches(true);
    msg->setString(text);

    // Shared by both buttons: the first answer closes the dialog, and a tap during the fade-out
    // (on either button) must not run a callback again.
    auto answered = std::make_shared<bool>(false);
    Node* dialog = root.get();  // the parent keeps it alive while its buttons can be pressed
    auto wire = [answered, dialog](Button* button, std::function<void()> callback) {
        button->addTouchEventListener([answered, dialog, callback](Ref*, TouchEventType type) {
            if (type != TouchEventType::ENDED || *answered) return;
            *answered = true;
            RefPtr<Node> keep(dialog);  // the callback may take the dialog's parent away
            playAnswerSound();
            if (callback) callback();
            dialog->stopAllActions();  // an answer during the fade-in fades out from where it got to
            dialog->runAction(Sequence::create(FadeOut::create(kFadeSeconds), RemoveSelf::create(true)));
        });
    };
    wire(yes, onYes);
    wire(no, onNo);

    root->setOpacity(0);
    parent->addChild(root.get(), root->getLocalZOrder());
    root->runAction(FadeIn::create(kFadeSeconds));
    return true;
}
