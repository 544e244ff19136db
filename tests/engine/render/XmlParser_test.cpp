// The engine's own XML reader (the browser's) against pugixml's reading (the desktop's): the same
// tree for every property list the game and its tests hold and for the constructs a property list
// may use, and a refusal wherever the desktop refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/XmlDocument.h"
#include "render/XmlParser.h"

namespace {

// Builds an indented listing of the tree, one element per line with two spaces a level. The
// brackets make leading and trailing spaces in a text visible: "<a>  x  </a>" gives "<a> [  x  ]".
// Only name, text and the order of children enter the listing, so nothing else takes part in a
// comparison.
std::string dump(const engine::XmlElement& e, int depth = 0) {
    std::string out = std::string(depth * 2, ' ') + "<" + e.name + "> [" + e.text + "]\n";
    for (const auto& c : e.children) out += dump(c, depth + 1);
    return out;
}

// The two readers must first agree on whether the text is readable; the trees are compared only
// when both accepted it. Error wordings may differ, ours just has to be non-empty. A failed ASSERT
// leaves only this helper, so a caller's loop goes on with its next text.
void expectSameReading(const std::string& text, const std::string& what) {
    engine::XmlElement ours, desktop;
    std::string ourError, desktopError;
    const bool ok = engine::parseXml(text, ours, ourError);
    const bool desktopOk = engine::readXmlDocument(text, desktop, desktopError);
    ASSERT_EQ(ok, desktopOk) << what << "\nours: " << ourError << "\ndesktop: " << desktopError;
    if (ok) EXPECT_EQ(dump(ours), dump(desktop)) << what;
    else EXPECT_FALSE(ourError.empty()) << what;
}

TEST(XmlParser, EveryShippedAndFixtureListReadsAsOnTheDesktop) {
    int files = 0;
    for (const char* folder : {"res", "tests/fixtures"}) {
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::filesystem::path(VELUMINE_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".plist") continue;
            // Binary mode hands both readers the bytes as they are on disk, line endings and byte
            // order mark included.
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            expectSameReading(text.str(), entry.path().string());
            ++files;
        }
    }
    // Without a lower limit the test would pass after comparing nothing, for instance if the lists
    // were moved elsewhere.
    EXPECT_GT(files, 3) << "no property lists found";
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct Case {
    const char* name;
    const char* text;
};

// No outcome is written beside a text: whatever readXmlDocument makes of it is the expected one,
// be it a tree or a refusal.
const Case kCases[] = {
    {"declaration_and_doctype",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict><key>a</key><real>1</real></dict></plist>"},
    {"doctype_internal_subset", "<!DOCTYPE p [ <!ENTITY x \"y\"> ]><p>t</p>"},
    {"byte_order_mark", "\xEF\xBB\xBF<plist><dict/></plist>"},
    {"entities", "<s>a &lt;b&gt; &amp; &quot;c&quot; &apos;d&apos; &#20013;&#x6587;</s>"},
    {"unknown_entity_kept", "<s>a &nbsp; b</s>"},
    {"cdata", "<s><![CDATA[<not a tag> & more]]></s>"},
    {"comment_splits_text", "<s>first<!-- c -->second</s>"},
    {"whitespace_only_text_dropped", "<a>\n  <b>x</b>\n</a>"},
    {"text_keeps_its_spaces", "<a>  x  </a>"},
    {"attributes_both_quotes", "<a x=\"1\" y='2' z = \"3\"><b/></a>"},
    {"self_closing", "<array><real>1</real><true/><false /></array>"},
    {"comments_and_instructions_around", "<!-- before --><?pi x?><a/><!-- after -->"},
    {"names_with_punctuation", "<a:b c-d.e_f=\"1\"><x-y/></a:b>"},
    {"empty", ""},
    {"only_whitespace", "  \n "},
    {"truncated", "<plist><dict><key>a</key><real>1"},
    {"mismatched", "<a><b></a></b>"},
    {"stray_end", "</a>"},
    {"unclosed_comment", "<a><!-- never</a>"},
    {"unclosed_cdata", "<a><![CDATA[ never</a>"},
    {"bad_start_tag", "<a><></a>"},
    {"attribute_without_value", "<a x></a>"},
    {"unquoted_attribute", "<a x=1></a>"},
};

class XmlCases : public testing::TestWithParam<Case> {};

TEST_P(XmlCases, ReadsAsOnTheDesktop) { expectSameReading(GetParam().text, GetParam().name); }

INSTANTIATE_TEST_SUITE_P(XmlParser, XmlCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(XmlParser, NestingIsCappedAlike) {
    // The deepest nesting allowed, one level more, and a depth that could exhaust the stack of a
    // reader recursing without a limit.
    for (std::size_t depth : {engine::kMaxXmlDepth, engine::kMaxXmlDepth + 1, std::size_t(100000)}) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) text += "<a>";
        for (std::size_t i = 0; i < depth; ++i) text += "</a>";
        SCOPED_TRACE(depth);
        expectSameReading(text, "nested " + std::to_string(depth));
        engine::XmlElement doc;
        std::string error;
        // Agreement alone would also hold if both readers drew the line at a wrong depth, so the
        // limit itself is checked here.
        EXPECT_EQ(engine::parseXml(text, doc, error), depth <= engine::kMaxXmlDepth) << error;
    }
}

}  // namespace
