/*
 * Runs particle emitters through simulated frames and checks births, deaths, motion, looks and
 * draw calls against figures worked out by hand. Descriptions are built in code, parsed from text
 * or loaded from files, then become emitters that advance once they hang in the running scene. The
 * fixture supplies that scene, so a test places its emitter before stepping and reads the live
 * particles afterwards. Tables of cases feed the parameterised tests, with the case name used as
 * the test name. The drawing tests visit the scene with a recording renderer and compare its calls
 * with the emitter's particle list, index by index.
 */
#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "Harness.h"
#include "RecordingRenderer.h"
#include "engine/core/Scene.h"
#include "engine/platform/Random.h"

using namespace engine;

namespace {

// The counts worked out below rely on frames(n) without a step advancing this much per frame: 30
// frames at 30 a second must give 15 particles.
constexpr float kFrame = 1.f / 60.f;

// The defaults keep other limits out of the way: a cap of 1000 and a life of 100 s outlast the
// short runs here, so the live count equals the number born, and a negative duration emits without
// end. A test that wants deaths, a cap or an end passes its own value.
ParticleConfig steadyConfig(float rate, std::size_t maxParticles = 1000, float life = 100.f, float duration = -1.f) {
    ParticleConfig c;
    c.emissionRate = rate;
    c.maxParticles = maxParticles;
    c.life = life;
    c.duration = duration;
    return c;
}

// Each test gets a fresh scene already running. The harness's own SetUp must come first, because
// running a scene needs the engine it prepares.
class ParticlesTest : public harness::EngineTest {
protected:
    void SetUp() override {
        harness::EngineTest::SetUp();
        scene_ = Scene::create();
        director().runWithScene(scene_);
    }
    // The emitter placed in the running scene, where it advances.
    template <class T>
    T* inScene(T* node) {
        // Handing the same pointer back lets a test create, place and keep an emitter in one
        // expression.
        scene_->addChild(node);
        return node;
    }
    Scene* scene_ = nullptr;  // kept alive by the director
};

// --- emission ---

struct EmissionCase {
    // One emission run: frames steps of dt seconds each, at rate particles a second. The expected
    // figure is what is still alive after the last step, so births minus deaths.
    const char* name;
    float rate;
    float life;
    int frames;
    float dt;
    std::size_t expected;
};
// GoogleTest finds this by argument lookup, so it has to sit in the same namespace as the struct.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const EmissionCase& c, std::ostream* os) { *os << c.name; }


class EmissionCount : public ParticlesTest, public ::testing::WithParamInterface<EmissionCase> {};

// The cap of 1000 is far above the largest expected count, so rate, life and step alone decide the
// result. The emitter must still be active at the end even at a rate of zero, since the duration
// is endless and emitting nothing is not the same as having stopped.
TEST_P(EmissionCount, LiveParticlesAfterFrames) {
    const EmissionCase& c = GetParam();
    ParticleSystem* p = inScene(ParticleSystem::createWithConfig(steadyConfig(c.rate, 1000, c.life)));
    frames(c.frames, c.dt);
    EXPECT_EQ(p->getParticleCount(), c.expected);
    EXPECT_TRUE(p->isActive());
}

// Expected counts are rate times elapsed time while nothing dies: 7.5 a second over 120 frames is
// 15, and five frames of 0.5 s at 10 a second make 25. With a life of 0.55 s, births fall at 0.1,
// 0.2 and so on to 2.0 s, and at 2 s those from 1.5 s onward remain, which is 6.
INSTANTIATE_TEST_SUITE_P(
    Rates, EmissionCount,
    ::testing::Values(EmissionCase{"ten_per_second_for_one_second", 10.f, 100.f, 60, kFrame, 10},
                      EmissionCase{"thirty_per_second_half_a_second", 30.f, 100.f, 30, kFrame, 15},
                      EmissionCase{"one_frame_at_sixty", 60.f, 100.f, 1, kFrame, 1},
                      // 0.125 of a particle per frame: fractions carry over between frames.
                      EmissionCase{"fractional_rate_accumulates", 7.5f, 100.f, 120, kFrame, 15},
                      EmissionCase{"long_frames_spawn_several_each", 10.f, 100.f, 5, 0.5f, 25},
                      EmissionCase{"zero_rate_never_emits", 0.f, 100.f, 120, kFrame, 0},
                      // Born every 6th frame; after 2 s only those younger than 0.55 s remain.
                      EmissionCase{"short_life_keeps_the_youngest", 10.f, 0.55f, 120, kFrame, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Time spent outside the scene is neither counted nor made up later: after 30 idle frames, 30
// frames in the scene give 30 particles, not 60. Removal freezes the emitter with its particles in
// place.
TEST_F(ParticlesTest, DoesNotAdvanceOutsideTheRunningScene) {
    ParticleSystem* p = ParticleSystem::createWithConfig(steadyConfig(60.f));
    // No parent holds the emitter before it is added or after it is removed, so this reference
    // keeps it alive for the checks on both sides.
    RefPtr<ParticleSystem> keep(p);
    frames(30);
    EXPECT_EQ(p->getParticleCount(), 0u);
    inScene(p);
    frames(30);
    EXPECT_EQ(p->getParticleCount(), 30u);
    p->removeFromParentAndCleanup(false);
    frames(30);
    EXPECT_EQ(p->getParticleCount(), 30u);
}

// The rate and duration are fixed in the test; the cases vary just the step, so that the end of
// the duration falls on a frame boundary or inside a frame.
struct DurationCase {
    const char* name;
    float dt;
};
void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.name; }


class DurationStops : public ParticlesTest, public ::testing::WithParamInterface<DurationCase> {};

// rate x duration particles, however the frames fall across the end of the duration.
TEST_P(DurationStops, EmitsRateTimesDurationThenStops) {
    // 20 a second for 0.5 s makes 10 particles, and a life of 100 s means none is lost before the
    // count. With 0.4 s frames the first gives 8; the second overruns the end by 0.3 s, and its
    // first 0.1 s may add just 2 more.
    ParticleSystem* p = inScene(ParticleSystem::createWithConfig(steadyConfig(20.f, 1000, 100.f, 0.5f)));
    float t = 0.f;
    // The small margin absorbs rounding in the summed steps. Thirty sixtieths may add up to
    // slightly under 0.5, and one more pass would then expect an emitter that has already finished
    // to be active.
    while (t + 1e-4f < 0.5f) {
        EXPECT_TRUE(p->isActive()) << "at " << t << " s";
        frames(1, GetParam().dt);
        t += GetParam().dt;
    }
    EXPECT_FALSE(p->isActive());
    EXPECT_EQ(p->getParticleCount(), 10u);
    // Further frames must add nothing once the duration is spent.
    frames(3, GetParam().dt);
    EXPECT_EQ(p->getParticleCount(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Frames, DurationStops,
                         ::testing::Values(DurationCase{"sixtieths", kFrame}, DurationCase{"quarter_seconds", 0.25f},
                                           DurationCase{"frames_overrunning_the_end", 0.4f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Stopping ends births but not lives. The count may therefore fall or hold from frame to frame,
// never rise, until the last particle has aged out.
TEST_F(ParticlesTest, StopLetsLiveParticlesFinishTheirLife) {
    ParticleSystem* p = inScene(ParticleSystem::createWithConfig(steadyConfig(30.f, 1000, 1.f)));
    frames(30);
    ASSERT_EQ(p->getParticleCount(), 15u);
    p->stopSystem();
    EXPECT_FALSE(p->isActive());
    EXPECT_EQ(p->getParticleCount(), 15u);  // nobody dies at the stop itself
    std::size_t last = p->getParticleCount();
    // 65 frames are about 1.08 s, a few frames more than the full life of a particle born just at
    // the stop.
    for (int i = 0; i < 65; ++i) {
        frames(1);
        EXPECT_LE(p->getParticleCount(), last) << "frame " << i << " after the stop spawned";
        last = p->getParticleCount();
    }
    // The youngest was born at 0.5 s with a life of 1 s; just past 1.5 s all are gone.
    EXPECT_EQ(p->getParticleCount(), 0u);
}

// A stopped emitter must go on moving what it already made. One frame at 60 a second makes a
// single particle, and stopping there keeps index 0 the same particle throughout; its life of 10 s
// outlasts the run. At 60 points a second, 60 frames carry it 60 points up.
TEST_F(ParticlesTest, StoppedParticlesKeepMoving) {
    ParticleConfig c = steadyConfig(60.f, 10, 10.f);
    c.speed = 60.f;
    ParticleSystem* p = inScene(ParticleSystem::createWithConfig(c));
    frames(1);
    p->stopSystem();
    ASSERT_EQ(p->getParticleCount(), 1u);
    const float before = p->getParticles()[0].position.y;
    frames(60);
    EXPECT_NEAR(p->getParticles()[0].position.y - before, 60.f, 0.01f);
}

// A reset drops the particles still alive, although their life of 100 s is far from over, and
// starts the duration again from zero.
TEST_F(ParticlesTest, ResetRestartsFromZero) {
    ParticleSystem* p = inScene(ParticleSystem::createWithConfig(steadyConfig(20.f, 1000, 100.f, 0.5f)));
    frames(60);
    ASSERT_FALSE(p->isActive());
    ASSERT_EQ(p->getParticleCount(), 10u);

    p->resetSystem();
    EXPECT_TRUE(p->isActive());
    EXPECT_EQ(p->getParticleCount(), 0u);
    // The duration counts anew: another 10, then a stop.
    frames(15);
    // 15 frames are 0.25 s, half of the duration, so half of the 10 particles are out and the
    // emitter is still running.
    EXPECT_TRUE(p->isActive());
    EXPECT_EQ(p->getParticleCount(), 5u);
    frames(45);
    EXPECT_FALSE(p->isActive());
    EXPECT_EQ(p->getParticleCount(), 10u);
}

TEST_F(ParticlesTest, StartAfterStopIsTheGamesBonusPattern) {
    // Made, stopped at once, started later, stopped again: nothing shows before the start.
    ParticleSystem* p = inScene(ParticleSystem::createWithConfig(steadyConfig(10.f, 1000, 0.5f)));
    // Stopped before its first frame, the emitter must not let a single particle out during the
    // second that follows.
    p->stopSystem();
    frames(60);
    EXPECT_EQ(p->getParticleCount(), 0u);
    // The reset serves as the start here: it makes a stopped emitter active again.
    p->resetSystem();
    frames(60);
    EXPECT_GT(p->getParticleCount(), 0u);
    // The 60 frames after this stop last 1 s, twice the particle life of 0.5 s, so the screen must
    // be empty by then.
    p->stopSystem();
    frames(60);
    EXPECT_EQ(p->getParticleCount(), 0u);
}

TEST_F(ParticlesTest, MaxParticlesCapsTheLiveCountWithoutBursts) {
    // 100 a second wanted, 5 allowed, each living 0.5 s.
    ParticleSystem* p = inScene(ParticleSystem::createWithConfig(steadyConfig(100.f, 5, 0.5f)));
    // Kept to show that the cap is really reached; the check inside the loop alone would also pass
    // for an emitter that made too few. At this rate and life about 50 would be alive without the
    // cap.
    std::size_t most = 0;
    for (int i = 0; i < 180; ++i) {
        frames(1);
        most = std::max(most, p->getParticleCount());
        ASSERT_LE(p->getParticleCount(), 5u) << "frame " << i;
    }
    EXPECT_EQ(most, 5u);
    // When the cap frees up, the wait was not saved up: one frame refills at most what the rate
    // gives in a frame (100/60 < 2), not the seconds of backlog.
    for (int i = 0; i < 120; ++i) {
        const std::size_t before = p->getParticleCount();
        frames(1);
        const std::size_t after = p->getParticleCount();
        // Both counts are unsigned, so the difference is taken only when the count grew; otherwise
        // it would wrap round to a huge number.
        if (after > before) {
            EXPECT_LE(after - before, 2u) << "frame " << i;
        }
    }
}

// A damaged or hostile description costs bounded work per frame: the rate is capped, a frame
// makes at most a full emitter's worth, and particles that cannot live are not made at all.
struct HostileCase {
    // The numbers are held as text because they go into the description just as written, which
    // lets a case name values too large for a float.
    const char* name;
    const char* rate, *life, *lifeVariance, *maxParticles;
    std::size_t most;  // live particles after any frame, at most
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileDescription : public ParticlesTest, public ::testing::WithParamInterface<HostileCase> {};

// Parses an extreme description, then steps it through 20 ordinary frames and one of an hour. Even
// at the capped rate of 10000 a second, that hour would ask for 36 million births, so the live
// count has to be held by the particle cap and not by the rate.
TEST_P(HostileDescription, CostsBoundedWorkPerFrame) {
    const HostileCase& c = GetParam();
    // 1e300 is beyond the range of a float and would turn infinite if merely converted. Size,
    // speed and gravity must come out finite, or the positions checked further down could not be.
    const std::string text = std::string("<plist><dict>") + "<key>emissionRate</key><real>" + c.rate + "</real>" +
                             "<key>life</key><real>" + c.life + "</real>" + "<key>lifeVariance</key><real>" +
                             c.lifeVariance + "</real>" + "<key>maxParticles</key><integer>" + c.maxParticles +
                             "</integer>" + "<key>startSize</key><real>1e300</real>" +
                             "<key>speed</key><real>-1e300</real><key>gravityY</key><real>1e300</real>" +
                             "</dict></plist>";
    ParticleConfig config;
    ASSERT_TRUE(parseParticleConfig(text, "hostile.plist", config));
    EXPECT_LE(config.emissionRate, 10000.f);
    EXPECT_TRUE(std::isfinite(config.startSize) && std::isfinite(config.speed) && std::isfinite(config.gravity.y));
    ParticleSystem* p = inScene(ParticleSystem::createWithConfig(config));
    for (int i = 0; i < 20; ++i) {
        frames(1);
        ASSERT_LE(p->getParticleCount(), c.most) << "frame " << i;
    }
    frames(1, 3600.f);  // the longest frame a headless run allows
    EXPECT_LE(p->getParticleCount(), c.most);
    for (const auto& particle : p->getParticles()) {
        EXPECT_TRUE(std::isfinite(particle.position.x) && std::isfinite(particle.position.y));
        EXPECT_TRUE(std::isfinite(particle.size));
    }
    // Code-made descriptions are held to the same bounds.
    ParticleConfig wild = config;
    // These values skip the parser altogether, so the limits must also be applied when the emitter
    // is made. They are read back from the emitter's own copy of the configuration, not from the
    // one passed in.
    wild.emissionRate = 1e30f;
    wild.maxParticles = 1u << 30;
    ParticleSystem* q = inScene(ParticleSystem::createWithConfig(wild));
    EXPECT_LE(q->getConfig().emissionRate, 10000.f);
    EXPECT_LE(q->getConfig().maxParticles, 10000u);
}

// A life of zero, or a negative one that is held to zero, allows no particles at all. A life of
// 0.5 with a variance of 1 spreads from -0.5 to 1.5, so some draws cannot live while others fill
// the cap of 48. A wanted cap of 1000000 is cut to 10000.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, HostileDescription,
    ::testing::Values(HostileCase{"huge_rate_zero_life", "1e30", "0", "0", "48", 0},
                      HostileCase{"large_rate_zero_life", "1e7", "0", "0", "48", 0},
                      HostileCase{"huge_rate_some_lives_zero", "1e30", "0.5", "1", "48", 48},
                      HostileCase{"huge_rate_huge_cap", "1e30", "1", "0", "1000000", 10000},
                      HostileCase{"negative_life", "100", "-5", "0", "48", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- description files ---

struct BrokenCase {
    const char* file;
};
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.file; }


class BrokenDescription : public ParticlesTest, public ::testing::WithParamInterface<BrokenCase> {};

// Loading a broken file still returns an emitter, never null, so callers need no special case. It
// stays inert: a reset, which starts a valid emitter, must leave this one inactive, and a second
// of frames must bring nothing out.
TEST_P(BrokenDescription, LogsTheFileAndGivesAnInertEmitter) {
    const std::string file = GetParam().file;
    ParticleSystem* p = ParticleSystem::create(file);
    ASSERT_NE(p, nullptr);
    inScene(p);
    EXPECT_TRUE(logs().contains(file)) << "no log line names " << file;
    EXPECT_FALSE(p->isValid());
    EXPECT_FALSE(p->isActive());
    // Callers can still place, start and stop it.
    p->setPosition(328.f, 598.f);
    p->resetSystem();
    EXPECT_FALSE(p->isActive());
    frames(60);
    EXPECT_EQ(p->getParticleCount(), 0u);
    p->stopSystem();
    frames(1);
    EXPECT_EQ(p->getParticleCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BrokenDescription,
                         ::testing::Values(BrokenCase{"particles/missing.plist"}, BrokenCase{"particles/empty.plist"},
                                           BrokenCase{"particles/not_xml.plist"},
                                           BrokenCase{"particles/truncated.plist"},
                                           BrokenCase{"particles/no_dict.plist"},
                                           BrokenCase{"particles/not_a_plist.plist"},
                                           BrokenCase{"particles/key_without_value.plist"}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // folder and the extension are cut off: "particles/no_dict.plist"
                             // becomes "no_dict".
                             std::string n = info.param.file;
                             n = n.substr(n.find('/') + 1);
                             return n.substr(0, n.find('.'));
                         });

// One bad value costs its own key and no more. The emitter stays valid, the bad keys take the
// values of a default-made configuration, and the well-formed maxParticles is still read.
TEST_F(ParticlesTest, WrongKindsOfValueFallBackPerKey) {
    ParticleSystem* p = ParticleSystem::create("particles/wrong_types.plist");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isValid());
    const ParticleConfig& c = p->getConfig();
    const ParticleConfig defaults;
    EXPECT_EQ(c.emissionRate, defaults.emissionRate);
    EXPECT_EQ(c.life, defaults.life);
    EXPECT_EQ(c.startColor.g, defaults.startColor.g);
    EXPECT_EQ(c.blendAdditive, defaults.blendAdditive);
    EXPECT_EQ(c.speed, defaults.speed);  // "inf" is no number
    EXPECT_EQ(c.maxParticles, 5u);       // the good key still counts
    // The quotes are part of the search, so "life" cannot be satisfied by a message about a longer
    // key such as lifeVariance.
    for (const char* key : {"\"emissionRate\"", "\"life\"", "\"startColor\"", "\"blendAdditive\"", "\"speed\""})
        EXPECT_TRUE(logs().contains(key)) << key;
    EXPECT_TRUE(logs().contains("wrong_types.plist"));
}

// Each key's value is held in that key's range: spreads by their size, sizes, lives and the rate
// at zero and above, colours within 0..1; directions and motions keep their sign.
TEST_F(ParticlesTest, EachKeyHoldsItsValueInItsOwnRange) {
    // One key with one value, and the way to read the resulting field back as a float so that
    // fields of different types fit one table.
    struct Case {
        const char* key;
        const char* value;  // the value element
        std::function<float(const ParticleConfig&)> read;
        float expected;
    };
    // Where several colour channels matter, read packs them into one number by weight. The start
    // colour 2, -1, 0.5 becomes 1, 0, 0.5 and reads as 1 + 0 + 50. Colour spreads are clamped
    // rather than made positive: -1 becomes 0 and 3 becomes 1, which reads as 10, whereas a
    // lifeVariance of -3 becomes 3. A negative duration is kept, as it means endless.
    const Case cases[] = {
        {"emissionRate", "<real>-5</real>", [](const ParticleConfig& c) { return c.emissionRate; }, 0.f},
        {"emissionRate", "<real>1e9</real>", [](const ParticleConfig& c) { return c.emissionRate; }, 10000.f},
        {"duration", "<real>-1</real>", [](const ParticleConfig& c) { return c.duration; }, -1.f},
        {"life", "<real>-2</real>", [](const ParticleConfig& c) { return c.life; }, 0.f},
        {"lifeVariance", "<real>-3</real>", [](const ParticleConfig& c) { return c.lifeVariance; }, 3.f},
        {"startSize", "<real>-2</real>", [](const ParticleConfig& c) { return c.startSize; }, 0.f},
        {"startSizeVariance", "<real>-4</real>", [](const ParticleConfig& c) { return c.startSizeVariance; }, 4.f},
        {"endSize", "<real>-2</real>", [](const ParticleConfig& c) { return c.endSize; }, 0.f},
        {"endSizeVariance", "<integer>-1</integer>", [](const ParticleConfig& c) { return c.endSizeVariance; }, 1.f},
        {"speed", "<real>-7</real>", [](const ParticleConfig& c) { return c.speed; }, -7.f},
        {"speedVariance", "<real>-7</real>", [](const ParticleConfig& c) { return c.speedVariance; }, 7.f},
        {"angle", "<real>-30</real>", [](const ParticleConfig& c) { return c.angle; }, -30.f},
        {"angleVariance", "<real>-30</real>", [](const ParticleConfig& c) { return c.angleVariance; }, 30.f},
        {"gravityX", "<real>-9</real>", [](const ParticleConfig& c) { return c.gravity.x; }, -9.f},
        {"gravityY", "<real>1e300</real>", [](const ParticleConfig& c) { return c.gravity.y; }, 1e6f},
        {"positionVarianceX", "<real>-4</real>", [](const ParticleConfig& c) { return c.positionVariance.x; }, 4.f},
        {"positionVarianceY", "<real>-5</real>", [](const ParticleConfig& c) { return c.positionVariance.y; }, 5.f},
        {"maxParticles", "<integer>-3</integer>", [](const ParticleConfig& c) { return float(c.maxParticles); }, 0.f},
        {"startColor", "<array><real>2</real><real>-1</real><real>0.5</real><real>1</real></array>",
         [](const ParticleConfig& c) { return c.startColor.r + 10.f * c.startColor.g + 100.f * c.startColor.b; },
         1.f + 0.f + 50.f},
        {"endColorVariance", "<array><real>-1</real><real>0</real><real>0</real><real>3</real></array>",
         [](const ParticleConfig& c) { return c.endColorVariance.r + 10.f * c.endColorVariance.a; }, 10.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        // The description holds the one key under test, so nothing else in it can affect the field
        // being read.
        const std::string text =
            std::string("<plist><dict><key>") + c.key + "</key>" + c.value + "</dict></plist>";
        ParticleConfig config;
        ASSERT_TRUE(parseParticleConfig(text, "range.plist", config));
        EXPECT_FLOAT_EQ(c.read(config), c.expected);
    }
}

// A description loaded again is not parsed again, yet says its faults each time, and one changed
// during the run is read as it is now.
TEST_F(ParticlesTest, ADescriptionLoadedAgainSaysItsFaultsAgainAndFollowsChanges) {
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The log is emptied before each load; otherwise the second pass could be satisfied by the
        // line the first one left behind.
        logs().take();
        ParticleSystem* p = ParticleSystem::create("particles/wrong_types.plist");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getConfig().maxParticles, 5u);
        EXPECT_TRUE(logs().contains("\"emissionRate\""));
    }
    // Rewrites the same path and loads it at once. The stream is a temporary, destroyed at the end
    // of its statement, so the text is flushed and the file closed before the load opens it.
    auto write = [&](int max) {
        std::ofstream(dataDir() + "/changing.plist", std::ios::trunc)
            << "<plist><dict><key>maxParticles</key><integer>" << max << "</integer></dict></plist>";
        return ParticleSystem::create(dataDir() + "/changing.plist")->getConfig().maxParticles;
    };
    // Both texts have the same length, so file size alone cannot reveal the change. Going back to
    // 7 also checks that an earlier content is read correctly when it returns.
    EXPECT_EQ(write(7), 7u);
    EXPECT_EQ(write(9), 9u);
    EXPECT_EQ(write(7), 7u);
}

// Whole numbers written as integers must fill float fields without a complaint, which is why the
// log has to stay empty.
TEST_F(ParticlesTest, IntegersAreAcceptedWhereRealsAreExpected) {
    ParticleSystem* p = ParticleSystem::create("particles/integers.plist");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->isValid());
    const ParticleConfig& c = p->getConfig();
    EXPECT_EQ(c.maxParticles, 7u);
    EXPECT_FLOAT_EQ(c.emissionRate, 30.f);
    EXPECT_FLOAT_EQ(c.duration, 2.f);
    EXPECT_FLOAT_EQ(c.life, 3.f);
    EXPECT_FLOAT_EQ(c.startSize, 12.f);
    EXPECT_FLOAT_EQ(c.endSize, 12.f);  // absent: no change over life
    EXPECT_FLOAT_EQ(c.startColor.b, 0.f);
    EXPECT_FLOAT_EQ(c.endColor.r, 1.f);
    EXPECT_FLOAT_EQ(c.speed, 40.f);
    EXPECT_FLOAT_EQ(c.angle, 180.f);
    EXPECT_FLOAT_EQ(c.gravity.y, -10.f);
    EXPECT_TRUE(c.blendAdditive);
    // The message after << is evaluated only when the check fails, that is when there is a line,
    // so front() is not called on an empty list.
    EXPECT_TRUE(logs().lines().empty()) << logs().lines().front();
}

TEST_F(ParticlesTest, ShippedSparkleDescriptionReadsWhole) {
    // Has to come before the load, as it decides where the file name is looked up.
    useShippedContent();
    ParticleSystem* p = ParticleSystem::create("kirakira.plist");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isValid());
    // Turns each log line into a failure of its own, so that one run shows every complaint about
    // the shipped file.
    for (const auto& line : logs().lines()) ADD_FAILURE() << "unexpected log: " << line;
    // Searches for the name instead of comparing the whole path, so a folder in front of it does
    // not matter.
    EXPECT_NE(p->getConfig().textureFile.find("spark.png"), std::string::npos);
    EXPECT_GT(p->getConfig().maxParticles, 0u);
    EXPECT_LT(p->getConfig().duration, 0.f);
    inScene(p);
    frames(120);
    EXPECT_GT(p->getParticleCount(), 0u);
    EXPECT_LE(p->getParticleCount(), p->getConfig().maxParticles);
}

// --- randomness and motion ---

ParticleConfig variedConfig() {
    // Lives run from 1.5 to 2.5 s, so at 40 a second about 100 particles are alive at most and the
    // cap of 200 never interferes. The nonzero spreads give the random source something to decide,
    // and the angles of 60 to 120 degrees launch everything upwards.
    ParticleConfig c = steadyConfig(40.f, 200, 2.f);
    c.lifeVariance = 0.5f;
    c.speed = 50.f;
    c.speedVariance = 10.f;
    c.angle = 90.f;
    c.angleVariance = 30.f;
    c.gravity = {3.f, -20.f};
    c.positionVariance = {5.f, 8.f};
    c.startSize = 10.f;
    c.startSizeVariance = 4.f;
    c.endSize = 2.f;
    c.startColor = {1.f, 0.5f, 0.5f, 1.f};
    c.startColorVariance = {0.f, 0.3f, 0.3f, 0.f};
    c.endColor = {1.f, 1.f, 1.f, 0.f};
    return c;
}

TEST_F(ParticlesTest, SameSeedSameParticles) {
    auto run = [this](uint32_t seed) {
        // The seeded source goes in before the emitter exists, so its draws start from the
        // beginning of the sequence.
        director().setRandom(std::make_unique<SeededRandom>(seed));
        ParticleSystem* p = inScene(ParticleSystem::createWithConfig(variedConfig()));
        frames(90);
        // A copy, because the emitter is taken out of the scene next. Its removal also keeps it
        // from drawing random numbers during the following run, which would spoil the comparison.
        std::vector<ParticleSystem::Particle> out = p->getParticles();
        p->removeFromParent();
        return out;
    };
    const auto a = run(7), b = run(7), other = run(8);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Compared exactly, with no tolerance: equal draws and equal steps must give equal
        // results.
        EXPECT_EQ(a[i].position, b[i].position) << i;
        EXPECT_EQ(a[i].life, b[i].life) << i;
        EXPECT_EQ(a[i].size, b[i].size) << i;
        EXPECT_EQ(a[i].color.g, b[i].color.g) << i;
    }
    bool differs = a.size() != other.size();
    // When the sizes differ the loop does not run at all, so indexing the other list with a's
    // indices stays in range.
    for (std::size_t i = 0; !differs && i < a.size(); ++i) differs = !(a[i].position == other[i].position);
    EXPECT_TRUE(differs) << "another seed gave the very same particles";
}

TEST_F(ParticlesTest, ParticlesStayInsideTheRegionTheirMotionAllows) {
    const ParticleConfig c = variedConfig();
    ParticleSystem* p = inScene(ParticleSystem::createWithConfig(c));
    p->setPosition(300.f, 400.f);  // particles live in the emitter's space: no effect on the numbers
    const float deg = float(std::numbers::pi / 180.0);
    // Worked out from the configuration: speeds of 40 to 60 and, below, angles of 60 to 120
    // degrees in radians.
    const float minSpeed = c.speed - c.speedVariance, maxSpeed = c.speed + c.speedVariance;
    const float minAngle = (c.angle - c.angleVariance) * deg, maxAngle = (c.angle + c.angleVariance) * deg;
    // Initial velocity bounds over the angle range 60..120 degrees.
    const float vxMin = maxSpeed * std::cos(maxAngle), vxMax = maxSpeed * std::cos(minAngle);
    // The sideways bounds above are 60 x cos 120 = -30 and 60 x cos 60 = 30. The slowest climb is
    // 40 x sin 60, about 34.6, at either edge of the range; the fastest is the full 60, since
    // straight up lies within it.
    const float vyMin = minSpeed * std::sin(minAngle), vyMax = maxSpeed;
    // Guards against passing without having looked at anything. Before the first possible death at
    // 1.5 s, about 2700 particle checks are already made.
    std::size_t checked = 0;
    for (int f = 0; f < 150; ++f) {
        frames(1);
        for (const auto& q : p->getParticles()) {
            const float a = q.age;
            ASSERT_LE(a, q.life);
            ASSERT_GE(q.life, c.life - c.lifeVariance - 1e-4f);
            ASSERT_LE(q.life, c.life + c.lifeVariance + 1e-4f);
            // The launch velocity: what is left after gravity's pull over the particle's age.
            const Vec2 v0 = q.velocity - c.gravity * a;
            const float speed = std::hypot(v0.x, v0.y);
            ASSERT_GE(speed, minSpeed - 0.01f);
            ASSERT_LE(speed, maxSpeed + 0.01f);
            // The allowed angles lie well inside atan2's range of -180 to 180 degrees, so no
            // wrap-around needs handling.
            const float angle = std::atan2(v0.y, v0.x);
            ASSERT_GE(angle, minAngle - 1e-3f);
            ASSERT_LE(angle, maxAngle + 1e-3f);
            // Position: the spawn spread, plus the launch over the age, plus gravity's pull; the
            // frame stepping differs from the exact curve by at most |g| a dt.
            const float slack = 0.01f + std::hypot(c.gravity.x, c.gravity.y) * a * kFrame;
            const Vec2 drop = c.gravity * (0.5f * a * a);
            ASSERT_GE(q.position.x, -c.positionVariance.x + vxMin * a + drop.x - slack);
            ASSERT_LE(q.position.x, c.positionVariance.x + vxMax * a + drop.x + slack);
            ASSERT_GE(q.position.y, -c.positionVariance.y + vyMin * a + drop.y - slack);
            ASSERT_LE(q.position.y, c.positionVariance.y + vyMax * a + drop.y + slack);
            // Size and colour between their start and end ranges.
            ASSERT_GE(q.size, 0.f);
            // The top of the start range, 10 + 4, bounds the size for the whole life because the
            // end size of 2 lies below it.
            ASSERT_LE(q.size, c.startSize + c.startSizeVariance + 1e-4f);
            ASSERT_GE(q.color.a, 0.f);
            ASSERT_LE(q.color.a, 1.f);
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000u);
}

TEST_F(ParticlesTest, SizeAndColourMoveFromStartToEndOverLife) {
    // With a cap of 1 no second particle can appear, so index 0 stays the one born in the first
    // frame.
    ParticleConfig c = steadyConfig(60.f, 1, 1.f);
    c.startSize = 20.f;
    c.endSize = 4.f;
    c.startColor = {1.f, 0.f, 0.f, 1.f};
    c.endColor = {0.f, 0.f, 1.f, 0.f};
    ParticleSystem* p = inScene(ParticleSystem::createWithConfig(c));
    frames(1);
    ASSERT_EQ(p->getParticleCount(), 1u);
    frames(30);
    const auto& q = p->getParticles()[0];
    // Born at the end of the first frame with age zero, it is 0.5 s old after 30 more, half of its
    // 1 s life. Size is then midway between 20 and 4, which is 12, and each changing channel is
    // midway between 0 and 1.
    EXPECT_NEAR(q.age, 0.5f, 1e-4f);
    EXPECT_NEAR(q.size, 12.f, 1e-3f);
    EXPECT_NEAR(q.color.r, 0.5f, 1e-3f);
    EXPECT_NEAR(q.color.b, 0.5f, 1e-3f);
    EXPECT_NEAR(q.color.a, 0.5f, 1e-3f);
}

// --- drawing ---

using harness::RecordingRenderer;

TEST_F(ParticlesTest, DrawsEachParticleAsItsPictureAtItsPlace) {
    ParticleSystem* p = ParticleSystem::create("particles/steady.plist");
    ASSERT_TRUE(p->isValid());
    p->setPosition(100.f, 200.f);
    Node* holder = Node::create();
    holder->setPosition(10.f, 20.f);
    holder->addChild(p);
    inScene(holder);
    frames(30);
    ASSERT_EQ(p->getParticleCount(), 5u);

    RecordingRenderer r;
    scene_->setOpacity(128);
    // The scene's opacity has to pass through the holder to reach the emitter, so cascading is
    // switched on at both levels.
    scene_->setCascadeOpacityEnabled(true);
    holder->setCascadeOpacityEnabled(true);
    scene_->visit(r, Affine{}, 255, false);
    ASSERT_EQ(r.size(), 5u);
    for (std::size_t i = 0; i < r.size(); ++i) {
        const auto& q = p->getParticles()[i];
        const auto& d = r.calls()[i];
        EXPECT_NE(d.texture, nullptr);
        // The holder's and the emitter's offsets add up, 10 + 100 across and 20 + 200 up, and the
        // particle's own position is counted from there.
        EXPECT_NEAR(harness::centreOf(d).x, 110.f + q.position.x, 1e-3f);
        EXPECT_NEAR(harness::centreOf(d).y, 220.f + q.position.y, 1e-3f);
        EXPECT_FLOAT_EQ(d.size.width, 8.f);
        EXPECT_FLOAT_EQ(d.size.height, 8.f);  // dot.png is square
        EXPECT_EQ(d.color, (Color4B{255, 0, 0, 128}));  // red, at the cascaded opacity
    }
    // Born at 0.1 s steps moving up 20 points a second: the oldest is 0.4 s old.
    EXPECT_NEAR(p->getParticles()[0].position.y, 8.f, 1e-3f);
}

TEST_F(ParticlesTest, MissingPictureDrawsSquaresAndSaysSo) {
    ParticleConfig c = steadyConfig(60.f);
    c.textureFile = "particles/no_such_picture.png";
    c.startColor = {0.f, 1.f, 0.f, 1.f};
    // The same colour at both ends keeps the expected draw colour independent of the particles'
    // ages.
    c.endColor = c.startColor;
    ParticleSystem* p = inScene(ParticleSystem::createWithConfig(c));
    // Checked before any frame is run, so the missing picture must be reported when the emitter is
    // made, not at its first draw.
    EXPECT_TRUE(logs().contains("no_such_picture.png"));
    frames(3);
    ASSERT_EQ(p->getParticleCount(), 3u);
    RecordingRenderer r;
    scene_->visit(r, Affine{}, 255, false);
    ASSERT_EQ(r.size(), 3u);
    for (const auto& d : r.calls()) {
        // Without a picture the particles are still drawn, one call each in their own colour, with
        // a null texture in the call.
        EXPECT_EQ(d.texture, nullptr);
        EXPECT_EQ(d.color, (Color4B{0, 255, 0, 255}));
    }
}

}  // namespace
