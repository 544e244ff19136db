// Our JSON text reader, building nlohmann trees. Stricter than nothing and kinder than the
// library's own parser in one way: a string keeps its bytes as they are, ill-formed UTF-8 and lone
// surrogate escapes included, so one stray byte costs the text it sits in rather than the file.
// The salvaging read also keeps what stands around a damaged spot.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/Json.h"

namespace engine::jsontext {

// Strings: bytes from 0x80 up are copied unchecked; "\uD800" without its pair becomes the
// three bytes ED A0 80 (the code unit encoded as if it were a character); a pair becomes its
// four-byte character. Raw control bytes (below 0x20) inside a string are refused, as JSON asks.
// Numbers: integers as int64 (negative) or uint64, others or larger ones as double; a number
// beyond double's range is refused. Nesting deeper than kMaxDepth is refused.
constexpr int kMaxDepth = 512;

using Fault = JsonFault;

// Reads one JSON value filling the whole text (whitespace around it allowed). False, with `fault`
// set and `out` null, at the first fault.
bool read(std::string_view text, nlohmann::json& out, Fault& fault);

// Reads as much as can be kept. A text that one punctuation mark in place of one byte makes
// whole is read so (one mended fault). Otherwise, where a member or an element is damaged it is
// left out and the read goes on at the next one of the same container (mending a lost or
// changed bracket where the text around it tells), and a text cut short closes every open
// container with what it holds. `faults` receives each damaged spot in text order. False (and
// `out` null) only when no value could be read at all.
bool salvage(std::string_view text, nlohmann::json& out, std::vector<Fault>& faults);

}  // namespace engine::jsontext
