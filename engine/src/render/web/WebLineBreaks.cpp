// Line breaking in the browser: the engine's own rules (ICU is not built for WebAssembly here).
#include "../LineBreakRules.h"
#include "../LineBreaks.h"

namespace engine {

std::vector<std::size_t> lineBreakOffsets(const std::string& paragraph) { return ruleLineBreakOffsets(paragraph); }

bool isPunctuation(uint32_t cp) { return rulePunctuation(cp); }

}  // namespace engine
