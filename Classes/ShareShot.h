// Sharing a snapshot: a node tree drawn off screen into a 640 x 1136 picture, saved as
// "share_N.png" (N the chapter number) in the writable folder, then handed with its message to
// the Java side's share call.
#pragma once

#include <string>

namespace engine {
class Node;
}

namespace ShareShot {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 1136;

// The two share messages, each ending with the store page of this build (BuildConfig).
std::string mainScreenMessage();
std::string endingMessage();

// "share_%d.png" with the chapter number.
std::string pictureName(int chapter);

// Draws `node` with its children into a new picture and saves it as pictureName(chapter). Once
// the write was tried (on the next frame), NativeSupport::openTwitter_json gets the full path and
// `message`. When the write failed, an older picture of that name is removed first, so the path
// names no file (or the path is "" when even that failed); a log line says why. False, with a
// log line and no share, when no picture can be made at all.
bool share(engine::Node* node, int chapter, const std::string& message);

}  // namespace ShareShot
