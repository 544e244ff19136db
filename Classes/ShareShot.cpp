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

// The path to hand over after a failed write: an older picture of the same name must not be
// posted in place of the one the player meant to share.
std::string pathNamingNoFile(const std::string& fullPath) {
    std::error_code ec;
    std::filesystem::remove(fullPath, ec);
    if (!std::filesystem::exists(fullPath, ec) && !ec) {
        engine::log("share: \"%s\" was not written; sharing without a picture", fullPath.c_str());
        return fullPath;
    }
    engine::log("share: \"%s\" was not written and an older picture of that name cannot be removed; "
                "sharing without a picture", fullPath.c_str());
    return "";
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
                           const std::string path = saved ? fullPath : pathNamingNoFile(fullPath);
                           NativeSupport::openTwitter_json(path.c_str(), message.c_str());
                       });
    return true;
}

}  // namespace ShareShot
