// The sparkle reader: any bytes as a particle description, then the emitter run through frames
// short and long, restarted as the bonus restarts it, and drawn.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "engine/platform/Log.h"
#include "engine/render/ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::setUp();
    {
        engine::LogCapture quiet(true);
        engine::ParticleConfig config;
        if (engine::parseParticleConfig(fuzz::text(data, size), "fuzz.plist", config)) {
            engine::RefPtr<engine::ParticleSystem> sparkle(engine::ParticleSystem::createWithConfig(config));
            for (float dt : {1.f / 60.f, 1.f / 60.f, 0.5f, 3600.f, 1.f / 60.f}) {
                sparkle->update(dt);
                fuzz::draw(sparkle.get());
            }
            sparkle->stopSystem();
            sparkle->resetSystem();
            sparkle->update(1.f / 60.f);
            fuzz::draw(sparkle.get());
        }
    }
    fuzz::endInput();
    return 0;
}
