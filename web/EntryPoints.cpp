/*
 * Looks a name up in a fixed table and runs the handler stored under it, which either posts
 * through JavaCallbacks or does nothing; WebHost::callEntryPoint passes its names here.
 */
#include "EntryPoints.h"

#include <functional>
#include <map>

#include "GameEvents.h"
#include "bridge/JavaCallbacks.h"

namespace web {

bool callEntryPoint(const std::string& name) {
    // Built on the first call and kept for later ones; the handlers capture nothing, so they
    // depend on no caller's state.
    static const std::map<std::string, std::function<void()>> entryPoints = {
        {"Java_jp_tarvenik_library_NativeSupport_onSnsResult", [] { JavaCallbacks::postEvent(events::kShareFinished); }},
        {"Java_jp_tarvenik_library_NativeSupport_onSnsResultTxt", [] { JavaCallbacks::postEvent(events::kTextShareResult); }},
        {"Java_com_tarvenik_plexar_AppActivity_unityconversion", [] { JavaCallbacks::postGuardedReward(); }},
        {"Java_com_tarvenik_plexar_AppActivity_interclose", [] { JavaCallbacks::postGuardedReward(); }},
        {"Java_com_tarvenik_plexar_AppActivity_drawanswer", [] { JavaCallbacks::postGuardedReward(); }},
        // The icon-ad module's callbacks: nothing to do, as on the desktop.
        {"Java_net_nend_NendModule_NendIconModule_onReceiveIconAd", [] {}},
        {"Java_net_nend_NendModule_NendIconModule_onFailedIconAd", [] {}},
        {"Java_net_nend_NendModule_NendIconModule_onClickIconAd", [] {}},
    };
    auto it = entryPoints.find(name);
    // The match is exact, case included: a bare "interclose" without its Java_ prefix ends here.
    if (it == entryPoints.end()) return false;
    // An empty handler still leads to true, so the result tells a known name, not that something
    // was posted.
    it->second();
    return true;
}

}  // namespace web
