// Embeds a Java VM in a native process and boots the desktop Java side in it, so the game talks to
// live Java classes as it would in the app; and calls exported entry points as the Java side does.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct JavaHostOptions {
    std::string classPath;       // the Java side's jar(s), ':'-separated (CMake: VELUMINE_JAR)
    std::string libraryPath;     // the folder holding libvelumine.so, for System.loadLibrary
    std::string writableFolder;  // where the Java side keeps java_calls.log, shares/, analytics.log
    bool checkJni = false;       // -Xcheck:jni: the VM checks every JNI call and warns on stdout
    std::vector<std::string> extraOptions;  // further VM options, e.g. "-Dvelumine.density=3"
    // Takes the Java side's notices for the window (where a shared picture went), on whatever Java
    // thread gives them; none: they go to the log only.
    std::function<void(const std::string&)> onNotice;
};

class JavaHost {
public:
    // Creates the VM (JNI_CreateJavaVM; the calling thread becomes attached), hands it to the
    // engine's JNI helper and boots the Java side (its classes load libvelumine, JNI_OnLoad runs).
    // Null, with a log line, when the VM cannot be made or booted. A process has at most one VM:
    // a second start fails.
    static std::unique_ptr<JavaHost> start(const JavaHostOptions& options);

    // Waits briefly for pending share reports, makes every later JNI call a no-op and detaches
    // the calling thread. The VM itself is not destroyed (that waits for every Java thread and
    // may hang); it ends with the process.
    ~JavaHost();
    JavaHost(const JavaHost&) = delete;
    JavaHost& operator=(const JavaHost&) = delete;

    // Points the Java side at another writable folder (tests give each case a fresh one).
    bool setWritableFolder(const std::string& dir);

    // Calls the native entry point with the exported name `name` (e.g.
    // "Java_jp_tarvenik_library_NativeSupport_onSnsResult") on a new Java thread and waits until
    // it returned (the work it handed over is then queued for the next frame). False when no
    // class of the Java side declares it.
    bool callEntryPointFromJavaThread(const std::string& name);

    // Waits until every share report the Java side has started has been delivered (each is
    // queued for the next frame by then). False on timeout.
    bool waitForShareReports(int timeoutMillis = 5000);

    // Without a VM: calls the exported "Java_..." function `name` of this process with a null
    // environment and object on a new native thread, and waits for it. False when there is no
    // such function.
    static bool callEntryPointFromNativeThread(const std::string& name);

private:
    JavaHost() = default;
    bool callHostBool(const char* method, const char* signature, const std::string* arg, long long millis);
};
