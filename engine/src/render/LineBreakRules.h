// Line break opportunities and punctuation from the engine's own table, for back ends without
// ICU (the browser): the rules of Unicode line breaking that Chinese and Latin text need, made to
// agree with ICU's answers for the game's texts (a desktop test holds them to it). Private to
// engine/src/render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// As lineBreakOffsets: the byte offsets after which a line may end, the last being
// paragraph.size(); spaces stay with the text before them; none for an empty paragraph.
std::vector<std::size_t> ruleLineBreakOffsets(const std::string& paragraph);

// As isPunctuation: Unicode's P* categories, for Latin-1, general and CJK punctuation and the
// full-width forms (what the game's texts hold); false for every letter, digit and symbol.
bool rulePunctuation(uint32_t cp);

}  // namespace engine
