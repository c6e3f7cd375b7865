// The older layout values: the binary document read through a builder of its bytes, its bounds
// checks on offsets that come from the file, and the typed JSON getters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BinaryDocumentBuilder.h"
#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/JsonDictionaryHelper.h"

namespace {

using authoring::BinaryLayoutDocument;
using authoring::BinaryLayoutNode;
using authoring::testing::BinaryDocumentBuilder;
using Node = BinaryDocumentBuilder::Node;

// The member named `key` of an object node, or null.
const BinaryLayoutNode* memberNamed(BinaryLayoutDocument& document, const BinaryLayoutNode* node,
                                    const char* key) {
    // The children are searched in order, so the first of two equal keys wins. child() gives null
    // when the child array lies outside the body, hence the check before the name is read.
    for (int i = 0; i < node->getChildNum(); ++i) {
        const BinaryLayoutNode* child = node->child(&document, i);
        if (child && std::strcmp(child->getName(&document), key) == 0) {
            return child;
        }
    }
    return nullptr;
}

// One tree is written twice, with its body stored as it is and then deflated, and must read the
// same both ways. Only load() should notice the difference.
TEST(BinaryLayoutDocument, ReadsKindsNamesAndValuesStoredOrDeflated) {
    for (bool compress : {false, true}) {
        BinaryDocumentBuilder builder;
        // Built before the root, because the finished node is handed over as one of the root's
        // members.
        Node widget = builder.object("WidgetOptions", {{"name", BinaryDocumentBuilder::text("panel")},
                                                       {"x", BinaryDocumentBuilder::number("12.5")}});
        // The first argument of scalar() and the second of keyValue() are the stored kind: 0 comes
        // back as kNull and 5 as kString. The array holds one item without a name and one with, to
        // cover both.
        Node root = builder.object(
            "Document",
            {{"title", BinaryDocumentBuilder::text("null")},
             {"count", BinaryDocumentBuilder::number("null")},
             {"empty", BinaryDocumentBuilder::scalar(0, "")},
             {"options", widget},
             {"list", BinaryDocumentBuilder::array({BinaryDocumentBuilder::keyValue("", 6, "3"),
                                                    BinaryDocumentBuilder::keyValue("k", 5, "v")})}});
        std::vector<uint8_t> bytes = builder.build(root, compress);
        BinaryLayoutDocument document;
        // The checks below dereference the root and its members, so a failed load has to end the
        // test here.
        ASSERT_TRUE(document.load(bytes.data(), bytes.size())) << "compressed " << compress;
        const BinaryLayoutNode* top = document.root();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->getType(&document), BinaryLayoutNode::kObject);
        EXPECT_STREQ(top->getName(&document), "Document");  // empty value text: the description's name
        ASSERT_EQ(top->getChildNum(), 5);

        // A string "null" reads as empty, and stays so; a number "null" keeps its text.
        const BinaryLayoutNode* title = memberNamed(document, top, "title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getType(&document), BinaryLayoutNode::kString);
        EXPECT_STREQ(title->getValue(&document), "");
        // The value is asked for a second time, so a result that held only for the first call
        // would show up.
        EXPECT_STREQ(title->getValue(&document), "");
        EXPECT_STREQ(memberNamed(document, top, "count")->getValue(&document), "null");
        EXPECT_EQ(memberNamed(document, top, "count")->getType(&document), BinaryLayoutNode::kNumber);
        EXPECT_EQ(memberNamed(document, top, "empty")->getType(&document), BinaryLayoutNode::kNull);

        const BinaryLayoutNode* options = memberNamed(document, top, "options");
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->getType(&document), BinaryLayoutNode::kObject);
        // Numbers come back as the text they were written with; turning them into a number is left
        // to the caller.
        EXPECT_STREQ(memberNamed(document, options, "x")->getValue(&document), "12.5");
        EXPECT_STREQ(memberNamed(document, options, "name")->getValue(&document), "panel");

        const BinaryLayoutNode* list = memberNamed(document, top, "list");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->getChildNum(), 2);
        // Fetched by position, since items of an array need not have a name, as the first one here
        // shows.
        const BinaryLayoutNode* second = list->child(&document, 1);
        EXPECT_EQ(second->getType(&document), BinaryLayoutNode::kString);  // a key-value leaf's own kind
        EXPECT_STREQ(second->getName(&document), "k");
        EXPECT_EQ(second->getChildNum(), 0);
    }
}

// The kind comes from the value's text and not from which boolean kind was stored, so a reader
// cannot trust the stored kind alone.
TEST(BinaryLayoutDocument, BooleansAreDecidedByALeadingZero) {
    struct Case {
        const char* text;
        int kind;
    };
    // Only the first character counts. "0.5" and "00" begin with a zero and are false; "false"
    // begins with a letter and is true; the empty text has no leading zero and is true as well.
    const Case cases[] = {{"0", BinaryLayoutNode::kFalse},    {"00", BinaryLayoutNode::kFalse},
                          {"0.5", BinaryLayoutNode::kFalse},  {"1", BinaryLayoutNode::kTrue},
                          {"false", BinaryLayoutNode::kTrue}, {"", BinaryLayoutNode::kTrue}};
    for (const Case& c : cases) {
        // Both stored kinds are tried with each text and must give the same answer, which proves
        // that the text decides.
        for (int stored : {1, 2}) {
            BinaryDocumentBuilder builder;
            std::vector<uint8_t> bytes =
                builder.build(builder.object("O", {{"flag", BinaryDocumentBuilder::scalar(stored, c.text)}}));
            BinaryLayoutDocument document;
            ASSERT_TRUE(document.load(bytes.data(), bytes.size()));
            // The quotes in the message keep the empty text visible when that case fails.
            EXPECT_EQ(document.root()->child(&document, 0)->getType(&document), c.kind)
                << '"' << c.text << '"';
        }
    }
}

// An object carries a description and, optionally, a value text. The value text "Given" takes the
// place of "Description"; when it is empty, the description is the name.
TEST(BinaryLayoutDocument, ObjectWithValueTextIsNamedByIt) {
    BinaryDocumentBuilder builder;
    std::vector<uint8_t> bytes = builder.build(builder.object("Description", {}, "Given"));
    BinaryLayoutDocument document;
    ASSERT_TRUE(document.load(bytes.data(), bytes.size()));
    EXPECT_STREQ(document.root()->getName(&document), "Given");
}

// Faults the file can hold: each is refused by load, or read as empty text and no children.
TEST(BinaryLayoutDocument, RefusesOrContainsBadOffsetsAndSizes) {
    BinaryDocumentBuilder builder;
    // A stored and a deflated file with the same content are the base for the damaged ones, so
    // each case differs from a loadable file in a single respect.
    const std::vector<uint8_t> good =
        builder.build(builder.object("O", {{"a", BinaryDocumentBuilder::text("x")}}));
    const std::vector<uint8_t> deflated =
        builder.build(builder.object("O", {{"a", BinaryDocumentBuilder::text("x")}}), true);
    // The bytes are taken by value, so a patch changes a copy and the base files stay intact for
    // the next case.
    auto with = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        BinaryDocumentBuilder::patch(bytes, at, value);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The patched header fields are the body size at 64, the compressed size at 68 and the node
    // table's offset at 80. The body size 0xFFFFFFF0 matters because adding as little as 16 to it
    // in 32 bits wraps to 0, so a bounds check that adds without widening would let it pass. In
    // the last case a compressed size of 8 on a stored file makes load() try to inflate plain
    // bytes.
    const Case refused[] = {
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 80)},
        {"body longer than the file", with(good, 64, static_cast<uint32_t>(good.size()))},
        {"huge body size", with(good, 64, 0xFFFFFFF0u)},
        {"node table past the body", with(good, 80, 0x7FFFFFFFu)},
        {"compressed size past the file", with(deflated, 68, static_cast<uint32_t>(deflated.size()))},
        {"body inflates short", with(deflated, 64, static_cast<uint32_t>(good.size()) + 40)},
        {"not a zlib stream", with(good, 68, 8)},
    };
    // A new document is used for each case, because one that has loaded once ignores later bytes.
    // After a refusal the root must stay null, not point at a half-read body.
    for (const Case& c : refused) {
        BinaryLayoutDocument document;
        EXPECT_FALSE(document.load(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(document.root(), nullptr) << c.what;
    }

    // Offsets inside records that point outside the body: empty texts, no children.
    std::vector<uint8_t> bad = good;
    // Reads the node table's offset back, lowest byte first: the bytes 10 01 00 00 would give
    // 0x110, or 272. The top byte is widened before the shift, since shifting it as an int could
    // reach the sign bit.
    uint32_t nodesAt = bad[80] | (bad[81] << 8) | (bad[82] << 16) | (static_cast<uint32_t>(bad[83]) << 24);
    // The offset counts from the start of the body, so the header's size is added to get a
    // position in the file. The root is the first record of the table.
    size_t rootRecord = BinaryLayoutDocument::kHeaderSize + nodesAt;
    BinaryDocumentBuilder::patch(bad, rootRecord + 12, 0x40000000u);  // children far away
    BinaryLayoutDocument document;
    // Loading succeeds here, as the header is still sound. Offsets inside a record are checked
    // when they are used, so each accessor has to cope with a bad one itself.
    ASSERT_TRUE(document.load(bad.data(), bad.size()));
    EXPECT_EQ(document.root()->getChildArray(&document), nullptr);
    EXPECT_EQ(document.root()->child(&document, 0), nullptr);

    std::vector<uint8_t> badMember = good;
    // Records are 16 bytes long and the root's only member follows it directly, so 16 + 8 reaches
    // the value text's offset in the member's record.
    BinaryDocumentBuilder::patch(badMember, rootRecord + 16 + 8, 0xFFFFFFF0u);  // value text far away
    BinaryDocumentBuilder::patch(badMember, 88 + 8, 0x7FFFFFFFu);               // attribute list far away
    BinaryLayoutDocument second;
    ASSERT_TRUE(second.load(badMember.data(), badMember.size()));
    const BinaryLayoutNode* member = second.root()->child(&second, 0);
    // The member's record itself lies within the body, so child() still returns it; only what the
    // record points to is out of reach.
    ASSERT_NE(member, nullptr);
    EXPECT_STREQ(member->getValue(&second), "");
    EXPECT_STREQ(member->getName(&second), "");
    // With the attribute list unreachable, the kind falls back to kNull as the name falls back to
    // empty text.
    EXPECT_EQ(member->getType(&second), BinaryLayoutNode::kNull);
}

TEST(BinaryLayoutDocument, LoadsOnce) {
    BinaryDocumentBuilder first;
    std::vector<uint8_t> a = first.build(first.object("A", {}));
    BinaryDocumentBuilder second;
    std::vector<uint8_t> b = second.build(second.object("B", {}));
    BinaryLayoutDocument document;
    ASSERT_TRUE(document.load(a.data(), a.size()));
    // A second load returns true without reading anything, so the result does not tell a caller
    // that the new bytes were taken. The root's name shows which file is held.
    EXPECT_TRUE(document.load(b.data(), b.size()));
    EXPECT_STREQ(document.root()->getName(&document), "A");
}

TEST(JsonDictionaryHelper, GettersFallBackOnMissingNullAndOtherKinds) {
    rapidjson::Document json;
    // 4294967551 is 4294967296 + 255, so its low 32 bits are 255. The list mixes a number, a text
    // and a null to try the array getters on each.
    json.Parse(R"({"one": 1, "big": 4294967551, "half": 2.5, "yes": true, "no": false, "nothing": null,
                  "text": "t", "list": [1.5, "s", null], "obj": {"k": 3}})");
    ASSERT_FALSE(json.HasParseError());
    auto* helper = authoring::JsonDictionaryHelper::getInstance();
    EXPECT_EQ(helper->getIntValue(json, "one", 7), 1);
    EXPECT_EQ(helper->getIntValue(json, "big", 7), 255);  // wraps to its low 32 bits
    // A null value reads as missing and gives the default, although checkKeyExist below reports
    // that the key is there.
    EXPECT_EQ(helper->getIntValue(json, "nothing", 7), 7);
    // A fraction is not cut down to 2: a number that is no integer counts as another kind and
    // gives the default.
    EXPECT_EQ(helper->getIntValue(json, "half", 7), 7);
    EXPECT_EQ(helper->getIntValue(json, "missing", 7), 7);
    EXPECT_TRUE(helper->checkKeyExist(json, "nothing"));
    EXPECT_FALSE(helper->checkKeyExist(json, "missing"));
    // The other direction is allowed: an integer is accepted where a float is asked for.
    EXPECT_FLOAT_EQ(helper->getFloatValue(json, "one", 9), 1.0f);
    EXPECT_FLOAT_EQ(helper->getFloatValue(json, "half", 9), 2.5f);
    EXPECT_FLOAT_EQ(helper->getFloatValue(json, "text", 9), 9.0f);
    // The default is not used here. A present value that is not null gives false unless it is the
    // literal true, while the null further down does give the default.
    EXPECT_FALSE(helper->getBooleanValue(json, "one", true));  // only the literal true is true
    EXPECT_TRUE(helper->getBooleanValue(json, "yes", false));
    EXPECT_FALSE(helper->getBooleanValue(json, "no", true));
    EXPECT_TRUE(helper->getBooleanValue(json, "nothing", true));
    EXPECT_STREQ(helper->getStringValue(json, "text", "d"), "t");
    EXPECT_STREQ(helper->getStringValue(json, "one", "d"), "d");
    EXPECT_EQ(helper->getArrayCount(json, "list", -1), 3);
    // An object is not counted by its members; anything but an array gives the default, here -1.
    EXPECT_EQ(helper->getArrayCount(json, "obj", -1), -1);
    EXPECT_FLOAT_EQ(helper->getFloatValueFromArray(json, "list", 0, 9), 1.5f);
    // A null item and an index past the end both give the default, so a caller cannot tell them
    // apart by the value.
    EXPECT_FLOAT_EQ(helper->getFloatValueFromArray(json, "list", 2, 9), 9.0f);
    EXPECT_FLOAT_EQ(helper->getFloatValueFromArray(json, "list", 5, 9), 9.0f);
    EXPECT_STREQ(helper->getStringValueFromArray(json, "list", 1, "d"), "s");
    EXPECT_EQ(helper->getIntValue(helper->getSubDictionary(json, "obj"), "k"), 3);
    // A failed lookup gives a null value instead of an error, so lookups can be chained and the
    // getter at the end falls back to its default.
    EXPECT_TRUE(helper->getSubDictionary(json, "missing").IsNull());
    EXPECT_TRUE(helper->getDictionaryFromArray(json, "list", 9).IsNull());
    const rapidjson::Value& list = helper->getSubDictionary(json, "list");
    // The list has three items, which makes 2 the last valid index; 3 and -1 are refused.
    EXPECT_TRUE(helper->checkIndexExist(list, 2));
    EXPECT_FALSE(helper->checkIndexExist(list, 3));
    EXPECT_FALSE(helper->checkIndexExist(list, -1));
    EXPECT_FALSE(helper->checkIndexExist(json, 0));  // an object is no array
    // Values that are not objects read as missing rather than tripping rapidjson's checks.
    EXPECT_EQ(helper->getIntValue(list, "k", 4), 4);
    EXPECT_FALSE(helper->checkKeyExist(list, "k"));
    EXPECT_FALSE(helper->checkObjectExist(helper->getSubDictionary(json, "nothing")));
}

}  // namespace
