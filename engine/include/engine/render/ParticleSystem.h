// A particle emitter node built from a property-list (XML plist) description: particles spawned at
// a steady rate, each living a while as a tinted, sized picture drifting under its speed and gravity.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"

namespace engine {

// A colour with components in 0..1.
struct Color4F {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
};

// What a description file sets. Missing keys keep these defaults; endSize and endColor default to
// the start values (no change over a particle's life) when absent.
struct ParticleConfig {
    std::string textureFile;     // picture of one particle; "" draws a filled square instead
    std::size_t maxParticles = 100;  // live particles at most; spawning waits below the cap
    float emissionRate = 10.f;   // particles per second
    float duration = -1.f;       // seconds of emission after a start; negative: endless
    float life = 1.f, lifeVariance = 0.f;            // seconds
    float startSize = 16.f, startSizeVariance = 0.f;  // design points across
    float endSize = 16.f, endSizeVariance = 0.f;
    Color4F startColor, startColorVariance{0.f, 0.f, 0.f, 0.f};
    Color4F endColor, endColorVariance{0.f, 0.f, 0.f, 0.f};
    float speed = 0.f, speedVariance = 0.f;          // design points per second
    float angle = 90.f, angleVariance = 0.f;         // degrees; 0 = right, 90 = up
    Vec2 gravity;                                    // design points per second squared
    Vec2 positionVariance;                           // spawn spread (+/-) around the emitter
    bool blendAdditive = false;  // asked for; drawn with ordinary alpha blending (see draw())
};

// Reads a description. False (with a log line naming `fileName` and the fault) when the text is
// not a plist with a top-level <dict>, or a key has no value; `out` is then left at defaults.
// A value of the wrong kind for its key logs a line and keeps that key's default. Out-of-range
// values are clamped (every number to +/-1e6; negative rates, lives and sizes to 0; the rate to
// 10000 a second; maxParticles to 10000).
bool parseParticleConfig(const std::string& text, const std::string& fileName, ParticleConfig& out);

class ParticleSystem : public Node {
public:
    struct Particle {
        Vec2 position;   // in the emitter's own space (origin at its position)
        Vec2 velocity;   // design points per second
        float age = 0.f, life = 0.f;  // seconds
        float size = 0.f, startSize = 0.f, endSize = 0.f;
        Color4F color, startColor, endColor;
    };

    // An emitter from the description `plistFile` (found through the file lookup), emitting from
    // the moment it enters the running scene. A missing or broken description logs a line naming
    // the file and gives an inert emitter: it can be placed, started and stopped, and never emits.
    static ParticleSystem* create(const std::string& plistFile);
    // An emitter from a description already read (tests, code-made effects).
    static ParticleSystem* createWithConfig(const ParticleConfig& config);
    // Descriptions read before are kept (by their bytes, and by the stamp of their unchanged
    // file); this lets go of them.
    static void releaseKeptDescriptions();

    // Stops emitting; live particles go on until their life ends.
    void stopSystem();
    // Drops every live particle and starts emitting again from zero (the duration counts anew).
    // Does nothing on an inert emitter.
    void resetSystem();
    // True while emitting.
    bool isActive() const { return active_; }
    // False for an inert emitter (its description was missing or broken).
    bool isValid() const { return valid_; }
    std::size_t getParticleCount() const { return particles_.size(); }
    // The live particles, oldest first; valid until the next update.
    const std::vector<Particle>& getParticles() const { return particles_; }
    const ParticleConfig& getConfig() const { return config_; }

    // Steps the particles and spawns new ones, at most maxParticles a frame (none when no
    // particle could live); scheduled by init, so it runs only while the emitter is in the
    // running scene.
    void update(float dt) override;
    // Stopped with nothing left on screen: nothing to age until it is started again.
    double updateQuietFor() const override;
    // Each particle as the texture scaled to its size (width; height keeps the picture's aspect),
    // centred on its position and tinted by its colour. Additive blending is not available from the
    // renderer, so additive descriptions draw with alpha blending too.
    void draw(Renderer& renderer, const Affine& world, uint8_t opacity) override;

    bool init() override;
    bool initWithConfig(const ParticleConfig& config, bool valid);

    ParticleSystem() = default;

protected:
    ~ParticleSystem() override;

private:
    void spawn();
    float randomMinus1To1();

    ParticleConfig config_;
    bool valid_ = false;
    bool active_ = false;
    double elapsed_ = 0.0;      // seconds of emission since the last start
    double emitCounter_ = 0.0;  // fractional particles owed
    std::vector<Particle> particles_;
    RefPtr<Texture> texture_;   // null when the description names none or it failed to load
};

}  // namespace engine
