// Builds a node tree from one of our scene files (".csb" names; readable JSON, see
// docs/scene-files.md). Faults are logged with the file's name and the loader goes on.
#pragma once

#include <string>
#include <vector>

namespace engine {

class Node;

class SceneReader {
public:
    // The root node of the scene file `name` (a bare name is found through the file lookup),
    // marked for automatic release; the caller adds it to the tree or retains it. Null, with a log
    // line, when the file is missing or is not a scene file. A node of an unknown type or that is
    // not an object is left out with its subtree; a property of the wrong type is ignored and the
    // node keeps its default. A damaged spot in the text (a flipped or missing byte, a file cut
    // short) loses the member or node it sits in, and the rest of the file is kept. Every fault
    // gives a log line naming the file and the node or the spot. Never throws.
    // The shipped layouts are also built into the library: where the file of one of them is
    // missing, unreadable, not a scene file or damaged anywhere in its text, its built-in copy is
    // read instead, with one log line. (Its pictures still come from disk.)
    static Node* createNodeWithFile(const std::string& name);
    // The picture files the scene file `name` names (its nodes' images and button states), read
    // as createNodeWithFile reads it (built-in copy included) and kept for it; none when it
    // cannot be read. For decoding a screen's pictures ahead (TextureCache::prefetch).
    static std::vector<std::string> picturesOf(const std::string& name);
    // A file read again with the same bytes is not parsed again; this lets go of the parsed files
    // kept for that.
    static void releaseKeptFiles();
    // The same from the text of a scene file already read; `name` only labels the log lines, and
    // nothing is recorded in loadedPaths().
    static Node* createNodeWithText(const std::string& text, const std::string& name);

    // While on, the full path of every file a root was built from is appended to loadedPaths().
    // Off by default. Main thread only.
    static void setRecordJsonPath(bool on);
    static bool isRecordJsonPath();
    static const std::vector<std::string>& loadedPaths();
    static void clearLoadedPaths();
};

}  // namespace engine
