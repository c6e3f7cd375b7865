/*
 * Checks what readXmlStartTags hands to its callback and which fault it returns. Most tests go
 * through a helper that flattens each tag into one line of text, so a whole document compares as a
 * list of strings; the large-input test calls the reader directly to look at the attributes
 * themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/XmlEvents.h"

namespace {

// "name a=v b=w" per start tag, in the order reported.
std::vector<std::string> tags(const std::string& xml,
                              std::optional<platform::XmlReadError>* fault = nullptr) {
    std::vector<std::string> seen;
    auto error = platform::readXmlStartTags(xml, [&](const platform::XmlStartTag& tag) {
        std::string line = tag.name;
        for (const auto& [k, v] : tag.attributes)
            line += " " + k + "=" + v;
        seen.push_back(line);
    });
    // Assigned on success too, so an empty result clears whatever the caller's variable held.
    if (fault)
        *fault = error;
    return seen;
}

}  // namespace

TEST(XmlEvents, ReportsStartTagsInOrderWithDecodedValues) {
    std::optional<platform::XmlReadError> fault;
    // The byte order mark, declaration, doctype and comment yield no tags, nor does the bracketed
    // text inside CDATA. Named, hexadecimal and decimal references are decoded, &#65; becoming A.
    auto seen = tags(
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE l>\n<!-- note -->"
        "<l a='1'><ns:b v=\"&lt;&amp;&#x263A;&#65;&quot;\"/>text &gt; <![CDATA[<not a tag>]]><c/></l>\n",
        &fault);
    EXPECT_FALSE(fault) << fault->description();
    EXPECT_EQ(seen, (std::vector<std::string>{"l a=1", "ns:b v=<&\u263AA\"", "c"}));
}

TEST(XmlEvents, OneTagWithTwentyThousandAttributesAndADuplicateAtItsEnd) {
    // Read in time linear in the attributes (bench_foundation measures it); the repeated name
    // at the very end is still found.
    std::string xml = "<l";
    // The tag is left open so that each read below can add its own ending.
    for (int i = 0; i < 20000; ++i)
        xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    size_t read = 0;
    std::string last;
    auto fault = platform::readXmlStartTags(xml + "/>", [&](const platform::XmlStartTag& tag) {
        read = tag.attributes.size();
        last = *tag.attribute("a19999");
    });
    EXPECT_FALSE(fault);
    EXPECT_EQ(read, 20000u);
    EXPECT_EQ(last, "19999");
    fault = platform::readXmlStartTags(xml + " a7=\"x\"/>", [](const platform::XmlStartTag&) {});
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->message, "the attribute a7 is given twice");
}

TEST(XmlEvents, StopsAtTheFirstFaultWithItsLine) {
    const std::pair<const char*, int> cases[] = {
        {"<l>\n<a>\n</b></l>", 3},
        {"<l>\n<a x=\"1\" x=\"2\"/></l>", 2},
        {"<l><a x=\"1\"y=\"2\"/></l>", 1},
        {"<l>&bogus;</l>", 1},
        {"<l>&#0;</l>", 1},
        {"<l/><m/>", 1},
        {"<l>\n\n<a", 3},
        {"", 1},
        {"<l><!-- a -- b --></l>", 1},
        {"<!DOCTYPE l SYSTEM \"x\" [<!ENTITY e SYSTEM \"/etc/passwd\">]><l/>", 1},
    };
    for (const auto& [xml, line] : cases) {
        SCOPED_TRACE(xml);
        std::optional<platform::XmlReadError> fault;
        tags(xml, &fault);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->line, line) << fault->message;
    }
    std::optional<platform::XmlReadError> fault;
    // Tags before the mismatched end tag were already reported, so a caller can't treat callbacks
    // as proof of a well-formed document.
    EXPECT_EQ(tags("<l><a/><b>\n</c>", &fault), (std::vector<std::string>{"l", "a", "b"}));
}
