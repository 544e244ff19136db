#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <numbers>

#include "XmlDocument.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Renderer.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/platform/ParseMemo.h"
#include "engine/platform/Random.h"

namespace engine {

namespace {

// Caps that keep a typo ("48000") or a damaged file from costing the frame.
constexpr std::size_t kMaxParticlesCap = 10000;
constexpr float kMaxEmissionRate = 10000.f;  // particles per second
// Every number of a description is held within this (design points, seconds, degrees), so no
// arithmetic on it can overflow a float.
constexpr double kLargestNumber = 1e6;

bool parseNumber(const char* text, double& out) {
    if (!text) return false;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
    if (!*text) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    out = std::clamp(v, -kLargestNumber, kLargestNumber);
    return true;
}

// <real> or <integer> (designers write either).
bool readNumber(const XmlElement& value, double& out) {
    if (value.name != "real" && value.name != "integer") return false;
    return parseNumber(value.text.c_str(), out);
}

bool readColor(const XmlElement& value, Color4F& out) {
    if (value.name != "array") return false;
    double c[4];
    int n = 0;
    for (const XmlElement& item : value.children) {
        if (n == 4 || !readNumber(item, c[n])) return false;
        ++n;
    }
    if (n != 4) return false;
    out = {float(c[0]), float(c[1]), float(c[2]), float(c[3])};
    return true;
}

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// How a number read from a description is held in range: clamped to [lo, hi]; a spread (a
// variance, +/- around its value) by its size.
struct Range {
    float lo, hi;
    bool magnitude = false;
    float apply(double v) const {
        if (magnitude) v = std::fabs(v);
        return float(std::clamp(v, double(lo), double(hi)));
    }
};
constexpr float kBig = float(kLargestNumber);
constexpr Range kAny{-kBig, kBig};
constexpr Range kNonNegative{0.f, kBig};
constexpr Range kSpread{0.f, kBig, true};
constexpr Range kRate{0.f, kMaxEmissionRate};
constexpr Range kUnit{0.f, 1.f};

// One key of a description: what it must hold and where it goes.
struct Field {
    enum class Kind { Number, Colour, Count, Flag, Text };
    const char* key;
    Kind kind;
    Range range{kAny};
    float& (*number)(ParticleConfig&) = nullptr;   // Number
    Color4F& (*colour)(ParticleConfig&) = nullptr;  // Colour (each component in `range`)
};

using K = Field::Kind;
// clang-format off
const Field kFields[] = {
    {"textureFile",        K::Text},
    {"maxParticles",       K::Count},
    {"blendAdditive",      K::Flag},
    {"emissionRate",       K::Number, kRate,        [](ParticleConfig& c) -> float& { return c.emissionRate; }},
    {"duration",           K::Number, kAny,         [](ParticleConfig& c) -> float& { return c.duration; }},
    {"life",               K::Number, kNonNegative, [](ParticleConfig& c) -> float& { return c.life; }},
    {"lifeVariance",       K::Number, kSpread,      [](ParticleConfig& c) -> float& { return c.lifeVariance; }},
    {"startSize",          K::Number, kNonNegative, [](ParticleConfig& c) -> float& { return c.startSize; }},
    {"startSizeVariance",  K::Number, kSpread,      [](ParticleConfig& c) -> float& { return c.startSizeVariance; }},
    {"endSize",            K::Number, kNonNegative, [](ParticleConfig& c) -> float& { return c.endSize; }},
    {"endSizeVariance",    K::Number, kSpread,      [](ParticleConfig& c) -> float& { return c.endSizeVariance; }},
    {"speed",              K::Number, kAny,         [](ParticleConfig& c) -> float& { return c.speed; }},
    {"speedVariance",      K::Number, kSpread,      [](ParticleConfig& c) -> float& { return c.speedVariance; }},
    {"angle",              K::Number, kAny,         [](ParticleConfig& c) -> float& { return c.angle; }},
    {"angleVariance",      K::Number, kSpread,      [](ParticleConfig& c) -> float& { return c.angleVariance; }},
    {"gravityX",           K::Number, kAny,         [](ParticleConfig& c) -> float& { return c.gravity.x; }},
    {"gravityY",           K::Number, kAny,         [](ParticleConfig& c) -> float& { return c.gravity.y; }},
    {"positionVarianceX",  K::Number, kSpread,      [](ParticleConfig& c) -> float& { return c.positionVariance.x; }},
    {"positionVarianceY",  K::Number, kSpread,      [](ParticleConfig& c) -> float& { return c.positionVariance.y; }},
    {"startColor",         K::Colour, kUnit, nullptr, [](ParticleConfig& c) -> Color4F& { return c.startColor; }},
    {"startColorVariance", K::Colour, kUnit, nullptr, [](ParticleConfig& c) -> Color4F& { return c.startColorVariance; }},
    {"endColor",           K::Colour, kUnit, nullptr, [](ParticleConfig& c) -> Color4F& { return c.endColor; }},
    {"endColorVariance",   K::Colour, kUnit, nullptr, [](ParticleConfig& c) -> Color4F& { return c.endColorVariance; }},
};
// clang-format on

const Field* findField(const std::string& key) {
    for (const Field& f : kFields)
        if (key == f.key) return &f;
    return nullptr;  // other tools' keys: ignored
}

// Reads `value` into the field's place in `c`, held in its range. False, leaving `c` alone, when
// the value is of the wrong kind; `wanted` then says what the key wants.
bool readField(const Field& f, const XmlElement& value, ParticleConfig& c, const char*& wanted) {
    switch (f.kind) {
    case K::Text:
        wanted = "a string";
        if (value.name != "string") return false;
        c.textureFile = value.text;
        return true;
    case K::Flag:
        wanted = "<true/> or <false/>";
        if (value.name != "true" && value.name != "false") return false;
        c.blendAdditive = value.name == "true";
        return true;
    case K::Count: {
        wanted = "a number";
        double v = 0.0;
        if (!readNumber(value, v)) return false;
        c.maxParticles = v <= 0.0 ? 0 : std::size_t(std::min(v, double(kMaxParticlesCap)));
        return true;
    }
    case K::Number: {
        wanted = "a number";
        double v = 0.0;
        if (!readNumber(value, v)) return false;
        f.number(c) = f.range.apply(v);
        return true;
    }
    case K::Colour: {
        wanted = "an array of four numbers";
        Color4F v;
        if (!readColor(value, v)) return false;
        f.colour(c) = {f.range.apply(v.r), f.range.apply(v.g), f.range.apply(v.b), f.range.apply(v.a)};
        return true;
    }
    }
    return false;
}

}  // namespace

bool parseParticleConfig(const std::string& text, const std::string& fileName, ParticleConfig& out) {
    out = ParticleConfig{};
    XmlElement doc;
    std::string error;
    if (!readXmlDocument(text, doc, error)) {
        log("particles: \"%s\" is not readable XML: %s", fileName.c_str(), error.c_str());
        return false;
    }
    const XmlElement* plist = doc.child("plist");
    const XmlElement* dict = plist ? plist->child("dict") : nullptr;
    if (!dict) {
        log("particles: \"%s\" has no <plist><dict>", fileName.c_str());
        return false;
    }

    ParticleConfig c;
    bool sawEndSize = false, sawEndColor = false;
    const std::vector<XmlElement>& items = dict->children;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const XmlElement& key = items[k];
        if (key.name != "key") {
            log("particles: \"%s\": <%s> where a <key> was expected", fileName.c_str(), key.name.c_str());
            return false;
        }
        const std::string& name = key.text;
        if (k + 1 == items.size() || items[k + 1].name == "key") {
            log("particles: \"%s\": key \"%s\" has no value", fileName.c_str(), name.c_str());
            return false;
        }
        const XmlElement& value = items[++k];
        const Field* field = findField(name);
        if (!field) continue;
        const char* wanted = "";
        if (!readField(*field, value, c, wanted))
            log("particles: \"%s\": key \"%s\" wants %s, got <%s>; using the default", fileName.c_str(),
                name.c_str(), wanted, value.name.c_str());
        // Present, even if unreadable: the key's own default then stands, not the start value.
        if (name == "endSize") sawEndSize = true;
        if (name == "endColor") sawEndColor = true;
    }
    if (!sawEndSize) c.endSize = c.startSize;
    if (!sawEndColor) c.endColor = c.startColor;
    out = c;
    return true;
}

namespace {

// A description read again with the same bytes, or from the same file unchanged, is not parsed
// again. Its log lines (faults in the file) are kept with it.
struct KeptConfig {
    ParticleConfig config;
    bool valid = false;
    std::vector<std::string> lines;
};

ParseMemo<KeptConfig>& keptConfigs() {
    static auto* memo = new ParseMemo<KeptConfig>(std::size_t(256) << 10);  // process-wide, like the files
    return *memo;
}

// The description in `text`, parsed once for these bytes under this name (the name is in the log
// lines, so it is part of what is kept by).
std::shared_ptr<const KeptConfig> parseKept(const std::string& text, const std::string& fileName) {
    const std::string key = fileName + '\0' + text;
    std::shared_ptr<const KeptConfig> kept = keptConfigs().find(key);
    if (!kept) {
        auto fresh = std::make_shared<KeptConfig>();
        {
            LogCapture capture(true);
            fresh->valid = parseParticleConfig(text, fileName, fresh->config);
            fresh->lines = capture.take();
        }
        kept = fresh;
        keptConfigs().put(key, kept);
    }
    return kept;
}

}  // namespace

// --- ParticleSystem ---

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    FileStamp stamp;
    const std::string path = files->fullPathForFilename(plistFile, stamp);
    ParticleConfig config;
    bool valid = false;
    if (path.empty()) {
        log("particles: description \"%s\" not found; the emitter stays empty", plistFile.c_str());
    } else {
        // The same file unchanged since it was parsed under this name: one stat, no read.
        const std::string fileKey = path + '\0' + plistFile;
        std::shared_ptr<const KeptConfig> kept = keptConfigs().findFile(fileKey, stamp);
        if (!kept) {
            std::string text = files->getStringFromFile(path);
            if (text.empty()) {
                log("particles: description \"%s\" is empty; the emitter stays empty", plistFile.c_str());
            } else {
                kept = parseKept(text, plistFile);
                keptConfigs().putFile(fileKey, stamp, kept);
            }
        }
        if (kept) {
            // Its faults are said again each time, as a fresh parse would say them.
            for (const std::string& line : kept->lines) log("%s", line.c_str());
            config = kept->config;
            valid = kept->valid;
        }
    }
    if (valid && !config.textureFile.empty()) {
        // A picture beside the description wins over one found through the search folders.
        namespace fs = std::filesystem;
        fs::path beside = fs::path(path).parent_path() / config.textureFile;
        std::error_code ec;
        if (fs::path(config.textureFile).is_relative() && fs::is_regular_file(beside, ec))
            config.textureFile = beside.string();
    }
    ParticleSystem* p = createWithInit<ParticleSystem>();
    if (p) p->initWithConfig(valid ? config : ParticleConfig{}, valid);
    return p;
}

void ParticleSystem::releaseKeptDescriptions() { keptConfigs().clear(); }

ParticleSystem* ParticleSystem::createWithConfig(const ParticleConfig& config) {
    ParticleSystem* p = createWithInit<ParticleSystem>();
    if (p) p->initWithConfig(config, true);
    return p;
}

ParticleSystem::~ParticleSystem() = default;

bool ParticleSystem::init() {
    if (!Node::init()) return false;
    scheduleUpdate();
    return true;
}

bool ParticleSystem::initWithConfig(const ParticleConfig& config, bool valid) {
    config_ = config;
    // Code-made descriptions get the same bounds as files.
    config_.emissionRate = std::isfinite(config_.emissionRate) ? std::clamp(config_.emissionRate, 0.f, kMaxEmissionRate) : 0.f;
    config_.maxParticles = std::min(config_.maxParticles, kMaxParticlesCap);
    valid_ = valid;
    particles_.clear();
    texture_.reset();
    if (!valid_) {
        config_.maxParticles = 0;
        config_.emissionRate = 0.f;
    }
    if (valid_ && !config_.textureFile.empty()) {
        texture_ = TextureCache::getInstance()->addImage(config_.textureFile);
        if (!texture_) log("particles: picture \"%s\" missing; particles draw as squares", config_.textureFile.c_str());
    }
    particles_.reserve(std::min<std::size_t>(config_.maxParticles, 1024));
    active_ = valid_;
    elapsed_ = 0.0;
    emitCounter_ = 0.0;
    return true;
}

void ParticleSystem::stopSystem() {
    active_ = false;
    emitCounter_ = 0.0;
}

void ParticleSystem::resetSystem() {
    particles_.clear();
    elapsed_ = 0.0;
    emitCounter_ = 0.0;
    active_ = valid_;
}

float ParticleSystem::randomMinus1To1() {
    const uint32_t r = getContext().getRandom().next();
    return float(double(r) / 4294967295.0 * 2.0 - 1.0);
}

void ParticleSystem::spawn() {
    const ParticleConfig& c = config_;
    Particle p;
    p.life = std::max(0.f, c.life + c.lifeVariance * randomMinus1To1());
    p.position = {c.positionVariance.x * randomMinus1To1(), c.positionVariance.y * randomMinus1To1()};
    const float speed = c.speed + c.speedVariance * randomMinus1To1();
    const float angle = (c.angle + c.angleVariance * randomMinus1To1()) * float(std::numbers::pi / 180.0);
    p.velocity = {speed * std::cos(angle), speed * std::sin(angle)};
    p.startSize = std::max(0.f, c.startSize + c.startSizeVariance * randomMinus1To1());
    p.endSize = std::max(0.f, c.endSize + c.endSizeVariance * randomMinus1To1());
    auto vary = [this](Color4F base, Color4F var) {
        Color4F out;
        out.r = clamp01(base.r + var.r * randomMinus1To1());
        out.g = clamp01(base.g + var.g * randomMinus1To1());
        out.b = clamp01(base.b + var.b * randomMinus1To1());
        out.a = clamp01(base.a + var.a * randomMinus1To1());
        return out;
    };
    p.startColor = vary(c.startColor, c.startColorVariance);
    p.endColor = vary(c.endColor, c.endColorVariance);
    p.size = p.startSize;
    p.color = p.startColor;
    // A particle with no life would never be seen.
    if (p.life > 0.f) particles_.push_back(p);
}

double ParticleSystem::updateQuietFor() const {
    return active_ || !particles_.empty() ? 0.0 : std::numeric_limits<double>::infinity();
}

void ParticleSystem::update(float dt) {
    if (dt < 0.f) dt = 0.f;

    // Age the live ones first, so a particle born this frame starts at age 0.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) continue;
        p.position = p.position + p.velocity * dt;
        p.velocity = p.velocity + config_.gravity * dt;
        const float t = p.age / p.life;
        p.size = p.startSize + (p.endSize - p.startSize) * t;
        p.color = {p.startColor.r + (p.endColor.r - p.startColor.r) * t,
                   p.startColor.g + (p.endColor.g - p.startColor.g) * t,
                   p.startColor.b + (p.endColor.b - p.startColor.b) * t,
                   p.startColor.a + (p.endColor.a - p.startColor.a) * t};
        if (kept != i) particles_[kept] = p;
        ++kept;
    }
    particles_.resize(kept);

    if (!active_) return;
    // Emission covers only the part of the frame inside the duration, so a timed burst emits
    // rate x duration particles whatever the frame length.
    double emitTime = dt;
    if (config_.duration >= 0.f) emitTime = std::min<double>(dt, std::max(0.0, config_.duration - elapsed_));
    elapsed_ += dt;
    emitCounter_ += emitTime * config_.emissionRate;
    if (config_.life + config_.lifeVariance <= 0.f) {
        // No particle could live: none is made (each would be dropped the moment it was born).
        emitCounter_ = 0.0;
    } else {
        // At most a full emitter's worth per frame, however long the frame or high the rate: a
        // spawn whose random life comes out as zero makes nothing, so the count alone cannot end
        // the loop. The tolerance absorbs float frame times (60 x 1/60 s is not exactly 1 s).
        std::size_t attempts = 0;
        while (emitCounter_ + 1e-6 >= 1.0 && particles_.size() < config_.maxParticles &&
               attempts < config_.maxParticles) {
            spawn();
            emitCounter_ -= 1.0;
            ++attempts;
        }
        // At the cap the debt is forgiven: no burst when room frees up.
        if (particles_.size() >= config_.maxParticles || attempts >= config_.maxParticles)
            emitCounter_ = std::min(emitCounter_, 0.0);
    }
    if (config_.duration >= 0.f && elapsed_ + 1e-6 >= config_.duration) stopSystem();
}

void ParticleSystem::draw(Renderer& renderer, const Affine& world, uint8_t opacity) {
    if (opacity == 0 || particles_.empty()) return;
    Texture* tex = texture_.get();
    const float aspect = tex && tex->getWidth() > 0 ? float(tex->getHeight()) / float(tex->getWidth()) : 1.f;
    auto byte = [](float v) { return uint8_t(std::lround(clamp01(v) * 255.f)); };
    for (const Particle& p : particles_) {
        if (p.size <= 0.f) continue;
        const Size box{p.size, p.size * aspect};
        const Color4B tint{byte(p.color.r), byte(p.color.g), byte(p.color.b),
                           uint8_t((byte(p.color.a) * opacity + 127) / 255)};
        if (tint.a == 0) continue;
        const Affine at = world * Affine{1.f, 0.f, 0.f, 1.f, p.position.x - box.width * 0.5f,
                                         p.position.y - box.height * 0.5f};
        if (tex)
            drawWholeTexture(renderer, *tex, at, box, tint);
        else
            renderer.fillRect(at, box, tint);
    }
}

}  // namespace engine
