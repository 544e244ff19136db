#include "engine/ui/ContentCache.h"

#include "engine/platform/Json.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TextCache.h"
#include "engine/render/Texture.h"
#include "engine/ui/SceneReader.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

std::vector<void (*)()>& releases() {
    static auto* added = new std::vector<void (*)()>();  // main thread, like the caches themselves
    return *added;
}

void releaseAdded() {
    for (void (*release)() : releases()) release();
}

}  // namespace

void addContentRelease(void (*release)()) {
    if (std::find(releases().begin(), releases().end(), release) == releases().end()) releases().push_back(release);
}

void releaseUnusedContent() {
    TextureCache::getInstance()->removeUnused();
    TextCache::get().removeUnused();
    // Documents in use are shared: letting go of the kept ones frees only the others.
    Json::releaseKeptDocuments();
    SceneReader::releaseKeptFiles();
    ParticleSystem::releaseKeptDescriptions();
    releaseAdded();
}

void releaseAllContent() {
    TextureCache::getInstance()->removeAll();
    TextCache::get().removeAll();
    Json::releaseKeptDocuments();
    SceneReader::releaseKeptFiles();
    ParticleSystem::releaseKeptDescriptions();
    releaseAdded();
}

}  // namespace engine
