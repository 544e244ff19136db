// The ending layer the main screen shows after the last scene: re-read the story, share a closing
// message with the title picture, or restart from the prologue.
#pragma once

namespace engine {
class Node;
}

class OsimaiLayer {
public:
    // Loads "OsimaiLayer.csb", adds its root to `screen` above everything already there and wires
    // the three buttons of its "Panel_bg"; the backdrop takes every touch, so nothing below
    // reacts. `chapter` names the closing share's picture. Returns the root (owned by `screen`),
    // or null with a log line when the file is missing; a missing button is logged and left out.
    static engine::Node* attachTo(engine::Node* screen, int chapter);

    // The restart: story progress and the bonus flags cleared, no hearts and no experience, the
    // progress store saved and dropped, and the prologue played again. Tutorial flags, the review
    // keys, "ad_cnt", the bonus times and the spawn stamp are kept.
    static void restartStory();
};
