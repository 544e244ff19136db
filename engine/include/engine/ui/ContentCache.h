// Everything kept between screens so a screen opens from memory: decoded pictures, rendered texts
// and parsed content files. Main thread.
#pragma once

namespace engine {

// Lets go of what no screen holds now (memory pressure); it is made again when next needed.
void releaseUnusedContent();
// Lets go of everything kept, as at start-up (a cold start, tests).
void releaseAllContent();
// Lets a cache kept outside the engine (the game's) go with the engine's own: `release` runs in
// every releaseUnusedContent and releaseAllContent from now on (once, however often it is added).
void addContentRelease(void (*release)());

}  // namespace engine
