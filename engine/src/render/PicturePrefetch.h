// Pictures decoded ahead on worker threads, for the texture cache to take when a screen asks for
// them: the first screen's pictures decode while the engine starts (the window, the settings
// store), each on its own core. Main thread, but for the workers it starts.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/FileUtils.h"

namespace engine {

// A picture file read and decoded, or why not.
struct DecodedPicture {
    bool ok = false;
    std::vector<uint8_t> encoded;  // the file's bytes
    std::vector<uint8_t> pixels;   // RGBA8, or RGB8 for a picture with no alpha (see channels)
    int channels = 4;
    int width = 0, height = 0;
    std::string why;  // when not ok
    FileStamp file;   // the version of the file read
};

// Reads and decodes the file at `path` (absolute). Not ok when the file changed while it was read.
// `onSize`, when given, hears the size the file's header claims once it is read, before the
// decoding.
DecodedPicture decodePictureFile(const std::string& path, const std::function<void(int, int)>& onSize = {});

class PicturePrefetch {
public:
    PicturePrefetch() = default;
    ~PicturePrefetch() { cancelAll(); }
    PicturePrefetch(const PicturePrefetch&) = delete;
    PicturePrefetch& operator=(const PicturePrefetch&) = delete;

    // Starts decoding the files at `paths` (full paths not already pending), shared among a few
    // workers. Does nothing where threads are not available (the browser build).
    void start(const std::vector<std::string>& paths);
    // The decode of `path` when one was started (waiting for it if it is still running), else
    // nothing. Each result is handed out once. While it waits, `whileDecoding` (when given) is
    // told the size of the picture once it is known, and of the others decoded ahead and not yet
    // taken, once each, so the caller can use the wait.
    std::optional<DecodedPicture> take(const std::string& path,
                                       const std::function<void(int, int)>& whileDecoding = {});
    // Stops the workers after the pictures in hand, waits for them, and drops what they decoded
    // and nobody took.
    void cancelAll();

private:
    mutable std::mutex mutex_;
    std::condition_variable done_;
    struct Entry {
        std::optional<DecodedPicture> picture;  // empty while decoding
        int width = 0, height = 0;              // from the file's header, once read (0: not yet)
        bool told = false;                      // its size was told to a caller that waited
    };
    std::map<std::string, Entry> byPath_;
    std::vector<std::thread> workers_;
    bool cancelled_ = false;  // set while cancelAll waits for the workers
};

}  // namespace engine
