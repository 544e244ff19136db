// Everything kept between screens so a screen opens from memory: decoded pictures, rendered texts
// and parsed content files. Main thread.
#pragma once

namespace engine {

// Lets go of what no screen holds now (memory pressure); it is made again when next needed.
void releaseUnusedContent();
// Lets go of everything kept, as at start-up (a cold start, tests).
void releaseAllContent();

}  // namespace engine
