#include "ScriptDriver.h"

#include <charconv>
#include <cstdio>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>

#include "Host.h"
#include "Numbers.h"
#include "engine/core/Director.h"
#include "engine/core/NodePath.h"
#include "engine/core/Scene.h"
#include "engine/platform/Log.h"
#include "engine/platform/Probes.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace desktop {

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int64_t kMostFrames = 10'000'000;  // about 46 hours of 1/60 s frames
constexpr double kLongestFrame = 3600.0;
constexpr double kLongestWait = 1'000'000.0;
constexpr double kLatestTime = std::numeric_limits<int32_t>::max();

std::vector<std::string> splitWords(const std::string& line) {
    std::string text = line.substr(0, line.find('#'));
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

enum class KeyType { Bool, Int, Float, Double };

bool parseKeyType(const std::string& word, KeyType& type) {
    if (word == "bool") type = KeyType::Bool;
    else if (word == "int") type = KeyType::Int;
    else if (word == "float") type = KeyType::Float;
    else if (word == "double") type = KeyType::Double;
    else return false;
    return true;
}

// The shortest text that reads back as the same value ("0.2", "5", "1767225600"), in plain
// decimals unless the value is very large or very small.
template <typename T>
std::string shortest(T value) {
    char buf[400];
    T magnitude = value < 0 ? -value : value;
    bool plain = magnitude == 0 || (magnitude >= T(1e-4) && magnitude < T(1e15));
    auto [end, ec] = plain ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                           : std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

std::string format(const char* fmt, double a, double b) {
    char buf[96];
    // + 0.0 turns a negative zero into "0.0".
    std::snprintf(buf, sizeof buf, fmt, a + 0.0, b + 0.0);
    return buf;
}

// The screens name their scenes after their class.
std::string sceneName(engine::Scene* scene) {
    if (!scene) return "none";
    return scene->isTransition() ? "transition" : scene->getName();
}

const char* kUsage[][2] = {
    {"frames", "frames N [DT]"},
    {"wait", "wait S"},
    {"clock", "clock +S, clock -S or clock T"},
    {"touch", "touch down|move|up|cancel X Y"},
    {"tap", "tap PATH"},
    {"java", "java NAME"},
    {"set", "set KEY bool|int|float|double VALUE"},
    {"print", "print scene|text PATH|node PATH|key KEY TYPE|money|exp|hearts|sounds|calls|log"},
    {"screenshot", "screenshot FILE"},
    {"key", "key NAME"},
};

std::string usageOf(const std::string& command) {
    for (auto& u : kUsage)
        if (command == u[0]) return std::string("usage: ") + u[1];
    return "usage: " + command;
}

}  // namespace

ScriptDriver::ScriptDriver(Host& host, engine::LogCapture& log, std::ostream& out, std::ostream& err)
    : host_(host), log_(log), out_(out), err_(err) {}

int ScriptDriver::run(std::istream& in) {
    int lineNo = 0;
    for (std::string line; !quit_ && !windowClosed_ && std::getline(in, line);) {
        ++lineNo;
        Words words = splitWords(line);
        if (words.empty()) continue;
        std::string why = runLine(words);
        out_.flush();
        if (!why.empty()) {
            err_ << "error: line " << lineNo << ": " << why << '\n';
            err_.flush();
            return 2;
        }
    }
    host_.endRun();
    return 0;
}

std::string ScriptDriver::runLine(const Words& w) {
    const std::string& c = w[0];
    if (c == "frames") return frames(w);
    if (c == "wait") return wait(w);
    if (c == "clock") return clock(w);
    if (c == "touch") return touch(w);
    if (c == "tap") return tap(w);
    if (c == "background" || c == "foreground" || c == "quit") {
        if (w.size() != 1) return c + " takes no argument";
        if (c == "background") host_.enterBackground();
        else if (c == "foreground") host_.enterForeground();
        else quit_ = true;
        return "";
    }
    if (c == "java") return java(w);
    if (c == "set") return set(w);
    if (c == "print") return print(w);
    if (c == "screenshot") return screenshot(w);
    if (c == "key") return key(w);
    return "unknown command '" + c + "'";
}

std::string ScriptDriver::runFrames(int64_t count, double dt) {
    // Only the last frame is drawn: it is the one a screenshot shows.
    for (int64_t i = 0; i < count && !windowClosed_; ++i)
        if (!host_.frame(static_cast<float>(dt), i + 1 == count)) windowClosed_ = true;
    return "";
}

std::string ScriptDriver::frames(const Words& w) {
    if (w.size() < 2 || w.size() > 3) return usageOf("frames");
    int64_t n = 0;
    if (!parseInteger(w[1], n) || n < 0 || n > kMostFrames)
        return "frames: N must be a whole number 0 to " + std::to_string(kMostFrames) + ", not '" + w[1] + "'";
    double dt = kFrameSeconds;
    if (w.size() == 3 && (!parseNumber(w[2], dt) || dt <= 0 || dt > kLongestFrame))
        return "frames: DT must be seconds above 0 and at most 3600, not '" + w[2] + "'";
    return runFrames(n, dt);
}

std::string ScriptDriver::wait(const Words& w) {
    if (w.size() != 2) return usageOf("wait");
    double seconds = 0;
    if (!parseNumber(w[1], seconds) || seconds < 0 || seconds > kLongestWait)
        return "wait: S must be seconds 0 to 1000000, not '" + w[1] + "'";
    // Frames of 1/60 s until their sum reaches S, counted as the frame loop counts them.
    const float dt = static_cast<float>(kFrameSeconds);
    int64_t n = 0;
    for (double passed = 0.0; passed + 1e-6 < seconds; passed += dt) ++n;
    return runFrames(n, dt);
}

std::string ScriptDriver::clock(const Words& w) {
    if (w.size() != 2) return usageOf("clock");
    if (!host_.hasVirtualClock()) return "clock: this run uses the real wall clock";
    const std::string& arg = w[1];
    double value = 0;
    bool relative = arg[0] == '+' || arg[0] == '-';
    if (!parseNumber(relative && arg[0] == '+' ? arg.substr(1) : arg, value) ||
        (relative && arg.size() > 1 && arg[1] == '-'))
        return "clock: wants +S, -S or T in seconds, not '" + arg + "'";
    double target = relative ? host_.clockSeconds() + value : value;
    if (target < 0 || target > kLatestTime) return "clock: the time must stay within 0 to 2147483647, not " + shortest(target);
    host_.setClockSeconds(target);
    return "";
}

std::string ScriptDriver::touch(const Words& w) {
    if (w.size() != 4) return usageOf("touch");
    double x = 0, y = 0;
    if (!parseNumber(w[2], x) || !parseNumber(w[3], y))
        return "touch: X and Y must be numbers (design points), not '" + w[2] + "' '" + w[3] + "'";
    auto* d = engine::Director::getInstance();
    engine::Vec2 p{static_cast<float>(x), static_cast<float>(y)};
    const std::string& phase = w[1];
    if (phase == "down") d->touchBegan(0, p);
    else if (phase == "move") d->touchMoved(0, p);
    else if (phase == "up") d->touchEnded(0, p);
    else if (phase == "cancel") d->touchCancelled(0, p);
    else return "touch: unknown phase '" + phase + "' (down, move, up or cancel)";
    return "";
}

engine::Node* ScriptDriver::find(const std::string& path, std::string& why) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    // A cross-fade stands in as the running scene and has no children: nothing matches then.
    engine::Node* node = engine::findNodeByPath(scene, path);
    if (!node) {
        why = "no node matches '" + path + "'";
        if (scene && scene->isTransition()) why += " (a scene transition is running)";
    }
    return node;
}

std::string ScriptDriver::tap(const Words& w) {
    if (w.size() != 2) return usageOf("tap");
    std::string why;
    engine::Node* node = find(w[1], why);
    if (!node) return "tap: " + why;
    engine::Size s = node->getContentSize();
    engine::Vec2 centre = node->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
    auto* d = engine::Director::getInstance();
    d->touchBegan(0, centre);
    d->touchEnded(0, centre);
    return "";
}

std::string ScriptDriver::java(const Words& w) {
    if (w.size() != 2) return usageOf("java");
    if (!host_.callEntryPoint(w[1])) return "java: no entry point '" + w[1] + "'";
    return "";
}

std::string ScriptDriver::set(const Words& w) {
    if (w.size() != 4) return usageOf("set");
    const std::string& key = w[1];
    KeyType type;
    if (!parseKeyType(w[2], type)) return "set: unknown type '" + w[2] + "' (bool, int, float or double)";
    const std::string& text = w[3];
    auto& store = engine::Director::getInstance()->getUserDefault();
    switch (type) {
    case KeyType::Bool:
        if (text != "1" && text != "0" && text != "true" && text != "false")
            return "set: a bool is 1, 0, true or false, not '" + text + "'";
        store.setBoolForKey(key.c_str(), text == "1" || text == "true");
        break;
    case KeyType::Int: {
        int64_t v = 0;
        if (!parseInteger(text, v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return "set: an int is a whole number within 32 bits, not '" + text + "'";
        store.setIntegerForKey(key.c_str(), static_cast<int32_t>(v));
        break;
    }
    case KeyType::Float: {
        double v = 0;
        if (!parseNumber(text, v) || v > std::numeric_limits<float>::max() || v < -std::numeric_limits<float>::max())
            return "set: a float is a number within float range, not '" + text + "'";
        store.setFloatForKey(key.c_str(), static_cast<float>(v));
        break;
    }
    case KeyType::Double: {
        double v = 0;
        if (!parseNumber(text, v)) return "set: a double is a finite number, not '" + text + "'";
        store.setDoubleForKey(key.c_str(), v);
        break;
    }
    }
    if (!store.flush()) return "set: the settings store could not be written";
    return "";
}

std::string ScriptDriver::print(const Words& w) {
    if (w.size() < 2) return usageOf("print");
    const std::string& what = w[1];
    if (what == "text") return printText(w);
    if (what == "node") return printNode(w);
    if (what == "key") return printKey(w);
    if (w.size() != 2) return "print " + what + " takes no argument";
    if (what == "scene") {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        out_ << "scene = " << sceneName(scene) << '\n';
    } else if (what == "money" || what == "exp" || what == "hearts") {
        auto value = engine::Probes::read(what);
        if (!value) return "print: no probe " + what;
        out_ << what << " = " << *value << '\n';
    } else if (what == "sounds") {
        for (const auto& line : host_.recordedAudio().take()) out_ << line << '\n';
    } else if (what == "calls") {
        for (const auto& line : host_.takeJavaCalls()) out_ << line << '\n';
    } else if (what == "log") {
        for (const auto& line : log_.take()) out_ << line << '\n';
    } else {
        return "print: unknown read-out '" + what + "'";
    }
    return "";
}

std::string ScriptDriver::printText(const Words& w) {
    if (w.size() != 3) return "usage: print text PATH";
    std::string why;
    engine::Node* node = find(w[2], why);
    if (!node) return "print: " + why;
    const std::string* text = nullptr;
    if (auto* t = dynamic_cast<engine::Text*>(node)) text = &t->getString();
    else if (auto* b = dynamic_cast<engine::Button*>(node)) text = &b->getTitleText();
    else if (auto* l = dynamic_cast<engine::Label*>(node)) text = &l->getString();
    if (!text) return "print: '" + w[2] + "' is not a text, label or button";
    out_ << "text " << w[2] << " = " << *text << '\n';
    return "";
}

std::string ScriptDriver::printNode(const Words& w) {
    if (w.size() != 3) return "usage: print node PATH";
    std::string why;
    engine::Node* node = find(w[2], why);
    if (!node) return "print: " + why;
    bool enabled = true, bright = true;
    if (auto* widget = dynamic_cast<engine::Widget*>(node)) {
        // Enabled means the widget takes touches now.
        enabled = widget->isEnabled() && widget->isTouchEnabled();
        bright = widget->isBright();
    }
    engine::Vec2 p = node->getPosition();
    out_ << "node " << w[2] << " visible=" << (node->isVisible() ? 1 : 0) << " opacity=" << int(node->getOpacity())
         << " enabled=" << (enabled ? 1 : 0) << " bright=" << (bright ? 1 : 0)
         << format(" scale=%.2f,%.2f", node->getScaleX(), node->getScaleY())
         << format(" position=%.1f,%.1f", p.x, p.y) << '\n';
    return "";
}

std::string ScriptDriver::printKey(const Words& w) {
    if (w.size() != 4) return "usage: print key KEY bool|int|float|double";
    KeyType type;
    if (!parseKeyType(w[3], type)) return "print: unknown type '" + w[3] + "' (bool, int, float or double)";
    const char* key = w[2].c_str();
    auto& store = engine::Director::getInstance()->getUserDefault();
    std::string value;
    switch (type) {
    case KeyType::Bool: value = store.getBoolForKey(key, false) ? "1" : "0"; break;
    case KeyType::Int: value = std::to_string(store.getIntegerForKey(key, 0)); break;
    case KeyType::Float: value = shortest(store.getFloatForKey(key, 0.f)); break;
    case KeyType::Double: value = shortest(store.getDoubleForKey(key, 0.0)); break;
    }
    out_ << "key " << w[2] << " = " << value << '\n';
    return "";
}

std::string ScriptDriver::key(const Words& w) {
    if (w.size() != 2) return usageOf("key");
    if (!host_.pressKey(w[1])) return "key: unknown key '" + w[1] + "' (" + Host::keyNames() + ")";
    return "";
}

std::string ScriptDriver::screenshot(const Words& w) {
    if (w.size() != 2) return usageOf("screenshot");
    if (!host_.canvas().saveScreenshot(w[1])) return "screenshot: cannot write '" + w[1] + "'";
    return "";
}

}  // namespace desktop
