// The engine's bridge to the Java virtual machine: the process's JavaVM, each thread's JNIEnv,
// method lookup by class path, name and signature, and RAII holders for Java references and strings.
#pragma once

#include <jni.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace engine::jni {

// --- the virtual machine ---

// Installs the process's VM: from JNI_OnLoad, or from a host that created the VM itself.
// Any thread. Null forgets it; afterwards every lookup fails and every call is a no-op.
void setJavaVM(JavaVM* vm);
JavaVM* getJavaVM();
// A host that runs without a Java side on purpose (and says so once) makes the lookups without
// a VM quiet: they still fail, with no log line each. Any thread.
void setQuietWithoutVM(bool quiet);

// Remembers the class loader that loaded `classPath` ("a/b/C"), so that threads attached by
// native code, whose FindClass only sees the system classes, still find the app's classes.
// Call it where FindClass sees the app (JNI_OnLoad, or a host that set the class path).
// Returns false (with a log line) when the class is not found; an earlier loader is then kept.
bool cacheClassLoaderOf(const char* classPath);
// Remembers `loader` (a java.lang.ClassLoader; a global reference is kept) as the app's loader.
// False when it is not a class loader.
bool setClassLoader(JNIEnv* env, jobject loader);

// The calling thread's environment, attaching the thread (as a daemon) when it is not yet
// attached. A thread attached here is detached automatically when it ends. Null without a VM
// or when attaching fails. Valid on the calling thread only, until it ends or is detached.
JNIEnv* getEnv();

// Clears a pending Java exception. Returns true (with one log line naming `where`) when there
// was one. Every call into Java should be followed by this before the next JNI call.
bool clearException(JNIEnv* env, const char* where);

// --- references ---

// A local reference, deleted when the holder goes away. Move-only; valid on the thread whose
// environment it was made with.
template <typename T>
class LocalRef {
public:
    LocalRef() = default;
    LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    ~LocalRef() { reset(); }
    LocalRef(LocalRef&& o) noexcept : env_(o.env_), ref_(std::exchange(o.ref_, nullptr)) {}
    LocalRef& operator=(LocalRef&& o) noexcept {
        if (this != &o) {
            reset();
            env_ = o.env_;
            ref_ = std::exchange(o.ref_, nullptr);
        }
        return *this;
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;

    T get() const { return ref_; }
    JNIEnv* env() const { return env_; }
    explicit operator bool() const { return ref_ != nullptr; }
    // Hands the reference over to the caller, who must delete it.
    T release() { return std::exchange(ref_, nullptr); }
    void reset() {
        if (ref_ && env_) env_->DeleteLocalRef(ref_);
        ref_ = nullptr;
    }

private:
    JNIEnv* env_ = nullptr;
    T ref_ = nullptr;
};

// A Java string holding the text of `utf8` (real UTF-8, four-byte characters included; a
// malformed byte reads as U+FFFD). Null holder when the string cannot be made.
LocalRef<jstring> newString(JNIEnv* env, std::string_view utf8);
// The UTF-8 text of a Java string; "" for null.
std::string toUtf8(JNIEnv* env, jstring s);
// UTF-8 to UTF-16 code units, as newString sends them (exposed for tests).
std::u16string utf8ToUtf16(std::string_view utf8);

// --- method lookup ---

// The result of a lookup: the calling thread's environment, a local reference to the class
// (deleted with the holder) and the method's id. Move-only; valid on the thread that looked
// it up.
class MethodInfo {
public:
    MethodInfo(JNIEnv* env, jclass cls, jmethodID id) : env(env), classID(cls), methodID(id) {}
    ~MethodInfo() {
        if (classID) env->DeleteLocalRef(classID);
    }
    MethodInfo(MethodInfo&& o) noexcept
        : env(o.env), classID(std::exchange(o.classID, nullptr)), methodID(o.methodID) {}
    MethodInfo& operator=(MethodInfo&&) = delete;
    MethodInfo(const MethodInfo&) = delete;
    MethodInfo& operator=(const MethodInfo&) = delete;

    JNIEnv* env;
    jclass classID;
    jmethodID methodID;
};

// Looks up a static method of the class at `classPath` ("a/b/C"). Nothing, with one log line
// and no pending exception left behind, when there is no VM, or the class or the method is
// missing.
std::optional<MethodInfo> getStaticMethodInfo(const char* classPath, const char* name, const char* signature);
// The same for an instance method.
std::optional<MethodInfo> getMethodInfo(const char* classPath, const char* name, const char* signature);

// A local reference to the class at `classPath`, tried with FindClass and then with the
// cached app class loader. Null (no log line, no pending exception) when it is not found.
LocalRef<jclass> findClass(JNIEnv* env, const char* classPath);

}  // namespace engine::jni
