// The audio component and its reader: authoring XML to table, table to component, the loader's
// "SimpleAudio" nodes, and the component's JSON description.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "BinaryDocumentBuilder.h"
#include "LayoutTestSupport.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioSession.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/audio/SoundEngine.h"
#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/ComAudio.h"

namespace engine::testing {
namespace {

// The rows play through OpenAL's null device however the program is started: its CTest entry
// names no driver, and OpenAL left to itself takes the machine's device, which a headless host
// lacks (every play refused). OpenAL reads its driver list once, at its first device, so this is
// set as the program loads, while it has one thread (the GL driver's threads read the environment).
[[maybe_unused]] const bool kComAudioNullDevice = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

// A mono 16-bit WAV file of `frames` silent frames at 8000 Hz.
std::vector<uint8_t> silentWav(uint32_t frames) {
    // Each frame is one 16-bit sample, so 4000 frames make 8000 data bytes and a RIFF size of 36 +
    // 8000 = 8036.
    const uint32_t dataSize = frames * 2;
    std::vector<uint8_t> out;
    auto put = [&out](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    auto u32 = [&put](uint32_t v) { put(&v, 4); };
    auto u16 = [&put](uint16_t v) { put(&v, 2); };
    put("RIFF", 4);
    // The RIFF size leaves out its own tag and size field. The 36 is "WAVE" (4), the fmt chunk
    // with its header (8 + 16) and the data chunk's header (8).
    u32(36 + dataSize);
    put("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    put("data", 4);
    u32(dataSize);
    out.resize(out.size() + dataSize, 0);
    return out;
}

ALint sourceState(uint32_t handle) {
    // Zero is none of OpenAL's source states, so a query that fails on a bad handle leaves a value
    // that matches neither AL_PLAYING nor AL_STOPPED.
    ALint state = 0;
    alGetSourcei(handle, AL_SOURCE_STATE, &state);
    return state;
}

// Gives each test fresh audio singletons and two silent sounds on disk. What is playing lives in
// shared objects, so the tests read it through the facade or from OpenAL by source handle.
class ComAudioTest : public LayoutTest {
  protected:
    void SetUp() override {
        LayoutTest::SetUp();
        if (IsSkipped())
            return;
        resetAudio();
        writeFile("click.wav", silentWav(4000));
        writeFile("music.wav", silentWav(80000));
    }
    void TearDown() override {
        // TearDown also runs when SetUp was skipped, so resetAudio has to work when no audio was
        // started.
        resetAudio();
        LayoutTest::TearDown();
    }
    static void resetAudio() {
        audio::SimpleAudioEngine::end();
        audio::CDAudioManager::resetForTesting();
        audio::AudioSession::resetShared();
    }
    static audio::SimpleAudioEngine& facade() { return *audio::SimpleAudioEngine::sharedEngine(); }

    // The options table the converter writes for one "SimpleAudio" element.
    std::vector<uint8_t> convertAudio(const std::string& attributes, const std::string& inner = "") {
        return convertLayout(layoutDocument("<ObjectData ctype=\"SimpleAudioObjectData\" " + attributes +
                                            ">" + inner + "</ObjectData>"));
    }
};

TEST_F(ComAudioTest, ConverterReadsLoopVolumeNameAndFile) {
    struct Case {
        const char* attributes;
        bool loop;
        int volume;
    };
    // The fraction is cut toward zero (75.9 gives 75, -3.7 gives -3), values beyond int stop at
    // its limits, and text that is no number gives 0. Loop is matched by exact spelling: "True"
    // sets it, "true" does not.
    const Case cases[] = {
        {R"(Loop="True" Volume="75.9")", true, 75},
        {R"(Loop="true" Volume="0.8")", false, 0},
        {R"(Volume="-3.7")", false, -3},
        {R"(Volume="1e30")", false, INT_MAX},
        {R"(Volume="-1e30")", false, INT_MIN},
        {R"(Volume="loud")", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        const auto bytes = convertAudio(c.attributes);
        const auto* options = rootOptions<authoring::ComAudioOptionsTable>(bytes);
        ASSERT_NE(options, nullptr) << c.attributes;
        EXPECT_EQ(options->loop(), c.loop) << c.attributes;
        EXPECT_EQ(options->volume(), c.volume) << c.attributes;
        EXPECT_FALSE(options->enabled()) << c.attributes;
    }
    // The second child has a Path too, so this also shows that only FileData supplies the file:
    // "a.wav" must not give way to "x".
    const auto bytes =
        convertAudio(R"(Name="chime")",
                     R"(<FileData Type="PlistSubImage" Path="a.wav" Plist="s.plist"/><Other Path="x"/>)");
    const auto* options = rootOptions<authoring::ComAudioOptionsTable>(bytes);
    ASSERT_NE(options, nullptr);
    ASSERT_NE(options->name(), nullptr);
    EXPECT_STREQ(options->name()->c_str(), "chime");
    ASSERT_NE(options->fileNameData(), nullptr);
    EXPECT_STREQ(options->fileNameData()->path()->c_str(), "a.wav");
    EXPECT_STREQ(options->fileNameData()->plistFile()->c_str(), "s.plist");
    // The reader drops a file whose resource type is not 0, so passing PlistSubImage through would
    // leave the component with nothing to play.
    EXPECT_EQ(options->fileNameData()->resourceType(), 0) << "an audio file is always a plain file";
    EXPECT_TRUE(layoutTable(bytes)->textures() == nullptr || layoutTable(bytes)->textures()->size() == 0)
        << "the plist is not taken as a sprite sheet";
}

// Runs the whole way from XML through conversion and loading to a playing OpenAL source. The
// element becomes a child node that carries the position, with the audio component attached to it.
TEST_F(ComAudioTest, SimpleAudioNodePlaysItsSoundThroughTheNullDevice) {
    Node* root = load(R"(<ObjectData ctype="SingleNodeObjectData"><Children>
        <AbstractNodeData ctype="SimpleAudioObjectData" Name="click" Loop="True" Volume="50">
          <Position X="5" Y="6"/><FileData Type="Normal" Path="click.wav"/>
        </AbstractNodeData></Children></ObjectData>)");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    Node* node = root->getChildren().at(0);
    EXPECT_FLOAT_EQ(node->getPositionX(), 5.0f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 6.0f);
    // The component is found by this fixed key, not by the element's name "click". The cast gives
    // null both for a missing component and for one of another type, so one assert covers both.
    auto* audio = dynamic_cast<authoring::ComAudio*>(node->getComponent("playable_extension"));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->getFile(), "click.wav");
    EXPECT_TRUE(audio->isLoop());

    ASSERT_TRUE(facade().soundEngine()->functioning()) << "OpenAL opened no device";
    audio->start();
    const uint32_t handle = audio->getSoundHandle();
    // A refused play gives kCDPlayRefused in place of a source, and real handles lie below it. The
    // state queries that follow need a real one.
    ASSERT_LT(handle, audio::kCDPlayRefused);
    EXPECT_EQ(sourceState(handle), AL_PLAYING);
    ALint looping = 0;
    alGetSourcei(handle, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);
    audio->stop();
    EXPECT_EQ(sourceState(handle), AL_STOPPED);
}

// Builds the options table by hand, so the reader is tested without the converter. Of the two
// resource types tried, 0 gives a file; with 1 the component is still created but has no file.
TEST_F(ComAudioTest, TableMakesTheComponentWithoutEnabledOrVolume) {
    struct Case {
        int resourceType;
        bool withName;
        const char* file;
        const char* name;
    };
    const Case cases[] = {{0, true, "click.wav", "chime"}, {1, false, "", ""}};
    for (const Case& c : cases) {
        flatbuffers::FlatBufferBuilder b;
        auto file = authoring::CreateResourceDataTableDirect(b, "click.wav", "", c.resourceType);
        // A zero offset leaves the field out of the table, so the second row checks that a missing
        // name reads as empty.
        auto name = c.withName ? b.CreateString("chime") : flatbuffers::Offset<flatbuffers::String>();
        b.Finish(authoring::CreateComAudioOptionsTable(b, 0, name, true, true, 80, file));
        // GetRoot follows the root offset and the cast only changes the pointer's type. The result
        // points into the builder's memory, so the builder has to outlive its use.
        const auto* table =
            reinterpret_cast<const flatbuffers::Table*>(flatbuffers::GetRoot<uint8_t>(b.GetBufferPointer()));
        authoring::ComAudio* audio =
            authoring::ComAudioReader::getInstance()->createComAudioWithFlatBuffers(table);
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->getFile(), c.file) << "type " << c.resourceType;
        EXPECT_EQ(audio->getName(), c.name) << "type " << c.resourceType;
        EXPECT_TRUE(audio->isLoop());
        audio->start();
        if (c.resourceType != 0) {
            EXPECT_EQ(audio->getSoundHandle(), audio::kCDPlayRefused) << "no file, nothing to play";
        }
    }
    EXPECT_EQ(authoring::ComAudioReader::getInstance()->createNodeWithFlatBuffers(nullptr), nullptr);
}

// The component being removed has played nothing, yet its removal stops music and an effect
// started elsewhere. Both sounds loop, so a stopped state cannot come from one reaching its end.
TEST_F(ComAudioTest, RemovingAnyAudioComponentSilencesEverySound) {
    facade().playBackgroundMusic(root_ + "/music.wav", true);
    const uint32_t effect = facade().playEffect(root_ + "/click.wav", true);
    ASSERT_TRUE(facade().isBackgroundMusicPlaying());
    ASSERT_EQ(sourceState(effect), AL_PLAYING);
    Node* node = Node::create();
    authoring::ComAudio* audio = authoring::ComAudio::create();
    node->addComponent(audio);
    node->removeComponent(audio);
    EXPECT_FALSE(facade().isBackgroundMusicPlaying());
    EXPECT_EQ(sourceState(effect), AL_STOPPED);
}

TEST_F(ComAudioTest, JsonDescriptionPreloadsAndStartsBackgroundMusic) {
    struct Case {
        const char* json;
        bool result;
        const char* name;
        bool musicPlays;
        bool loop;
    };
    // A row succeeds only with one of the two known class names, a non-empty path and a
    // resourceType that is present and 0. Without a name the class name is taken, and this can
    // happen even on failure: "Sound" is refused but still names the component. With no class
    // name, the name "x" is ignored as well and the default stays.
    const Case cases[] = {
        {R"({"classname":"GEBackgroundAudio","name":"theme","loop":1,"fileData":{"path":"music.wav","resourceType":0}})",
         true, "theme", true, true},
        {R"({"classname":"GEComAudio","loop":1,"fileData":{"path":"click.wav","resourceType":0}})", true,
         "GEComAudio", false, false},
        {R"({"classname":"GEBackgroundAudio","fileData":{"path":"","resourceType":0}})", false,
         "GEBackgroundAudio", false, false},
        {R"({"classname":"Sound","fileData":{"path":"click.wav","resourceType":0}})", false, "Sound", false,
         false},
        {R"({"classname":"GEComAudio","fileData":{"path":"click.wav","resourceType":1}})", false,
         "GEComAudio", false, false},
        {R"({"classname":"GEComAudio","fileData":{"path":"click.wav"}})", false, "GEComAudio", false, false},
        {R"({"classname":"GEComAudio"})", false, "GEComAudio", false, false},
        {R"({"name":"x","fileData":{"path":"click.wav","resourceType":0}})", false, "GEComAudio", false,
         false},
    };
    for (const Case& c : cases) {
        rapidjson::Document document;
        document.Parse(c.json);
        ASSERT_FALSE(document.HasParseError()) << c.json;
        authoring::ComponentSerialData record;
        record.json = &document;
        authoring::ComAudio* audio = authoring::ComAudio::create();
        EXPECT_EQ(audio->serialize(&record), c.result) << c.json;
        EXPECT_EQ(audio->getName(), c.name) << c.json;
        EXPECT_EQ(audio->isLoop(), c.loop) << c.json;
        EXPECT_EQ(facade().isBackgroundMusicPlaying(), c.musicPlays) << c.json;
        if (c.musicPlays) {
            // The stored file is the full path under the test root, unlike the relative path that
            // the table reader keeps.
            EXPECT_EQ(audio->getFile(), root_ + "/music.wav");
            EXPECT_EQ(facade().audioManager()->backgroundMusic()->numberOfLoops(), -1);
        }
        // Without this, a later row that expects silence would still find this row's music
        // playing.
        facade().stopBackgroundMusic();
    }
    authoring::ComAudio* audio = authoring::ComAudio::create();
    // A null record and one left at its defaults are both refused, and the component keeps its
    // default name.
    EXPECT_FALSE(audio->serialize(nullptr));
    authoring::ComponentSerialData empty;
    EXPECT_FALSE(audio->serialize(&empty));
    EXPECT_EQ(audio->getName(), "GEComAudio");
}

// The older binary description is read by member position (1 class name, 2 name, 4 file data with
// 0 path and 2 resource type, 5 loop), and unlike the JSON form answers true once it is complete.
TEST_F(ComAudioTest, OlderBinaryDescriptionIsReadByPosition) {
    using Builder = authoring::testing::BinaryDocumentBuilder;
    struct Case {
        const char* label;
        const char* className;
        const char* name;  // null: the name member is "null", which reads as empty
        const char* path;
        const char* resourceType;
        const char* loop;
        int members;      // how many of the six members the description holds
        int fileMembers;  // how many of the file data's three members
        bool result;
        const char* expectedName;
        bool musicPlays;
        bool expectedLoop;
    };
    // An unknown class name or an empty path still succeeds and sets the name, though no file is
    // loaded. When the file data is missing, incomplete or of another resource type, the call
    // fails without taking the name: the row's "x" is dropped and the default stays.
    const Case cases[] = {
        {"music", "GEBackgroundAudio", "theme", "music.wav", "0", "1", 6, 3, true, "theme", true, true},
        {"effect", "GEComAudio", "", "click.wav", "0", "1", 6, 3, true, "", false, false},
        {"no name", "GEComAudio", nullptr, "click.wav", "0", "0", 6, 3, true, "", false, false},
        {"empty path", "GEBackgroundAudio", "bg", "", "0", "1", 6, 3, true, "bg", false, false},
        {"other class", "Sound", "s", "click.wav", "0", "1", 6, 3, true, "s", false, false},
        {"sprite sheet file", "GEComAudio", "x", "click.wav", "1", "0", 6, 3, false, "GEComAudio", false,
         false},
        {"no resource type", "GEComAudio", "x", "click.wav", "0", "0", 6, 2, false, "GEComAudio", false,
         false},
        {"empty file data", "GEComAudio", "x", "click.wav", "0", "0", 6, 0, false, "GEComAudio", false,
         false},
        {"no loop member", "GEBackgroundAudio", "bg", "music.wav", "0", "1", 5, 3, true, "bg", true, false},
        {"no file data", "GEComAudio", "x", "click.wav", "0", "0", 4, 3, false, "GEComAudio", false, false},
        {"class only", "GEComAudio", "x", "click.wav", "0", "0", 2, 3, false, "GEComAudio", false, false},
        {"nothing", "GEComAudio", "x", "click.wav", "0", "0", 1, 3, false, "GEComAudio", false, false},
    };
    for (const Case& c : cases) {
        Builder builder;
        std::vector<std::pair<std::string, Builder::Node>> fileMembers = {
            {"path", Builder::text(c.path)},
            {"plistFile", Builder::text("")},
            {"resourceType", Builder::number(c.resourceType)}};
        // Members are cut from the end, because the reader goes by position. Two keep path and
        // plistFile but lose resourceType; zero leaves an empty object.
        fileMembers.resize(static_cast<size_t>(c.fileMembers));
        std::vector<std::pair<std::string, Builder::Node>> members = {
            {"__type", Builder::text("ComAudio")},
            {"classname", Builder::text(c.className)},
            {"name", Builder::text(c.name != nullptr ? c.name : "null")},
            {"enabled", Builder::boolean("1")},
            {"fileData", builder.object("FileData", fileMembers)},
            {"loop", Builder::number(c.loop)}};
        // Five members drop loop, so that row's "1" has no effect and isLoop stays false. Four
        // drop the file data too, two keep only the type and class name, and one keeps only
        // __type.
        members.resize(static_cast<size_t>(c.members));
        const std::vector<uint8_t> bytes = builder.build(builder.object("ComAudio", members));
        authoring::BinaryLayoutDocument document;
        ASSERT_TRUE(document.load(bytes.data(), bytes.size())) << c.label;

        authoring::ComponentSerialData record;
        record.binaryNode = document.root();
        record.document = &document;
        authoring::ComAudio* audio = authoring::ComAudio::create();
        EXPECT_EQ(audio->serialize(&record), c.result) << c.label;
        EXPECT_EQ(audio->getName(), c.expectedName) << c.label;
        EXPECT_EQ(audio->isLoop(), c.expectedLoop) << c.label;
        EXPECT_EQ(facade().isBackgroundMusicPlaying(), c.musicPlays) << c.label;
        // A true result alone does not mean a file: the "other class" and "empty path" rows
        // succeed and must still have none. The path is joined to the root because serialize
        // stores the full path.
        const bool loads = c.result && *c.path != '\0' &&
                           (std::strcmp(c.className, "GEComAudio") == 0 ||
                            std::strcmp(c.className, "GEBackgroundAudio") == 0);
        EXPECT_EQ(audio->getFile(), loads ? root_ + "/" + c.path : std::string()) << c.label;
        facade().stopBackgroundMusic();
    }

    // A binary node without its document is no description at all.
    authoring::ComponentSerialData noDocument;
    authoring::BinaryLayoutDocument empty;
    noDocument.binaryNode = empty.root();
    authoring::ComAudio* audio = authoring::ComAudio::create();
    EXPECT_FALSE(audio->serialize(&noDocument));
    EXPECT_EQ(audio->getName(), "GEComAudio");
}

// Every reader of a sound path (the csb table, a JSON layout's component, the JSON and older
// binary descriptions) keeps the sound inside the resource folders: an absolute or climbing path
// is refused with one log line, and nothing is named, loaded or played.
TEST_F(ComAudioTest, SoundPathsLeadingOutsideTheResourceFoldersAreRefused) {
    struct Case {
        std::string path;
        bool kept;
    };
    // What counts is where a path ends up. "sounds/../../music.wav" goes down one folder and up
    // two, so it lands above the root; a backslash separates folders just as a slash does; "."
    // names the folder itself and no file in it. A leading "./" changes nothing and is kept.
    const Case cases[] = {
        {"music.wav", true},           {"./music.wav", true},
        {root_ + "/music.wav", false},  // absolute, even to a file that exists
        {"../music.wav", false},       {"sounds/../../music.wav", false},
        {"..\\music.wav", false},      {".", false},
    };
    auto jsonText = [](const std::string& text, rapidjson::Document::AllocatorType& allocator) {
        return rapidjson::Value(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
    };
    for (const Case& c : cases) {
        const std::string label = "path \"" + c.path + "\"";

        // The csb table of a "SimpleAudio" entry; the refusal is one line with the module's prefix.
        flatbuffers::FlatBufferBuilder b;
        // No resource type is passed, and its default has to count as a plain file, or the kept
        // rows would lose their path as well.
        auto file = authoring::CreateResourceDataTable(b, b.CreateString(c.path));
        b.Finish(authoring::CreateComAudioOptionsTable(b, 0, 0, false, false, 0, file));
        ::testing::internal::CaptureStdout();
        authoring::ComAudio* fromTable =
            authoring::ComAudioReader::getInstance()->createComAudioWithFlatBuffers(
                reinterpret_cast<const flatbuffers::Table*>(
                    flatbuffers::GetRoot<uint8_t>(b.GetBufferPointer())));
        // The capture ends before any check, since googletest allows one at a time and an assert
        // that returns early would leave it open.
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_NE(fromTable, nullptr) << label;
        // A refused path still yields a component, just one without a file. A kept path stays as
        // written, so "./music.wav" keeps its leading dot.
        EXPECT_EQ(fromTable->getFile(), c.kept ? c.path : std::string()) << label;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), c.kept ? 0 : 1) << label << ": " << log;
        // Searching with position 0 can match only at the start of the log, so this gives 0 when
        // the line begins with the prefix and npos otherwise, as for the empty log of a kept path.
        EXPECT_EQ(log.rfind("ComAudio: ", 0), c.kept ? std::string::npos : 0u) << label << ": " << log;

        // A component of a JSON layout.
        rapidjson::Document component(rapidjson::kObjectType);
        component.AddMember("componentType", "ComAudio", component.GetAllocator());
        component.AddMember("comAudioFilePath", jsonText(c.path, component.GetAllocator()),
                            component.GetAllocator());
        auto* fromJson =
            dynamic_cast<authoring::ComAudio*>(CSLoader::getInstance()->loadJsonComponent(component));
        ASSERT_NE(fromJson, nullptr) << label;
        EXPECT_EQ(fromJson->getFile(), c.kept ? c.path : std::string()) << label;

        // Background music described in JSON starts at once when its path is kept.
        rapidjson::Document music(rapidjson::kObjectType);
        auto& allocator = music.GetAllocator();
        rapidjson::Value fileData(rapidjson::kObjectType);
        // AddMember moves its value in without copying it, so fileData has to use the allocator of
        // the document that will own it.
        fileData.AddMember("path", jsonText(c.path, allocator), allocator);
        fileData.AddMember("resourceType", 0, allocator);
        music.AddMember("classname", "GEBackgroundAudio", allocator);
        music.AddMember("fileData", fileData, allocator);
        authoring::ComponentSerialData jsonRecord;
        jsonRecord.json = &music;
        authoring::ComAudio* described = authoring::ComAudio::create();
        // Class and resource type are valid in each case, so the path alone decides. With no name
        // member, a kept path names the component after its class, while a refusal leaves the
        // default.
        EXPECT_EQ(described->serialize(&jsonRecord), c.kept) << label;
        EXPECT_EQ(facade().isBackgroundMusicPlaying(), c.kept) << label;
        EXPECT_EQ(described->getName(), c.kept ? "GEBackgroundAudio" : "GEComAudio") << label;
        EXPECT_EQ(described->getFile(), c.kept ? root_ + "/music.wav" : std::string()) << label;
        facade().stopBackgroundMusic();

        // The older binary description of the same music.
        using Builder = authoring::testing::BinaryDocumentBuilder;
        Builder builder;
        // The loop member is left off; it would come last, so the positions of the others do not
        // shift.
        const std::vector<uint8_t> bytes = builder.build(builder.object(
            "ComAudio",
            {{"__type", Builder::text("ComAudio")},
             {"classname", Builder::text("GEBackgroundAudio")},
             {"name", Builder::text("theme")},
             {"enabled", Builder::boolean("1")},
             {"fileData", builder.object("FileData", {{"path", Builder::text(c.path)},
                                                      {"plistFile", Builder::text("")},
                                                      {"resourceType", Builder::number("0")}})}}));
        authoring::BinaryLayoutDocument document;
        ASSERT_TRUE(document.load(bytes.data(), bytes.size())) << label;
        authoring::ComponentSerialData binaryRecord;
        binaryRecord.binaryNode = document.root();
        binaryRecord.document = &document;
        authoring::ComAudio* older = authoring::ComAudio::create();
        // A path that leads outside fails the call, unlike an empty one, which this form accepts
        // without loading anything. The name "theme" is taken only when the path is kept.
        EXPECT_EQ(older->serialize(&binaryRecord), c.kept) << label;
        EXPECT_EQ(facade().isBackgroundMusicPlaying(), c.kept) << label;
        EXPECT_EQ(older->getName(), c.kept ? "theme" : "GEComAudio") << label;
        facade().stopBackgroundMusic();
    }
}

}  // namespace
}  // namespace engine::testing
