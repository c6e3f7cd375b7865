/*
 * Feeds XML text to a SAXParser and compares the callbacks, flattened to strings by a recording
 * delegate, with the expected sequence. The parse helper makes a fresh parser for each document,
 * attaches the recorder before parsing, and checks afterwards that each callback got the parser
 * itself as its context. A rejected document has to leave the recorder empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SAXParser.h"

namespace engine {
namespace {

// Records every callback as one line.
class Recorder : public SAXDelegator {
  public:
    void startElement(void* ctx, const char* name, const char** atts) override {
        contexts.push_back(ctx);
        std::string line = std::string("start ") + name;
        int entries = 0;
        for (; atts[entries] != nullptr; ++entries) {
            line += ' ';
            line += atts[entries];
        }
        // Names and values are separate entries, so two attributes count as four strings plus the
        // null, 5 in all. An element without attributes still gets an array and counts 1.
        attributeEntries.push_back(entries + 1);  // with the closing null
        events.push_back(line);
    }
    void endElement(void* ctx, const char* name) override {
        contexts.push_back(ctx);
        events.push_back(std::string("end ") + name);
    }
    void textHandler(void* ctx, const char* s, std::size_t len) override {
        contexts.push_back(ctx);
        events.push_back("text " + std::string(s, len));
    }

    std::vector<std::string> events;
    std::vector<int> attributeEntries;
    std::vector<void*> contexts;
};

bool parse(const std::string& xml, Recorder& recorder) {
    SAXParser parser;
    EXPECT_TRUE(parser.init("UTF-8"));
    parser.setDelegator(&recorder);
    const bool ok = parser.parse(xml.data(), xml.size());
    for (void* ctx : recorder.contexts) {
        EXPECT_EQ(ctx, &parser);
    }
    return ok;
}

TEST(SAXParserTest, ReportsElementsAttributesAndTextInDocumentOrder) {
    Recorder r;
    ASSERT_TRUE(
        parse("<?xml version=\"1.0\"?><!-- note --><map a=\"1\" b=\"2\"><tile/><name> x &amp; y </name>"
              "<layer id=\"&lt;3\"/></map>",
              r));
    const std::vector<std::string> expected = {
        "start map a 1 b 2", "start tile",        "end tile",  "start name", "text  x & y ",
        "end name",          "start layer id <3", "end layer", "end map",
    };
    EXPECT_EQ(r.events, expected);
    EXPECT_EQ(r.attributeEntries, (std::vector<int>{5, 1, 1, 3}));
}

TEST(SAXParserTest, MalformedDocumentFailsWithoutCallbacks) {
    // In the first and third documents the error shows only after a start tag has been read, so a
    // parser that reported elements while reading would leave events behind.
    for (const char* xml : {"<map><tile></map>", "<map a=1/>", "<map>", "no xml at all <"}) {
        SCOPED_TRACE(xml);
        Recorder r;
        EXPECT_FALSE(parse(xml, r));
        EXPECT_TRUE(r.events.empty());
    }
    SAXParser parser;
    EXPECT_FALSE(parser.parse("<a/>", 4)) << "no delegator";
}

}  // namespace
}  // namespace engine
