#include "ShareShot.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "BuildConfig.h"
#include "bridge/NativeSupport.h"
#include "engine/core/Node.h"
#include "engine/platform/Log.h"
#include "engine/render/RenderTexture.h"

namespace ShareShot {

namespace {

// After a failed write: whether the path may still be handed over. An older picture of the
// same name must not be posted in place of the one the player meant to share, so it goes; if it
// cannot, nothing is shared. Anything else in the way (a folder) names no picture, and the Java
// side refuses it.
bool mayHandOver(const std::string& fullPath) {
    std::error_code ec;
    std::filesystem::remove(fullPath, ec);
    if (!std::filesystem::exists(fullPath, ec) && !ec) {
        engine::log("share: \"%s\" was not written; sharing without a picture", fullPath.c_str());
        return true;
    }
    if (!std::filesystem::is_regular_file(fullPath, ec)) {
        engine::log("share: \"%s\" was not written and what stands in its place cannot be removed; "
                    "sharing without a picture", fullPath.c_str());
        return true;
    }
    engine::log("share: \"%s\" was not written and an older picture of that name cannot be removed; "
                "nothing shared", fullPath.c_str());
    return false;
}

}  // namespace

std::string mainScreenMessage() { return std::string("这就是恋爱吧。\n\n#Velumine\n") + BuildConfig::kStoreLink; }

std::string endingMessage() { return std::string("我也是因为这款APP变得亮恋爱了呢。\n\n#Velumine\n") + BuildConfig::kStoreLink; }

std::string pictureName(int chapter) {
    char name[32];
    std::snprintf(name, sizeof name, "share_%d.png", chapter);
    return name;
}

bool share(engine::Node* node, int chapter, const std::string& message) {
    engine::RefPtr<engine::RenderTexture> target(engine::RenderTexture::create(kWidth, kHeight));
    if (!target) {
        engine::log("share: no picture could be made; nothing shared");
        return false;
    }
    target->begin();
    target->visit(node);
    target->end();
    target->saveToFile(pictureName(chapter),
                       [message](engine::RenderTexture*, const std::string& fullPath, bool saved) {
                           // The full path, also after a failed write: the Java side finds no
                           // picture there and reports no share.
                           if (saved || mayHandOver(fullPath))
                               NativeSupport::openTwitter_json(fullPath.c_str(), message.c_str());
                       });
    return true;
}

}  // namespace ShareShot
