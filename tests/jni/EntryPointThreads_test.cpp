// Many threads calling the entry points while the frame loop runs: every call's work runs once, on
// the engine thread, in the order each thread made its calls, and raises exactly its own event.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <map>
#include <thread>

#include "bridge/JavaCallbacks.h"
#include "JvmSupport.h"
#include "engine/core/Director.h"
#include "engine/platform/Jni.h"
#include "engine/platform/UserDefault.h"

extern "C" {
void Java_jp_tarvenik_library_NativeSupport_onSnsResult(JNIEnv*, jobject);
void Java_jp_tarvenik_library_NativeSupport_onSnsResultTxt(JNIEnv*, jobject);
void Java_com_tarvenik_plexar_AppActivity_unityconversion(JNIEnv*, jobject);
}

namespace {

constexpr int kThreads = 8;
constexpr int kCalls = 10000;

// Call i of every calling thread (the same rule as the Java helper velumine.test.Stress).
int kindOfCall(int i) { return i % 1000 == 999 ? 2 : i % 2; }
const char* const kEventOfKind[] = {"sended", "sns_share_result_txt", "unityAdsVideCompleted"};

struct Job {
    int caller = -1;
    int seq = -1;
};

// The native callers' pacing: before every thousandth call a caller waits for the next tick,
// given once a frame, so that the calls of every caller are spread over many frames.
class Ticks {
public:
    void tick() {
        std::lock_guard<std::mutex> lock(m_);
        ++n_;
        cv_.notify_all();
    }
    void awaitTick() {
        std::unique_lock<std::mutex> lock(m_);
        const long seen = n_;
        cv_.wait(lock, [&] { return n_ != seen; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    long n_ = 0;
};

thread_local int t_caller = -1;
thread_local int t_seq = 0;

// Wraps each hand-over: notes on the calling thread who handed it over and as which call, then
// hands it over as usual; on the engine thread notes which job runs while its events are raised.
class Recorder {
public:
    Recorder() {
        JavaCallbacks::setHandOverForTesting([this](std::function<void()> work) {
            if (t_caller < 0) {
                t_caller = nextCaller_++;
                t_seq = 0;
            }
            Job job{t_caller, t_seq++};
            engine::Director::getInstance()->runOnMainThread([this, job, work = std::move(work)] {
                if (std::this_thread::get_id() != engine_) ++offThread_;
                current_ = job;
                ran_.push_back(job);
                frames_.insert(engine::Director::getInstance()->getTotalFrames());
                work();
                current_ = Job{};
            });
        });
        for (const char* e : kEventOfKind)
            subs_.emplace_back(e, [this, e](engine::EventCustom*) {
                if (std::this_thread::get_id() != engine_) ++offThread_;
                raised_.push_back({current_, e});
            });
    }
    ~Recorder() { JavaCallbacks::setHandOverForTesting({}); }

    void check(int threads, int calls) const {
        EXPECT_EQ(offThread_, 0);
        // The pacing makes the work of each caller span at least half its thousand-call chunks.
        EXPECT_GE(frames_.size(), static_cast<size_t>(calls / 1000 / 2));
        EXPECT_EQ(nextCaller_.load(), threads);
        ASSERT_EQ(ran_.size(), static_cast<size_t>(threads) * calls);
        // Once each, in order per caller.
        std::vector<int> next(threads, 0);
        for (const Job& j : ran_) {
            ASSERT_TRUE(j.caller >= 0 && j.caller < threads);
            ASSERT_EQ(j.seq, next[j.caller]) << "caller " << j.caller;
            ++next[j.caller];
        }
        // Each raising call raised its own event once, inside its own job; of the guarded calls
        // only the first to run after "here_check" was set raised.
        std::map<std::pair<int, int>, int> raisedBy;
        int rewards = 0;
        for (const auto& [job, name] : raised_) {
            ASSERT_GE(job.caller, 0) << name << " raised outside a handed-over job";
            const int kind = kindOfCall(job.seq);
            EXPECT_STREQ(name, kEventOfKind[kind]);
            ++raisedBy[{job.caller, job.seq}];
            if (kind == 2) ++rewards;
        }
        EXPECT_EQ(rewards, 1);
        int raising = 0;
        for (int i = 0; i < calls; ++i) raising += kindOfCall(i) != 2;
        EXPECT_EQ(raised_.size(), static_cast<size_t>(threads) * raising + 1);
        for (const auto& [job, n] : raisedBy) EXPECT_EQ(n, 1);
    }

private:
    std::thread::id engine_ = std::this_thread::get_id();
    std::atomic<int> nextCaller_{0};
    Job current_;
    std::vector<Job> ran_;
    std::vector<std::pair<Job, const char*>> raised_;
    int offThread_ = 0;
    std::set<uint64_t> frames_;  // the frames in which handed-over work ran
    std::vector<engine::CustomEventSubscription> subs_;
};

class EntryPointThreads : public harness::EngineTest {
protected:
    void SetUp() override {
        harness::EngineTest::SetUp();
        engine::UserDefault& store = director().getUserDefault();
        store.setBoolForKey("here_check", true);
        ASSERT_TRUE(store.flush());
    }
    // Runs frames, each after a tick, until `done` says the callers have finished, then one
    // more for the last work.
    template <typename Tick, typename Done>
    void runFramesUntil(Tick tick, Done done) {
        while (!done()) {
            tick();
            frames(1);
        }
        frames(1);
        EXPECT_FALSE(director().getUserDefault().getBoolForKey("here_check", true));
    }
};

// Native threads stand in for the Java side's threads (this one needs no VM, so it also runs
// under ThreadSanitizer, which a JVM cannot run under).
TEST_F(EntryPointThreads, NativeThreadsCallingTheEntryPointsWhileFramesRun) {
    Recorder recorder;
    std::atomic<int> finished{0};
    Ticks ticks;
    std::vector<std::thread> callers;
    for (int k = 0; k < kThreads; ++k)
        callers.emplace_back([&finished, &ticks] {
            for (int i = 0; i < kCalls; ++i) {
                if (i % 1000 == 0) ticks.awaitTick();
                switch (kindOfCall(i)) {
                    case 0: Java_jp_tarvenik_library_NativeSupport_onSnsResult(nullptr, nullptr); break;
                    case 1: Java_jp_tarvenik_library_NativeSupport_onSnsResultTxt(nullptr, nullptr); break;
                    default: Java_com_tarvenik_plexar_AppActivity_unityconversion(nullptr, nullptr); break;
                }
            }
            ++finished;
        });
    runFramesUntil([&] { ticks.tick(); }, [&] { return finished.load() == kThreads; });
    for (auto& t : callers) t.join();
    recorder.check(kThreads, kCalls);
}

TEST_F(EntryPointThreads, JavaThreadsCallingTheEntryPointsWhileFramesRun) {
    ASSERT_NE(jvmtest::host(), nullptr) << "the test JVM did not start";
    JNIEnv* env = engine::jni::getEnv();
    engine::jni::LocalRef<jclass> stress(env, env->FindClass("velumine/test/Stress"));
    ASSERT_TRUE(stress);
    jmethodID start = env->GetStaticMethodID(stress.get(), "start", "(II)V");
    jmethodID done = env->GetStaticMethodID(stress.get(), "done", "()Z");
    jmethodID tick = env->GetStaticMethodID(stress.get(), "tick", "()V");
    ASSERT_TRUE(start && done && tick);
    Recorder recorder;
    env->CallStaticVoidMethod(stress.get(), start, kThreads, kCalls);
    ASSERT_FALSE(env->ExceptionCheck());
    runFramesUntil(
        [&] {
            env->CallStaticVoidMethod(stress.get(), tick);
            ASSERT_FALSE(env->ExceptionCheck());
        },
        [&] {
        jboolean d = env->CallStaticBooleanMethod(stress.get(), done);
        return !env->ExceptionCheck() && d == JNI_TRUE;
    });
    recorder.check(kThreads, kCalls);
}

}  // namespace
