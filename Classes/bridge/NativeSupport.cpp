#include "NativeSupport.h"

#include <atomic>

#include "engine/platform/Jni.h"
#include "engine/platform/Log.h"

namespace jni = engine::jni;

namespace {

constexpr const char* kActivityClass = "com/qelbo/velumine/AppActivity";
constexpr const char* kSupportClass = "jp/tarvenik/library/NativeSupport";

// The running activity, or a null holder. The lookup's class reference is released on return.
// An object of another class is no activity: calling the activity's methods on it would bring the
// process down, so it is treated as none (and said once).
jni::LocalRef<jobject> activityObject() {
    auto rtn = jni::getStaticMethodInfo(kActivityClass, "rtnActivity", "()Ljava/lang/Object;");
    if (!rtn) return {};
    jni::LocalRef<jobject> activity(rtn->env, rtn->env->CallStaticObjectMethod(rtn->classID, rtn->methodID));
    if (jni::clearException(rtn->env, "rtnActivity")) return {};
    if (activity && !rtn->env->IsInstanceOf(activity.get(), rtn->classID)) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true))
            engine::log("jni: rtnActivity gave an object that is not a %s; the activity's calls do nothing", kActivityClass);
        return {};
    }
    return activity;
}

// Calls an int method without arguments on the activity. Releases, in this order, the method
// lookup's class reference and then the activity reference: this call may come on a thread
// that Java never called into, where a local reference would otherwise live for ever.
int callActivityInt(const char* name) {
    jni::LocalRef<jobject> activity = activityObject();
    if (!activity) return 0;
    auto m = jni::getMethodInfo(kActivityClass, name, "()I");
    if (!m) return 0;
    jint result = m->env->CallIntMethod(activity.get(), m->methodID);
    if (jni::clearException(m->env, name)) return 0;
    return static_cast<int>(result);
}

const char* orEmpty(const char* text) { return text ? text : ""; }

}  // namespace

NativeSupport* NativeSupport::getInstance() {
    static NativeSupport* instance = new NativeSupport();
    return instance;
}

int NativeSupport::getBannerHeight() { return callActivityInt("getBannerHeight"); }
int NativeSupport::getBannerWidth() { return callActivityInt("getBannerWidth"); }
int NativeSupport::getDeviceHeight() { return callActivityInt("getDeviceHeight"); }

void NativeSupport::viewInter() {
    jni::LocalRef<jobject> activity = activityObject();
    if (!activity) return;
    auto m = jni::getMethodInfo(kActivityClass, "viewInter", "()V");
    if (!m) return;
    m->env->CallVoidMethod(activity.get(), m->methodID);
    jni::clearException(m->env, "viewInter");
}

// Class-level calls: look up, make the strings in argument order, call, then release the strings
// last made first and the class reference after them (locals die in reverse order).
void NativeSupport::openReview() {
    auto m = jni::getStaticMethodInfo(kSupportClass, "openReview", "()V");
    if (!m) return;
    m->env->CallStaticVoidMethod(m->classID, m->methodID);
    jni::clearException(m->env, "openReview");
}

void NativeSupport::openTwitter_json(const char* imagePath, const char* text) {
    auto m = jni::getStaticMethodInfo(kSupportClass, "openTwitter_json", "(Ljava/lang/String;Ljava/lang/String;)V");
    if (!m) return;
    jni::LocalRef<jstring> jpath = jni::newString(m->env, orEmpty(imagePath));
    jni::LocalRef<jstring> jtext = jni::newString(m->env, orEmpty(text));
    if (!jpath || !jtext) return;
    m->env->CallStaticVoidMethod(m->classID, m->methodID, jpath.get(), jtext.get());
    jni::clearException(m->env, "openTwitter_json");
}

void NativeSupport::sendAnalyticsScreen(const char* name) {
    auto m = jni::getStaticMethodInfo(kSupportClass, "sendAnalyticsScreen", "(Ljava/lang/String;)V");
    if (!m) return;
    jni::LocalRef<jstring> jname = jni::newString(m->env, orEmpty(name));
    if (!jname) return;
    m->env->CallStaticVoidMethod(m->classID, m->methodID, jname.get());
    jni::clearException(m->env, "sendAnalyticsScreen");
}
