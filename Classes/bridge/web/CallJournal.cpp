#include "CallJournal.h"

namespace bridge {

namespace {

// Unread lines. A script that never prints its calls lets them pile up, so the oldest go first
// past a bound no play-through comes near.
constexpr size_t kMaxLines = 10000;

std::vector<std::string>& lines() {
    static std::vector<std::string> journal;
    return journal;
}

void appendEscaped(std::string& out, const char* text) {
    for (const char* c = text ? text : ""; *c; ++c) {
        switch (*c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += *c;
        }
    }
}

}  // namespace

void CallJournal::record(const char* name, std::initializer_list<const char*> args) {
    std::string line = "call ";
    line += name;
    for (const char* arg : args) {
        line += ' ';
        appendEscaped(line, arg);
    }
    auto& journal = lines();
    if (journal.size() >= kMaxLines) journal.erase(journal.begin());
    journal.push_back(std::move(line));
}

std::vector<std::string> CallJournal::take() {
    std::vector<std::string> out;
    out.swap(lines());
    return out;
}

}  // namespace bridge
