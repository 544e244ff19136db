#include "JavaHost.h"

#include <dlfcn.h>
#include <jni.h>

#include <mutex>
#include <string>
#include <thread>

#include "engine/platform/Jni.h"
#include "engine/platform/Log.h"

namespace jni = engine::jni;

#ifndef VELUMINE_JVM_LIBRARY
#define VELUMINE_JVM_LIBRARY ""
#endif

namespace {

constexpr const char* kHostClass = "com/qelbo/velumine/DesktopHost";

// DesktopHost.hostLog: the Java side's diagnostic lines join the native log (a window's log file).
void JNICALL hostLog(JNIEnv* env, jclass, jstring line) {
    if (!line) return;
    const char* text = env->GetStringUTFChars(line, nullptr);
    if (!text) return;  // out of memory; the VM has an exception pending for the caller
    engine::log("%s", text);
    env->ReleaseStringUTFChars(line, text);
}

// Where DesktopHost.hostNotice goes. A native registered with the VM has no place for our own
// data, and a process has one VM, so this is the one taker (set while a JavaHost lives).
std::mutex noticeMutex;
std::function<void(const std::string&)> noticeTaker;

void JNICALL hostNotice(JNIEnv* env, jclass, jstring text) {
    if (!text) return;
    std::string notice = jni::toUtf8(env, text);
    std::lock_guard<std::mutex> lock(noticeMutex);
    if (noticeTaker) noticeTaker(notice);
}

// Registers hostLog and hostNotice and tells the Java side to use them; false (nothing changed)
// when it cannot.
bool takeJavaLog(JNIEnv* env) {
    jclass host = env->FindClass(kHostClass);
    if (!host) {
        env->ExceptionClear();
        return false;
    }
    JNINativeMethod methods[] = {
        {const_cast<char*>("hostLog"), const_cast<char*>("(Ljava/lang/String;)V"), reinterpret_cast<void*>(&hostLog)},
        {const_cast<char*>("hostNotice"), const_cast<char*>("(Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&hostNotice)},
    };
    bool ok = env->RegisterNatives(host, methods, 2) == JNI_OK;
    if (ok) {
        jmethodID use = env->GetStaticMethodID(host, "useHostLog", "()V");
        if (use) env->CallStaticVoidMethod(host, use);
    }
    ok = ok && !env->ExceptionCheck();
    env->ExceptionClear();
    env->DeleteLocalRef(host);
    return ok;
}

// The two functions of libjvm the host calls. The library is loaded on the first start only: a
// run without the Java side never maps it (it is large, and starts threads of its own).
struct JvmEntry {
    jint(JNICALL* getCreated)(JavaVM**, jsize, jsize*) = nullptr;
    jint(JNICALL* create)(JavaVM**, void**, void*) = nullptr;
};

const JvmEntry* loadJvm() {
    static const JvmEntry entry = [] {
        JvmEntry e;
        void* lib = nullptr;
        std::string tried;
        // The JDK's library found when the launcher was built, then the one the loader finds.
        for (const char* name : {VELUMINE_JVM_LIBRARY, "libjvm.so"}) {
            if (!*name) continue;
            lib = dlopen(name, RTLD_NOW | RTLD_GLOBAL);
            if (lib) break;
            const char* why = dlerror();
            tried += std::string(tried.empty() ? "" : "; ") + (why ? why : name);
        }
        if (!lib) {
            engine::log("JavaHost: cannot load the Java VM library (%s)", tried.c_str());
            return e;
        }
        e.getCreated = reinterpret_cast<decltype(e.getCreated)>(dlsym(lib, "JNI_GetCreatedJavaVMs"));
        e.create = reinterpret_cast<decltype(e.create)>(dlsym(lib, "JNI_CreateJavaVM"));
        if (!e.getCreated || !e.create) {
            engine::log("JavaHost: the Java VM library lacks its entry points");
            e = JvmEntry{};
        }
        return e;
    }();
    return entry.create ? &entry : nullptr;
}

}  // namespace

std::unique_ptr<JavaHost> JavaHost::start(const JavaHostOptions& o) {
    const JvmEntry* jvm = loadJvm();
    if (!jvm) return nullptr;
    JavaVM* existing = nullptr;
    jsize count = 0;
    if (jvm->getCreated(&existing, 1, &count) == JNI_OK && count > 0) {
        engine::log("JavaHost: a Java VM already runs in this process");
        return nullptr;
    }
    std::vector<std::string> texts = {"-Djava.class.path=" + o.classPath, "-Djava.library.path=" + o.libraryPath,
                                      "-Dvelumine.dataDir=" + o.writableFolder, "-Xrs"};
    if (o.checkJni) texts.push_back("-Xcheck:jni");
    texts.insert(texts.end(), o.extraOptions.begin(), o.extraOptions.end());
    std::vector<JavaVMOption> options(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        options[i].optionString = texts[i].data();
        options[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jint rc = jvm->create(&vm, reinterpret_cast<void**>(&env), &args);
    if (rc != JNI_OK) {
        engine::log("JavaHost: JNI_CreateJavaVM failed (%d)", static_cast<int>(rc));
        return nullptr;
    }
    jni::setJavaVM(vm);
    jni::cacheClassLoaderOf(kHostClass);
    {
        std::lock_guard<std::mutex> lock(noticeMutex);
        noticeTaker = o.onNotice;
    }
    if (!takeJavaLog(env)) engine::log("JavaHost: the Java side's lines stay on the terminal");
    std::unique_ptr<JavaHost> host(new JavaHost());
    if (!host->callHostBool("boot", "(Ljava/lang/String;)Z", &o.writableFolder, 0)) {
        engine::log("JavaHost: the Java side did not boot (class path %s)", o.classPath.c_str());
        host.reset();  // leaves no VM for the engine: every call becomes a no-op
        return nullptr;
    }
    engine::log("JavaHost: Java VM started (class path %s)", o.classPath.c_str());
    return host;
}

JavaHost::~JavaHost() {
    JavaVM* vm = jni::getJavaVM();
    if (!vm) return;
    waitForShareReports(1000);
    {
        std::lock_guard<std::mutex> lock(noticeMutex);
        noticeTaker = nullptr;
    }
    jni::setJavaVM(nullptr);
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK) vm->DetachCurrentThread();
}

bool JavaHost::callHostBool(const char* method, const char* signature, const std::string* arg, long long millis) {
    auto m = jni::getStaticMethodInfo(kHostClass, method, signature);
    if (!m) return false;
    jboolean ok = JNI_FALSE;
    if (arg) {
        jni::LocalRef<jstring> s = jni::newString(m->env, *arg);
        if (!s) return false;
        ok = m->env->CallStaticBooleanMethod(m->classID, m->methodID, s.get());
    } else {
        ok = m->env->CallStaticBooleanMethod(m->classID, m->methodID, static_cast<jlong>(millis));
    }
    if (jni::clearException(m->env, method)) return false;
    return ok == JNI_TRUE;
}

bool JavaHost::setWritableFolder(const std::string& dir) {
    auto m = jni::getStaticMethodInfo(kHostClass, "setWritableFolder", "(Ljava/lang/String;)V");
    if (!m) return false;
    jni::LocalRef<jstring> s = jni::newString(m->env, dir);
    if (!s) return false;
    m->env->CallStaticVoidMethod(m->classID, m->methodID, s.get());
    return !jni::clearException(m->env, "setWritableFolder");
}

bool JavaHost::callEntryPointFromJavaThread(const std::string& name) {
    return callHostBool("callEntryPoint", "(Ljava/lang/String;)Z", &name, 0);
}

bool JavaHost::waitForShareReports(int timeoutMillis) {
    return callHostBool("awaitReports", "(J)Z", nullptr, timeoutMillis);
}

bool JavaHost::callEntryPointFromNativeThread(const std::string& name) {
    // Only the JNI entry points: the name comes from a script and must not reach any other symbol.
    if (name.rfind("Java_", 0) != 0) return false;
    using EntryPoint = void (*)(JNIEnv*, jobject);
    auto fn = reinterpret_cast<EntryPoint>(dlsym(RTLD_DEFAULT, name.c_str()));
    if (!fn) return false;
    std::thread caller([fn] { fn(nullptr, nullptr); });
    caller.join();
    return true;
}
