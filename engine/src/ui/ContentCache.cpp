#include "engine/ui/ContentCache.h"

#include "engine/platform/Json.h"
#include "engine/render/TextCache.h"
#include "engine/render/Texture.h"
#include "engine/ui/SceneReader.h"

namespace engine {

void releaseUnusedContent() {
    TextureCache::getInstance()->removeUnused();
    TextCache::get().removeUnused();
    // Documents in use are shared: letting go of the kept ones frees only the others.
    Json::releaseKeptDocuments();
    SceneReader::releaseKeptFiles();
}

void releaseAllContent() {
    TextureCache::getInstance()->removeAll();
    TextCache::get().removeAll();
    Json::releaseKeptDocuments();
    SceneReader::releaseKeptFiles();
}

}  // namespace engine
