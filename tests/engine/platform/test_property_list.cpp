/*
 * Checks how property lists, in XML and in binary form, become value maps and vectors, and how
 * these are written back. The reading tests hand text to readMap; XML bodies are wrapped by
 * xmlList, while BinaryList assembles binary lists byte by byte, including broken ones that a
 * normal writer would not produce. The malformed cases share one rule: the result is an empty map,
 * not a partial one. The writing tests go through a file and read it back, which also shows that
 * maps drop empty values while vectors containing them are refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/platform/PropertyList.h"
#include "tests/engine/platform/TempFolders.h"

namespace engine {
namespace {

using Bytes = std::vector<unsigned char>;
using PropertyListTest = testing::TempFolders;

// The body becomes the root element, so each caller chooses the root type and can leave its markup
// unbalanced.
std::string xmlList(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

ValueMap readMap(FileUtils* files, const std::string& text) {
    // The length is passed explicitly because binary lists contain zero bytes and cannot be
    // treated as C strings.
    return files->getValueMapFromData(text.data(), static_cast<int>(text.size()));
}

// Builds binary lists object by object: one-byte references, four-byte offsets.
class BinaryList {
  public:
    // The returned index is the number other objects use to refer to this one. References are
    // written as one byte, so a list can hold at most 256 objects.
    int add(Bytes object) {
        objects_.push_back(std::move(object));
        return static_cast<int>(objects_.size() - 1);
    }
    // In the marker 0x13 the high half says integer and the low half gives the size as a power of
    // two: 2^3 is 8 bytes. Negative numbers go in as two's complement through the unsigned cast.
    int integer(std::int64_t v) { return add(withBigEndian(0x13, static_cast<std::uint64_t>(v), 8)); }
    int real32(float f) {
        std::uint32_t bits;
        // Copying the bytes takes the float's exact bit pattern; a cast would convert the number
        // instead.
        std::memcpy(&bits, &f, 4);
        return add(withBigEndian(0x22, bits, 4));
    }
    int real64(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return add(withBigEndian(0x23, bits, 8));
    }
    int boolean(bool b) { return add({static_cast<unsigned char>(b ? 0x09 : 0x08)}); }
    int ascii(const std::string& s) {
        Bytes o;
        // Counts up to 14 fit in the marker's low half, so "big" starts with 0x53. The value 15
        // there announces a separate count, which is why the limit is below 15.
        if (s.size() < 15) {
            o.push_back(static_cast<unsigned char>(0x50 | s.size()));
        } else {
            o = {0x5F, 0x13};  // the count follows as an 8-byte integer object
            append(o, s.size(), 8);
        }
        o.insert(o.end(), s.begin(), s.end());
        return add(o);
    }
    int utf16(const std::u16string& s) {
        // The count is in 16-bit units, not bytes, and there is no long form here, so the text
        // must have at most 14 units. Two characters give 0x62 followed by four bytes.
        Bytes o = {static_cast<unsigned char>(0x60 | s.size())};
        for (char16_t c : s) {
            o.push_back(static_cast<unsigned char>(c >> 8));
            o.push_back(static_cast<unsigned char>(c & 0xFF));
        }
        return add(o);
    }
    int data() { return add({0x42, 0xDE, 0xAD}); }
    int array(const std::vector<int>& refs) {
        Bytes o;
        if (refs.size() < 15) {
            o.push_back(static_cast<unsigned char>(0xA0 | refs.size()));
        } else {
            // The longer form puts the count in a one-byte integer object after the marker: 100
            // references give AF 10 64. It therefore handles at most 255 elements.
            o = {0xAF, 0x10, static_cast<unsigned char>(refs.size())};
        }
        o.insert(o.end(), refs.begin(), refs.end());
        return add(o);
    }
    int dict(const std::vector<int>& keys, const std::vector<int>& values) {
        // All key references come first, then all value references, so the two vectors must have
        // equal length. The pair count sits in the low half of the marker and must stay below 15;
        // eight pairs give 0xD8.
        Bytes o = {static_cast<unsigned char>(0xD0 | keys.size())};
        o.insert(o.end(), keys.begin(), keys.end());
        o.insert(o.end(), values.begin(), values.end());
        return add(o);
    }
    // Replaces an object, for building references to objects made later (cycles).
    void set(int index, Bytes object) { objects_[static_cast<std::size_t>(index)] = std::move(object); }

    std::string build(int top) const {
        Bytes out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        std::vector<std::size_t> offsets;
        for (const Bytes& o : objects_) {
            // Offsets count from the start of the file, header included, so the first object lies
            // at offset 8.
            offsets.push_back(out.size());
            out.insert(out.end(), o.begin(), o.end());
        }
        const std::size_t table = out.size();
        for (std::size_t offset : offsets) {
            append(out, offset, 4);
        }
        // The trailer is 32 bytes: six zero bytes, the offset size (4), the reference size (1),
        // then the object count, the top object's index and the offset table's position, 8 bytes
        // each. A reader finds it from the end of the file.
        Bytes trailer(6, 0);
        trailer.push_back(4);
        trailer.push_back(1);
        append(trailer, objects_.size(), 8);
        append(trailer, static_cast<std::uint64_t>(top), 8);
        append(trailer, table, 8);
        out.insert(out.end(), trailer.begin(), trailer.end());
        return std::string(out.begin(), out.end());
    }

  private:
    static void append(Bytes& out, std::uint64_t v, int n) {
        // Bytes go out most significant first: 0x1234 in two bytes becomes 12 34.
        for (int i = n - 1; i >= 0; --i) {
            out.push_back(static_cast<unsigned char>(v >> (8 * i)));
        }
    }
    static Bytes withBigEndian(unsigned char marker, std::uint64_t v, int n) {
        Bytes o = {marker};
        append(o, v, n);
        return o;
    }
    std::vector<Bytes> objects_;
};

TEST_F(PropertyListTest, XmlValuesFollowTheTypeRules) {
    const ValueMap map = readMap(files_, xmlList(R"(<dict>
        <key>name</key><string>Ace &amp; King</string>
        <key>blank</key><string></string>
        <key>count</key><integer>42</integer>
        <key>negative</key><integer>-2147483648</integer>
        <key>beyondSigned</key><integer>3000000000</integer>
        <key>beyondUnsigned</key><integer>10000000000</integer>
        <key>real</key><real>2.5</real>
        <key>yes</key><true/>
        <key>no</key><false/>
        <key>blob</key><data>3q0=</data>
        <key>when</key><date>2020-01-01T00:00:00Z</date>
        <key>list</key><array><integer>1</integer><string>two</string></array>
        <key>nested</key><dict><key>inner</key><real>-1e3</real><key>huge</key><real>-1e999</real>
            <key>tiny</key><real>1e-999</real></dict>
    </dict>)"));
    struct Case {
        const char* key;
        Value::Type type;
        std::string text;
    } cases[] = {
        {"name", Value::Type::STRING, "Ace & King"},
        {"blank", Value::Type::STRING, ""},
        {"count", Value::Type::INTEGER, "42"},
        {"negative", Value::Type::INTEGER, "-2147483648"},
        {"beyondSigned", Value::Type::UNSIGNED, "3000000000"},
        {"beyondUnsigned", Value::Type::DOUBLE, ""},
        {"real", Value::Type::DOUBLE, ""},
        {"yes", Value::Type::BOOLEAN, ""},
        {"no", Value::Type::BOOLEAN, ""},
        {"blob", Value::Type::NONE, ""},
        {"when", Value::Type::NONE, ""},
        {"list", Value::Type::VECTOR, ""},
        {"nested", Value::Type::MAP, ""},
    };
    // Comparing the size catches extra keys. Data and date elements are not converted, yet their
    // keys remain in the map with an empty value, so they count too.
    ASSERT_EQ(map.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(map.count(c.key), 1u);
        const Value& v = map.at(c.key);
        EXPECT_EQ(v.getType(), c.type);
        // An empty text means that only the type is compared for this row.
        if (!c.text.empty()) {
            EXPECT_EQ(v.asString(), c.text);
        }
    }
    EXPECT_EQ(map.at("beyondUnsigned").asDouble(), 1e10) << "not truncated to 32 bits";
    EXPECT_EQ(map.at("real").asDouble(), 2.5);
    EXPECT_TRUE(map.at("yes").asBool());
    EXPECT_FALSE(map.at("no").asBool());
    EXPECT_EQ(map.at("list").asValueVector(), (ValueVector{Value(1), Value("two")}));
    EXPECT_EQ(map.at("nested").asValueMap().at("inner").asDouble(), -1000.0);
    // Reals out of range do not make the list invalid: too large becomes infinity with its sign
    // kept, and too small becomes zero.
    EXPECT_EQ(map.at("nested").asValueMap().at("huge").asDouble(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(map.at("nested").asValueMap().at("tiny").asDouble(), 0.0);
}

TEST_F(PropertyListTest, BinaryListsAreRead) {
    BinaryList b;
    // Elements of a braced list are evaluated left to right, so the keys get references 0 to 7.
    // Values must use the returned numbers, because building the array adds its own element first:
    // that boolean is 15 and the array is 16.
    const int keys[] = {b.ascii("big"), b.ascii("small"), b.ascii("f"),    b.ascii("d"),
                        b.ascii("b"),   b.ascii("u"),     b.ascii("blob"), b.ascii("list")};
    const int values[] = {b.integer(5000000000LL),
                          b.integer(-7),
                          b.real32(1.5f),
                          b.real64(0.25),
                          b.boolean(true),
                          b.utf16(u"\u00e9\u2660"),
                          b.data(),
                          b.array({b.boolean(false)})};
    const int top = b.dict(std::vector<int>(std::begin(keys), std::end(keys)),
                           std::vector<int>(std::begin(values), std::end(values)));
    const ValueMap map = readMap(files_, b.build(top));
    ASSERT_EQ(map.size(), 8u);
    // Five billion does not fit in 32 bits, signed or unsigned, so it becomes a double, as in the
    // XML rules.
    EXPECT_EQ(map.at("big").getType(), Value::Type::DOUBLE);
    EXPECT_EQ(map.at("big").asDouble(), 5e9);
    EXPECT_EQ(map.at("small").getType(), Value::Type::INTEGER);
    EXPECT_EQ(map.at("small").asInt(), -7);
    // The stored width decides the type: a four-byte real gives a float and an eight-byte real a
    // double.
    EXPECT_EQ(map.at("f").getType(), Value::Type::FLOAT);
    EXPECT_EQ(map.at("f").asFloat(), 1.5f);
    EXPECT_EQ(map.at("d").getType(), Value::Type::DOUBLE);
    EXPECT_EQ(map.at("b").getType(), Value::Type::BOOLEAN);
    // Text is converted from UTF-16 to UTF-8: U+00E9 becomes the two bytes C3 A9 and U+2660 the
    // three bytes E2 99 A0.
    EXPECT_EQ(map.at("u").asString(), "\xC3\xA9\xE2\x99\xA0");
    EXPECT_EQ(map.at("blob").getType(), Value::Type::NONE);
    EXPECT_EQ(map.at("list").asValueVector(), ValueVector{Value(false)});
}

TEST_F(PropertyListTest, MalformedListsGiveAnEmptyMap) {
    BinaryList cycle;
    const int self = cycle.array({});
    // The array must exist before its own number is known, so it is added empty and then replaced
    // by a one-element array that refers to itself.
    cycle.set(self, {0xA1, static_cast<unsigned char>(self)});
    const int key = cycle.ascii("k");
    const std::string cyclic = cycle.build(cycle.dict({key}, {self}));

    // Each level holds the next one twice: 40 levels would expand to 2^40 values.
    BinaryList wide;
    int level = wide.boolean(true);
    for (int i = 0; i < 40; ++i) {
        level = wide.array({level, level});
    }
    const std::string expanding = wide.build(wide.dict({wide.ascii("k")}, {level}));

    // One 1 MiB string listed 100 times would make 100 MiB of text (the bound is 16 MiB).
    BinaryList copies;
    // The text is stored once and referenced a hundred times, so the input stays near 1 MiB; a
    // limit on input size alone would not stop the growth.
    const int longText = copies.ascii(std::string(1024 * 1024, 'w'));
    const std::string copied =
        copies.build(copies.dict({copies.ascii("k")}, {copies.array(std::vector<int>(100, longText))}));

    BinaryList badKey;
    const std::string numericKey = badKey.build(badKey.dict({badKey.integer(1)}, {badKey.boolean(true)}));

    std::string truncated = numericKey;
    // This cuts into the trailer's last field, the position of the offset table.
    truncated.resize(truncated.size() - 5);

    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not a list", "hello"},
        {"unclosed", xmlList("<dict><key>a</key><string>x</string>")},
        {"key without value", xmlList("<dict><key>a</key></dict>")},
        {"value without key", xmlList("<dict><string>x</string></dict>")},
        {"bad integer", xmlList("<dict><key>a</key><integer>12x</integer></dict>")},
        {"integer beyond 64 bits",
         xmlList("<dict><key>a</key><integer>99999999999999999999</integer></dict>")},
        {"bad real", xmlList("<dict><key>a</key><real>one</real></dict>")},
        {"unknown element", xmlList("<dict><key>a</key><color>red</color></dict>")},
        {"root is an array", xmlList("<array><string>x</string></array>")},
        {"binary cycle", cyclic},
        {"binary expansion", expanding},
        {"binary text copies", copied},
        {"binary non-string key", numericKey},
        {"binary truncated", truncated},
        {"binary header only", "bplist00"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(readMap(files_, text).empty());
    }
    // A null pointer with a positive length and a valid pointer with a negative length must both
    // be turned away before any byte is read.
    EXPECT_TRUE(files_->getValueMapFromData(nullptr, 10).empty());
    EXPECT_TRUE(files_->getValueMapFromData("<plist/>", -1).empty());
}

TEST_F(PropertyListTest, WritingDropsEmptyValuesAndRoundTrips) {
    ValueMap inner{{"keep", Value(3)}, {"drop", Value()}};
    // The same inner map is used directly and inside this list, so dropping has to reach maps
    // nested in vectors as well.
    ValueVector list{Value(1), Value(), Value(inner)};
    ValueMap map{{"name", Value("<Queen> & \"Jack\"")},
                 {"empty", Value()},
                 {"score", Value(12.75)},
                 {"ratio", Value(0.5f)},
                 {"big", Value(4000000000u)},
                 {"won", Value(true)},
                 {"inner", Value(inner)},
                 {"list", Value(list)},
                 {"nothing", Value(ValueMap())}};
    const std::string path = files_->getWritablePath() + "settings.plist";
    ASSERT_TRUE(files_->writeToFile(map, path));

    const ValueMap back = files_->getValueMapFromFile(path);
    EXPECT_EQ(back.count("empty"), 0u);
    EXPECT_EQ(back.at("name").asString(), "<Queen> & \"Jack\"");
    // The reals chosen here, 12.75 and 0.5, are exact in binary, so plain equality is a fair test
    // after the trip through text.
    EXPECT_EQ(back.at("score").asDouble(), 12.75);
    EXPECT_EQ(back.at("ratio").asFloat(), 0.5f);
    // Four billion exceeds the signed 32-bit maximum of 2147483647, so it has to come back through
    // the unsigned type.
    EXPECT_EQ(back.at("big").asUnsignedInt(), 4000000000u);
    EXPECT_EQ(back.at("won"), Value(true));
    EXPECT_EQ(back.at("inner").asValueMap(), (ValueMap{{"keep", Value(3)}}));
    // Dropping an empty element shifts the later ones: the map that was third is now second, so
    // positions in a written list can change.
    EXPECT_EQ(back.at("list").asValueVector(), (ValueVector{Value(1), Value(ValueMap{{"keep", Value(3)}})}));
    // An empty map is a real value and is kept, unlike a Value that holds nothing.
    EXPECT_TRUE(back.at("nothing").asValueMap().empty());
    EXPECT_EQ(map.at("inner").asValueMap().size(), 2u) << "the caller's map is not changed";

    const std::string before = testing::TempFolders::slurp(path);
    ValueMapIntKey byNumber{{1, Value(2)}};
    // Property list dictionaries have string keys, so a map keyed by numbers is refused. The next
    // case fails because XML 1.0 does not allow the control character 0x07 in text.
    EXPECT_FALSE(files_->writeToFile(ValueMap{{"tiles", Value(byNumber)}}, path));
    EXPECT_FALSE(files_->writeToFile(ValueMap{{"bell", Value(std::string("\x07"))}}, path));
    EXPECT_EQ(testing::TempFolders::slurp(path), before) << "a refused write leaves the old file";
}

TEST_F(PropertyListTest, VectorsAreWrittenWithoutCompaction) {
    const std::string path = files_->getWritablePath() + "list.plist";
    // Writing a bare vector does not drop the empty value as writing a map would; the call fails
    // and creates no file.
    EXPECT_FALSE(files_->writeValueVectorToFile({Value(1), Value()}, path));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(files_->writeValueVectorToFile({Value(1), Value("two"), Value(ValueVector{})}, path));
    EXPECT_EQ(files_->getValueVectorFromFile(path),
              (ValueVector{Value(1), Value("two"), Value(ValueVector{})}));
    EXPECT_TRUE(files_->getValueVectorFromFile("missing.plist").empty());
    // The list itself is well formed, so the empty result comes from its root being a dictionary
    // and not from a parse error.
    put("map.plist", xmlList("<dict/>"));
    EXPECT_TRUE(files_->getValueVectorFromFile("map.plist").empty()) << "root is not an array";
}

}  // namespace
}  // namespace engine
