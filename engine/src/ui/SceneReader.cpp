#include "engine/ui/SceneReader.h"

#include "BuiltInLayouts.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "engine/core/Node.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Json.h"
#include "engine/platform/Log.h"
#include "engine/platform/ParseMemo.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

using json = Json;

// Deeper trees than any screen needs are taken as a broken file, so a hostile one cannot exhaust
// the stack.
constexpr int kMaxDepth = 64;
// A badly damaged file would otherwise fill the log; the count of the rest is still given.
constexpr std::size_t kMostDamageLines = 8;
// A button's pictures, one per state; with "image" (sprites, image views, panels), every property
// that names a picture.
constexpr const char* kButtonStates[] = {"normal", "pressed", "disabled"};

bool g_record = false;
std::vector<std::string> g_loaded;  // main thread only

enum class Kind { Node, Sprite, Button, Text, ImageView, Panel };

struct KindInfo {
    std::string_view name;
    Kind kind;
};
constexpr KindInfo kKinds[] = {{"Node", Kind::Node},     {"Sprite", Kind::Sprite},       {"Button", Kind::Button},
                               {"Text", Kind::Text},     {"ImageView", Kind::ImageView}, {"Panel", Kind::Panel}};

bool isWidget(Kind k) { return k != Kind::Node && k != Kind::Sprite; }

// The properties each kind reads; anything else in a node object is reported (usually a typo).
bool knownProperty(Kind k, std::string_view key) {
    auto in = [&](std::initializer_list<std::string_view> keys) {
        for (auto s : keys)
            if (s == key) return true;
        return false;
    };
    if (in({"type", "name", "tag", "position", "size", "anchor", "scale", "visible", "opacity", "cascadeOpacity",
            "zOrder", "color", "children"}))
        return true;
    if (isWidget(k) && in({"touchEnabled", "swallowTouches", "enabled", "bright", "keys"})) return true;
    switch (k) {
        case Kind::Node: return false;
        case Kind::Sprite:
        case Kind::ImageView:
        case Kind::Panel: return key == "image";
        case Kind::Text: return in({"text", "fontSize", "hAlign", "vAlign", "shrinkToFit"});
        case Kind::Button:
            return in({"normal", "pressed", "disabled", "title", "titleFontSize", "titleColor", "pressedColor",
                       "disabledColor", "pressedAction"});
    }
    return false;
}

// A node object's members, taken in one walk of the object: each property read below finds its
// member among these few instead of looking it up in the document again. None for what is not an
// object.
class Members {
public:
    explicit Members(const json& j) : entries_(j.entries()) {}
    // The member named `key` (whatever its value, null included); nothing when it is absent.
    std::optional<json> find(std::string_view key) const {
        for (const auto& [name, value] : entries_)
            if (name == key) return value;
        return std::nullopt;
    }
    const std::vector<std::pair<std::string_view, json>>& all() const { return entries_; }

private:
    std::vector<std::pair<std::string_view, json>> entries_;  // in name order
};

class Loader {
public:
    explicit Loader(std::string file) : file_(std::move(file)) {}

    void fileFault(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char buf[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buf, sizeof buf, format, args);
        va_end(args);
        log("scene file \"%s\": %s", file_.c_str(), buf);
    }

    // The node `object`, child `index` of its parent, `depth` levels below the root (0).
    Node* build(const json& object, std::size_t index, int depth);

private:
    void fault(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char buf[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buf, sizeof buf, format, args);
        va_end(args);
        log("scene file \"%s\": node \"%s\": %s", file_.c_str(), path().c_str(), buf);
    }

    // Each reader returns false when the property is absent (silently) or of the wrong shape (with a
    // log line); `out` is only written on success.
    static std::optional<json> member(const Members& j, const char* key) { return j.find(key); }
    static bool number(const json& v, float& out) {
        if (!v.is_number()) return false;
        double d = v.number_value();
        // Beyond float's range a number cannot be held (nor converted without undefined behaviour).
        if (!std::isfinite(d) || std::fabs(d) > 3.0e38) return false;
        out = static_cast<float>(d);
        return true;
    }
    // Whole numbers within [lo, hi], written as integers or with a zero fraction; the ranges read
    // here (32 bits at most) are exact in a double.
    static bool integer(const json& v, long lo, long hi, long& out) {
        if (!v.is_number()) return false;
        double d = v.number_value();
        if (!std::isfinite(d) || d != std::floor(d) || d < double(lo) || d > double(hi)) return false;
        out = static_cast<long>(d);
        return true;
    }
    bool readBool(const Members& j, const char* key, bool& out) {
        const auto v = member(j, key);
        if (!v) return false;
        if (!v->is_bool()) return wrong(key, "true or false");
        out = v->bool_value();
        return true;
    }
    bool readString(const Members& j, const char* key, std::string& out) {
        const auto v = member(j, key);
        if (!v) return false;
        if (!v->is_string()) return wrong(key, "a string");
        out = v->string_value();
        return true;
    }
    bool readInt(const Members& j, const char* key, long lo, long hi, long& out, const char* shape) {
        const auto v = member(j, key);
        if (!v) return false;
        if (!integer(*v, lo, hi, out)) return wrong(key, shape);
        return true;
    }
    bool readNumber(const Members& j, const char* key, float& out, bool positive) {
        const auto v = member(j, key);
        if (!v) return false;
        float f = 0.f;
        if (!number(*v, f) || (positive && f <= 0.f)) return wrong(key, positive ? "a number above 0" : "a number");
        out = f;
        return true;
    }
    bool readPair(const Members& j, const char* key, float& a, float& b, bool nonNegative) {
        const auto v = member(j, key);
        if (!v) return false;
        float x = 0.f, y = 0.f;
        if (!v->is_array() || v->size() != 2 || !number((*v)[0], x) || !number((*v)[1], y) ||
            (nonNegative && (x < 0.f || y < 0.f)))
            return wrong(key, nonNegative ? "[w, h] of numbers, not negative" : "[x, y] of numbers");
        a = x;
        b = y;
        return true;
    }
    bool readScale(const Members& j, float& sx, float& sy) {
        const auto v = member(j, "scale");
        if (!v) return false;
        float s = 0.f;
        if (number(*v, s)) {
            sx = sy = s;
            return true;
        }
        if (v->is_array()) return readPair(j, "scale", sx, sy, false);
        return wrong("scale", "a number or [sx, sy]");
    }
    bool readColor(const Members& j, const char* key, Color4B& out) {
        const auto v = member(j, key);
        if (!v) return false;
        if (!v->is_array() || (v->size() != 3 && v->size() != 4)) return wrong(key, "[r, g, b] or [r, g, b, a] of 0-255");
        long c[4] = {0, 0, 0, 255};
        for (std::size_t i = 0; i < v->size(); ++i)
            if (!integer((*v)[i], 0, 255, c[i])) return wrong(key, "[r, g, b] or [r, g, b, a] of 0-255");
        out = {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])};
        return true;
    }
    template <class E>
    bool readEnum(const Members& j, const char* key, std::initializer_list<std::pair<std::string_view, E>> names, E& out,
                  const char* shape) {
        std::string s;
        if (!readString(j, key, s)) return false;
        for (const auto& [n, e] : names)
            if (n == s) {
                out = e;
                return true;
            }
        return wrong(key, shape);
    }
    bool readKeys(const Members& j, std::vector<Key>& out) {
        const auto v = member(j, "keys");
        if (!v) return false;
        const char* shape = "an array of \"back\" and \"go\"";
        if (!v->is_array()) return wrong("keys", shape);
        std::vector<Key> keys;
        for (std::size_t i = 0; i < v->size(); ++i) {
            const std::string& k = (*v)[i].string_value();  // "" for what is not a string
            if (k == "back") keys.push_back(Key::Back);
            else if (k == "go") keys.push_back(Key::Go);
            else return wrong("keys", shape);
        }
        out = std::move(keys);
        return true;
    }
    bool wrong(const char* key, const char* shape) {
        fault("\"%s\" should be %s; ignored", key, shape);
        return false;
    }

    void readSprite(const Members& j, Sprite* s);
    void readButton(const Members& j, Button* b);
    void readText(const Members& j, Text* t);
    void readImageView(const Members& j, ImageView* v);
    void readPanel(const Members& j, Layout* p);
    void readCommon(const Members& j, Node* n, Kind kind);
    void readChildren(const Members& j, Node* n, int depth);

    std::string file_;
    // The node being read as names from the root ("#2" for an unnamed child); made only for a
    // log line, from the steps down to it.
    std::string path() const {
        std::string out;
        for (std::size_t i = 0; i <= depth_ && i < steps_.size(); ++i) {
            if (i > 0) out += '/';
            if (!steps_[i].name.empty()) out += steps_[i].name;
            else if (i == 0) out += "root";
            else out += "#" + std::to_string(steps_[i].index);
        }
        return out;
    }
    struct Step {
        std::string_view name;  // the node's own name (in the document), empty when it has none
        std::size_t index;      // its place among its parent's children
    };
    std::vector<Step> steps_;  // the node being read and its ancestors, from the root
    std::size_t depth_ = 0;    // the node being read is steps_[depth_]
};

Node* Loader::build(const json& object, std::size_t index, int depth) {
    const Members j(object);
    const std::optional<json> name = j.find("name"), type = j.find("type");
    depth_ = static_cast<std::size_t>(depth);
    steps_.resize(depth_ + 1);
    steps_[depth_] = {name ? std::string_view(name->string_value()) : std::string_view(), index};
    if (!object.is_object()) {
        fault("not an object; left out");
        return nullptr;
    }
    if (depth > kMaxDepth) {
        fault("nested deeper than %d levels; left out with its children", kMaxDepth);
        return nullptr;
    }
    if (!type || !type->is_string()) {
        fault("no \"type\" string; left out with its children");
        return nullptr;
    }
    const std::string& typeName = type->string_value();
    const KindInfo* info = nullptr;
    for (const auto& k : kKinds)
        if (k.name == typeName) info = &k;
    if (!info) {
        fault("unknown type \"%s\"; left out with its children", typeName.c_str());
        return nullptr;
    }
    for (const auto& [key, value] : j.all())
        if (!knownProperty(info->kind, key))
            fault("\"%.*s\" is not a property of a %s; ignored", int(key.size()), key.data(), typeName.c_str());

    Node* node = nullptr;
    switch (info->kind) {
        case Kind::Node: node = Node::create(); break;
        case Kind::Sprite: {
            auto* s = Sprite::create();
            if (s) readSprite(j, s);
            node = s;
            break;
        }
        case Kind::Button: {
            auto* b = Button::create();
            if (b) readButton(j, b);
            node = b;
            break;
        }
        case Kind::Text: {
            auto* t = Text::create();
            if (t) readText(j, t);
            node = t;
            break;
        }
        case Kind::ImageView: {
            auto* v = ImageView::create();
            if (v) readImageView(j, v);
            node = v;
            break;
        }
        case Kind::Panel: {
            auto* p = Layout::create();
            if (p) readPanel(j, p);
            node = p;
            break;
        }
    }
    if (!node) {
        fault("could not be created; left out");
        return nullptr;
    }
    readCommon(j, node, info->kind);
    readChildren(j, node, depth);
    return node;
}

void Loader::readSprite(const Members& j, Sprite* s) {
    std::string image;
    if (readString(j, "image", image) && !s->setTexture(image)) fault("image \"%s\" not found", image.c_str());
}

void Loader::readImageView(const Members& j, ImageView* v) {
    std::string image;
    if (readString(j, "image", image) && !v->loadTexture(image)) fault("image \"%s\" not found", image.c_str());
    float w = 0.f, h = 0.f;
    if (readPair(j, "size", w, h, true)) {
        v->ignoreContentAdaptWithSize(false);
        v->setContentSize({w, h});
    }
}

void Loader::readPanel(const Members& j, Layout* p) {
    std::string image;
    if (readString(j, "image", image) && !p->setBackgroundImage(image))
        fault("image \"%s\" not found", image.c_str());
    Color4B c;
    if (readColor(j, "color", c)) p->setBackgroundColor({c.r, c.g, c.b}, c.a);
}

void Loader::readButton(const Members& j, Button* b) {
    for (int i = 0; i < 3; ++i) {
        std::string image;
        if (!readString(j, kButtonStates[i], image)) continue;
        bool ok = i == 0 ? b->loadTextureNormal(image) : i == 1 ? b->loadTexturePressed(image) : b->loadTextureDisabled(image);
        if (!ok) fault("%s image \"%s\" not found", kButtonStates[i], image.c_str());
    }
    Color4B c;
    if (readColor(j, "color", c)) {
        b->setNormalColor(c);
        // A darker box while pressed unless the file says otherwise.
        b->setPressedColor({uint8_t(c.r * 4 / 5), uint8_t(c.g * 4 / 5), uint8_t(c.b * 4 / 5), c.a});
    }
    if (readColor(j, "pressedColor", c)) b->setPressedColor(c);
    if (readColor(j, "disabledColor", c)) b->setDisabledColor(c);
    std::string title;
    if (readString(j, "title", title)) b->setTitleText(title);
    float size = 0.f;
    if (readNumber(j, "titleFontSize", size, true)) b->setTitleFontSize(size);
    if (readColor(j, "titleColor", c)) b->setTitleColor(c);
    bool zoom = false;
    if (readBool(j, "pressedAction", zoom)) b->setPressedActionEnabled(zoom);
    float w = 0.f, h = 0.f;
    if (readPair(j, "size", w, h, true)) b->setContentSize({w, h});
}

void Loader::readText(const Members& j, Text* t) {
    float size = 0.f;
    if (readNumber(j, "fontSize", size, true)) t->setFontSize(size);
    Color4B c;
    if (readColor(j, "color", c)) t->setTextColor(c);
    TextHAlign h = t->getTextHorizontalAlignment();
    if (readEnum<TextHAlign>(j, "hAlign",
                             {{"left", TextHAlign::Left}, {"center", TextHAlign::Center}, {"right", TextHAlign::Right}},
                             h, "\"left\", \"center\" or \"right\""))
        t->setTextHorizontalAlignment(h);
    TextVAlign v = t->getTextVerticalAlignment();
    if (readEnum<TextVAlign>(j, "vAlign",
                             {{"top", TextVAlign::Top}, {"center", TextVAlign::Center}, {"bottom", TextVAlign::Bottom}},
                             v, "\"top\", \"center\" or \"bottom\""))
        t->setTextVerticalAlignment(v);
    float w = 0.f, hgt = 0.f;
    if (readPair(j, "size", w, hgt, true)) t->setTextAreaSize({w, hgt});
    bool shrink = false;
    if (readBool(j, "shrinkToFit", shrink)) t->setShrinkToFit(shrink);
    std::string text;
    if (readString(j, "text", text)) t->setString(text);
}

void Loader::readCommon(const Members& j, Node* n, Kind kind) {
    std::string name;
    if (readString(j, "name", name)) n->setName(name);
    long tag = 0;
    if (readInt(j, "tag", INT32_MIN, INT32_MAX, tag, "a whole number")) n->setTag(static_cast<int>(tag));
    float a = 0.f, b = 0.f;
    // Sizes of the widget kinds were read with their content (they mean a box or a stretch there).
    if ((kind == Kind::Node || kind == Kind::Sprite || kind == Kind::Panel) && readPair(j, "size", a, b, true))
        n->setContentSize({a, b});
    if (readPair(j, "anchor", a, b, false)) n->setAnchorPoint({a, b});
    if (readPair(j, "position", a, b, false)) n->setPosition(a, b);
    if (readScale(j, a, b)) n->setScale(a, b);
    bool flag = false;
    if (readBool(j, "visible", flag)) n->setVisible(flag);
    long value = 0;
    if (readInt(j, "opacity", 0, 255, value, "a whole number 0-255")) n->setOpacity(static_cast<uint8_t>(value));
    if (readBool(j, "cascadeOpacity", flag)) n->setCascadeOpacityEnabled(flag);
    if (readInt(j, "zOrder", INT32_MIN, INT32_MAX, value, "a whole number")) n->setLocalZOrder(static_cast<int>(value));
    // For these kinds the colour tints the picture; panels, buttons and texts used it above.
    Color4B c;
    if ((kind == Kind::Node || kind == Kind::Sprite || kind == Kind::ImageView) && readColor(j, "color", c))
        n->setColor({c.r, c.g, c.b});
    if (auto* w = dynamic_cast<Widget*>(n)) {
        if (readBool(j, "touchEnabled", flag)) w->setTouchEnabled(flag);
        if (readBool(j, "swallowTouches", flag)) w->setSwallowTouches(flag);
        if (readBool(j, "enabled", flag)) w->setEnabled(flag);
        if (readBool(j, "bright", flag)) w->setBright(flag);
        std::vector<Key> keys;
        if (readKeys(j, keys)) w->setKeys(std::move(keys));
    }
}

void Loader::readChildren(const Members& j, Node* n, int depth) {
    const auto children = member(j, "children");
    if (!children) return;
    if (!children->is_array()) {
        wrong("children", "an array of nodes");
        return;
    }
    for (std::size_t i = 0; i < children->size(); ++i)
        if (Node* c = build((*children)[i], i, depth + 1)) n->addChild(c);
    depth_ = static_cast<std::size_t>(depth);
}

}  // namespace

namespace {

// What a layout file's bytes read as, damaged spots included; kept so that a screen shown again
// from an unchanged file is not read again (its faults are still logged each time).
struct ReadLayout {
    json doc;
    std::vector<JsonFault> faults;
    std::string damage;  // why the text cannot be read whole as a layout; empty when it can
};

// The offset of the first byte that is not part of well-formed UTF-8, or npos. A flipped byte
// inside a string (a widget's name) leaves valid JSON but almost never valid UTF-8.
std::size_t firstBadUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || (n == 2 && c < 0xC2) || i + n > text.size()) return i;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return i;
        i += n;
    }
    return std::string_view::npos;
}

// Why the text cannot be read whole as a layout (not JSON, not a scene file, with damaged spots
// or bytes that are no text), or empty when it can.
std::string damageOf(std::string_view text, const ReadLayout& read) {
    if (std::size_t bad = firstBadUtf8(text); bad != std::string_view::npos)
        return "damaged at byte " + std::to_string(bad) + " (not UTF-8)";
    if (read.doc.is_null())
        return "not JSON: " + (read.faults.empty() ? std::string("no value") : read.faults.front().describe());
    if (!read.faults.empty()) {
        std::string why = "damaged at " + read.faults.front().describe();
        if (read.faults.size() > 1) why += " and " + std::to_string(read.faults.size() - 1) + " more spots";
        return why;
    }
    if (!read.doc.is_object() || !read.doc.has("root")) return "not a scene file";
    return "";
}

ParseMemo<ReadLayout>& keptLayouts() {
    static auto* memo = new ParseMemo<ReadLayout>();  // process-wide, like the content it holds
    return *memo;
}

std::shared_ptr<const ReadLayout> readLayout(std::string_view text) {
    // A damaged spot loses the member or node it is in; what stands around it is kept, so one
    // flipped byte costs a widget rather than the whole screen.
    std::shared_ptr<const ReadLayout> read = keptLayouts().find(text);
    if (!read) {
        auto fresh = std::make_shared<ReadLayout>();
        fresh->doc = json::salvage(std::string(text), fresh->faults);
        fresh->damage = damageOf(text, *fresh);
        read = fresh;
        keptLayouts().put(text, read);
    }
    return read;
}

// The layout at `path` as kept from an earlier read while the file is unchanged (one stat, no
// read), else read now and kept. Null when the file cannot be read.
std::shared_ptr<const ReadLayout> keptRead(const std::string& path, const FileStamp& stamp, bool* fresh = nullptr) {
    std::shared_ptr<const ReadLayout> read = keptLayouts().findFile(path, stamp);
    if (fresh) *fresh = !read;
    if (read) return read;
    std::vector<uint8_t> bytes;
    if (!FileUtils::getInstance()->getDataFromFile(path, bytes)) return nullptr;
    read = readLayout(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    keptLayouts().putFile(path, stamp, read);
    return read;
}

// Nodes looked at for pictures at most, whatever a damaged file holds.
constexpr std::size_t kMaxPictureWalk = 4096;

// The picture files a layout's nodes name: their images and button states.
std::vector<std::string> picturesIn(const ReadLayout& read) {
    std::vector<std::string> pictures;
    std::vector<json> nodes{read.doc["root"]};
    for (std::size_t looked = 0; !nodes.empty() && looked < kMaxPictureWalk; ++looked) {
        const json node = nodes.back();
        nodes.pop_back();
        auto named = [&](const char* key) {
            if (const json value = node[key]; value.is_string() && !value.string_value().empty())
                pictures.push_back(value.string_value());
        };
        named("image");
        for (const char* state : kButtonStates) named(state);
        const json children = node["children"];
        for (std::size_t i = 0; i < children.size() && nodes.size() < kMaxPictureWalk; ++i) nodes.push_back(children[i]);
    }
    return pictures;
}

Node* buildFromRead(const std::shared_ptr<const ReadLayout>& read, const std::string& name, const std::string& path) {
    Loader loader(name);
    const json& doc = read->doc;
    const std::vector<JsonFault>& faults = read->faults;
    if (doc.is_null()) {
        loader.fileFault("not JSON: %s", faults.empty() ? "no value" : faults.front().describe().c_str());
        return nullptr;
    }
    for (std::size_t i = 0; i < faults.size() && i < kMostDamageLines; ++i)
        loader.fileFault(faults[i].mended ? "damaged at %s" : "damaged at %s; what stood there is left out",
                         faults[i].describe().c_str());
    if (faults.size() > kMostDamageLines)
        loader.fileFault("%zu more damaged spots left out", faults.size() - kMostDamageLines);
    if (!doc.is_object()) {
        loader.fileFault("the top level should be an object with \"version\" and \"root\"");
        return nullptr;
    }
    const json version = doc["version"];
    if (!doc.has("version")) {
        loader.fileFault("no \"version\"; read as version 1");
    } else if (!version.is_integer() || version.number_value() != 1.0) {
        loader.fileFault("version %s is not 1; read as version 1", version.dump().c_str());
    }
    if (!doc.has("root")) {
        loader.fileFault("no \"root\" node");
        return nullptr;
    }
    Node* node = nullptr;
    try {
        node = loader.build(doc["root"], 0, 0);
    } catch (const std::exception& e) {
        // Nothing above is meant to throw; should a library call still do so, the file is refused
        // rather than the game brought down.
        loader.fileFault("cannot be built: %s", e.what());
        return nullptr;
    }
    if (node && g_record && !path.empty()) g_loaded.push_back(path);
    return node;
}

}  // namespace

Node* SceneReader::createNodeWithFile(const std::string& name) {
    // A shipped layout that is missing or cannot be read whole gives way to its built-in copy,
    // with one line: a screen without its buttons can trap the player.
    const std::string_view builtIn = builtInLayout(name);
    auto failed = [&](const std::string& why) -> Node* {
        if (builtIn.empty()) {
            Loader(name).fileFault("%s", why.c_str());
            return nullptr;
        }
        Loader(name).fileFault("%s; its built-in copy is used", why.c_str());
        return buildFromRead(readLayout(builtIn), name, "");
    };
    FileStamp stamp;
    std::string path = FileUtils::getInstance()->fullPathForFilename(name, stamp);
    if (path.empty()) return failed("not found");
    bool fresh = false;
    std::shared_ptr<const ReadLayout> read = keptRead(path, stamp, &fresh);
    if (!read) return failed("cannot be read");
    if (!builtIn.empty() && !read->damage.empty()) return failed(read->damage);
    // Read for the first time (or changed): its pictures are likely new too, and decode side by
    // side on the workers while the nodes are made, each node waiting only for its own.
    if (fresh) TextureCache::getInstance()->prefetch(picturesIn(*read));
    return buildFromRead(read, name, path);
}

std::vector<std::string> SceneReader::picturesOf(const std::string& name) {
    // Read as createNodeWithFile reads it, quietly: that call says what is wrong with the file.
    FileStamp stamp;
    std::string path = FileUtils::getInstance()->fullPathForFilename(name, stamp);
    std::shared_ptr<const ReadLayout> read = path.empty() ? nullptr : keptRead(path, stamp);
    const std::string_view builtIn = builtInLayout(name);
    if ((!read || !read->damage.empty()) && !builtIn.empty()) read = readLayout(builtIn);
    return read ? picturesIn(*read) : std::vector<std::string>{};
}

Node* SceneReader::createNodeWithText(const std::string& text, const std::string& name) {
    return buildFromRead(readLayout(text), name, "");
}

void SceneReader::releaseKeptFiles() { keptLayouts().clear(); }

void SceneReader::setRecordJsonPath(bool on) { g_record = on; }
bool SceneReader::isRecordJsonPath() { return g_record; }
const std::vector<std::string>& SceneReader::loadedPaths() { return g_loaded; }
void SceneReader::clearLoadedPaths() { g_loaded.clear(); }

}  // namespace engine
