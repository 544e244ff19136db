// The game's text font: which file text is drawn with, how large a text is in it, and the clean-up
// every text gets before it is drawn. Labels draw with it; widgets measure with it for layout.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Geometry.h"

namespace engine {

// Draws all text from now on with the font file `path` (absolute, or a bare name found through the
// search folders); "" returns to the default: "font.ttf", "font.ttc" or "font.otf" found through
// the search folders (res/font in the game), else the system's Chinese font found by fontconfig.
// Labels already shown pick the change up on their next frame. Main thread.
void setFontFile(const std::string& path);

// The font file text is drawn with now (after the lookup above); "" when there is none, in which
// case text draws nothing and measures (0, 0). Main thread.
std::string currentFontFile();

// The size in design points that `text` takes at `fontSize` points, laid out as a Label lays it
// out: lines split at '\n' and, when wrapWidth > 0, wrapped at wrapWidth points. Main thread.
Size measureText(const std::string& text, float fontSize, float wrapWidth = 0.f);

// The lines `text` shows in at `fontSize` points, broken as a Label breaks them (see measureText;
// `breakAs` as Label::setLineBreaksOf); none for an empty text or when there is no font. Main thread.
std::vector<std::string> wrapText(const std::string& text, float fontSize, float wrapWidth = 0.f,
                                  const std::string& breakAs = "");

// `text` made safe to draw: valid UTF-8 kept; a sequence cut off at the end dropped; any other
// invalid byte replaced by U+FFFD; '\t' made a space; NUL, '\r' and the other control characters
// dropped ('\n' stays: it breaks the line).
std::string sanitizeUtf8(const std::string& text);

}  // namespace engine
