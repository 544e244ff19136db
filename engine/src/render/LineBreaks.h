// Where a line of text may end: Unicode line breaking (UAX #14 with ICU's rules for Chinese), so
// closing punctuation never starts a line, opening punctuation never ends one, and Latin words
// keep together. Private to the engine's text layout.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// The byte offsets into `paragraph` (valid UTF-8 without '\n') after which a line may end, in
// increasing order, the last being paragraph.size(). Spaces stay with the text before them. An
// empty paragraph gives none. Main thread (the iterator is kept for reuse).
std::vector<std::size_t> lineBreakOffsets(const std::string& paragraph);

}  // namespace engine
