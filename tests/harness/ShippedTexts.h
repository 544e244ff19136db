// The texts the game ships, one paragraph (line of a message) each, read straight from res/: for
// tests that hold a text rule or a back end to every page the player can see.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace harness {

enum class ShippedTexts {
    All,    // every string of the story, subtitle and scene files
    Shown,  // only those drawn: messages, subtitles, labels' texts and titles
};

inline void collectShippedStrings(const nlohmann::json& j, ShippedTexts which, bool take,
                                  std::vector<std::string>& out) {
    if (j.is_string()) {
        if (!take) return;
        const std::string& s = j.get_ref<const std::string&>();
        std::size_t start = 0;
        for (std::size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
            out.push_back(s.substr(start, nl - start));
        out.push_back(s.substr(start));
    } else if (j.is_object()) {
        for (const auto& [key, item] : j.items()) {
            const bool shown = key == "msg" || key == "subtitle" || key == "text" || key == "title";
            collectShippedStrings(item, which, which == ShippedTexts::All || shown, out);
        }
    } else if (j.is_array()) {
        for (const auto& item : j) collectShippedStrings(item, which, take, out);
    }
}

inline std::vector<std::string> shippedParagraphs(ShippedTexts which) {
    std::vector<std::string> out;
    const std::filesystem::path res = std::filesystem::path(VELUMINE_SOURCE_DIR) / "res";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(res)) {
        const auto ext = entry.path().extension();
        if (ext != ".json" && ext != ".csb") continue;
        std::ifstream in(entry.path());
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (!j.is_discarded()) collectShippedStrings(j, which, which == ShippedTexts::All, out);
    }
    return out;
}

}  // namespace harness
