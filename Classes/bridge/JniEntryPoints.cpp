// Every native method the Java side calls, in one place. Each entry point only forwards; the Java
// side may call them on any of its threads, and JavaCallbacks hands the work to the engine thread.
//
// The nend icon-ad module's callbacks are declared by its class net.nend.NendModule.NendIconModule
// (path "net/nend/NendModule/NendIconModule"); the game does nothing with them.
#include <jni.h>

#include "GameEvents.h"
#include "JavaCallbacks.h"

#include "engine/platform/Jni.h"

extern "C" {

// Keeps the VM and the app's class loader. Loaded from a class of the app, so FindClass sees the
// app's classes here; threads the engine attaches later will go through this loader.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    engine::jni::setJavaVM(vm);
    if (!engine::jni::cacheClassLoaderOf("com/qelbo/velumine/AppActivity"))
        engine::jni::cacheClassLoaderOf("jp/tarvenik/library/NativeSupport");
    return JNI_VERSION_1_6;
}

// --- jp.tarvenik.library.NativeSupport: share results ---
JNIEXPORT void JNICALL Java_jp_tarvenik_library_NativeSupport_onSnsResult(JNIEnv*, jobject) {
    JavaCallbacks::postEvent(events::kShareFinished);
}
JNIEXPORT void JNICALL Java_jp_tarvenik_library_NativeSupport_onSnsResultTxt(JNIEnv*, jobject) {
    JavaCallbacks::postEvent(events::kTextShareResult);
}

// --- com.tarvenik.plexar.AppActivity: reward reports guarded by "here_check" ---
JNIEXPORT void JNICALL Java_com_tarvenik_plexar_AppActivity_unityconversion(JNIEnv*, jobject) {
    JavaCallbacks::postGuardedReward();
}
JNIEXPORT void JNICALL Java_com_tarvenik_plexar_AppActivity_interclose(JNIEnv*, jobject) {
    JavaCallbacks::postGuardedReward();
}
JNIEXPORT void JNICALL Java_com_tarvenik_plexar_AppActivity_drawanswer(JNIEnv*, jobject) {
    JavaCallbacks::postGuardedReward();
}

// --- net.nend.NendModule.NendIconModule: icon-ad callbacks, nothing to do ---
JNIEXPORT void JNICALL Java_net_nend_NendModule_NendIconModule_onReceiveIconAd(JNIEnv*, jobject) {}
JNIEXPORT void JNICALL Java_net_nend_NendModule_NendIconModule_onFailedIconAd(JNIEnv*, jobject) {}
JNIEXPORT void JNICALL Java_net_nend_NendModule_NendIconModule_onClickIconAd(JNIEnv*, jobject) {}

}  // extern "C"
