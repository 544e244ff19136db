// The work behind the entry points the Java side calls: each report becomes a custom event raised
// on the engine thread, and the reward report is guarded by the saved flag "here_check". Nothing
// here is JNI's, so the browser's stand-in for the Java side reports through the same work.
#pragma once

#include <functional>

class JavaCallbacks {
public:
    // Any thread: returns at once; the event `name` (a string that lives for the whole process)
    // is raised with empty user data at the start of the engine's next frame.
    static void postEvent(const char* name);
    // Any thread: returns at once; raiseIfHereChecked runs at the start of the engine's next frame.
    static void postGuardedReward();

    // Engine thread: when "here_check" (default false) is true, stores it false and flushes the
    // settings store, then raises events::kRewardCompleted. Otherwise changes and raises nothing.
    static void raiseIfHereChecked();

    // Tests only: replaces the hand-over to the engine thread (Director::runOnMainThread by
    // default; an empty function restores it). Set it while no entry point can run.
    using HandOver = std::function<void(std::function<void()>)>;
    static void setHandOverForTesting(HandOver handOver);
};
