// Where a line of text may end: Unicode line breaking (UAX #14; ICU's rules for Chinese on the
// desktop), so closing punctuation never starts a line, opening punctuation never ends one, and
// Latin words keep together. The back end provides these; the line filling that uses them is
// shared. Private to the engine's text layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The byte offsets into `paragraph` (valid UTF-8 without '\n') after which a line may end, in
// increasing order, the last being paragraph.size(). Spaces stay with the text before them. An
// empty paragraph gives none. Main thread (the iterator is kept for reuse).
std::vector<std::size_t> lineBreakOffsets(const std::string& paragraph);

// Whether the code point is punctuation (Unicode's P* categories): what a reader does not count
// among the words of a line.
bool isPunctuation(uint32_t cp);

}  // namespace engine
