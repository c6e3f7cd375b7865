/*
 * Checks the file utilities against real files on disk: name lookup, reading, writing,
 * directories, zip entries, and how the shared instance is made. The fixture tests lay files out
 * with put, which returns the path it wrote, then compare what files_ answers with paths built
 * from bundle_, root_ or data_. Lookup results depend on state that persists between calls (search
 * paths, resolution order, lookup dictionary, full-path cache), so the order of steps inside a
 * test matters. The instance tests work on the process-wide instance and platform factory, and
 * therefore destroy the instance before they start and when they finish. Two tests run several
 * threads against that shared state, and the last one checks the shared random engine.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/SAXParser.h"
#include "tests/engine/platform/TempFolders.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using FileUtilsTest = testing::TempFolders;

TEST_F(FileUtilsTest, RelativeNamesAreBundleResourcesInTheirOwnSubdirectory) {
    put("fonts/a.fnt");
    put("images/back.png");
    put("back.png");
    // With nothing configured, both lists hold one empty entry, so a relative name is joined
    // straight onto the bundle folder.
    EXPECT_EQ(files_->getSearchPaths(), std::vector<std::string>{""});
    EXPECT_EQ(files_->getSearchResolutionsOrder(), std::vector<std::string>{""});

    // Lookup keeps the subdirectory given in the name and does not search for the bare file name.
    // That is why fonts/a.fnt resolves while a.fnt gives an empty string, the answer for "not
    // found".
    EXPECT_EQ(files_->fullPathForFilename("fonts/a.fnt"), bundle_ + "/fonts/a.fnt");
    EXPECT_EQ(files_->fullPathForFilename("images/back.png"), bundle_ + "/images/back.png");
    EXPECT_EQ(files_->fullPathForFilename("back.png"), bundle_ + "/back.png");
    EXPECT_EQ(files_->fullPathForFilename("a.fnt"), "") << "not at the bundle's top level";
    EXPECT_EQ(files_->fullPathForFilename(""), "");
    // An absolute path comes back unchanged even when no such file exists, so a non-empty result
    // does not prove existence; isFileExist does check the disk, as the missing.png case below
    // shows.
    EXPECT_EQ(files_->fullPathForFilename("/var/x.png"), "/var/x.png") << "absolute paths are not tested";

    EXPECT_TRUE(files_->isFileExist("images/back.png"));
    EXPECT_TRUE(files_->isFileExist(bundle_ + "/back.png"));
    EXPECT_FALSE(files_->isFileExist(bundle_ + "/missing.png"));
    EXPECT_FALSE(files_->isFileExist(""));
    EXPECT_TRUE(files_->isDirectoryExist("fonts"));
    EXPECT_FALSE(files_->isDirectoryExist("sounds"));
}

TEST_F(FileUtilsTest, SearchPathsAndResolutionDirectoriesAreTriedInOrder) {
    // The setter normalises its input: it adds a trailing slash to "hd" and appends the empty
    // default entry, so that files without a resolution variant can still be found.
    files_->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(files_->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", ""}));
    files_->setSearchPaths({"skin", ""});
    EXPECT_EQ(files_->getSearchPaths(), (std::vector<std::string>{"skin/", ""}))
        << "default root not added twice";
    // Leaving the default root out gives the same list as naming it, because it is appended when
    // absent.
    files_->setSearchPaths({"skin"});
    EXPECT_EQ(files_->getSearchPaths(), (std::vector<std::string>{"skin/", ""}));

    put("card.png");
    put("skin/card.png");
    put("skin/hd/card.png");
    put("hd/felt.png");
    put("felt.png");
    // Three files match card.png. The first search path combined with the first resolution
    // directory, skin/ then hd/, wins over skin/card.png and over the copy at the bundle's top
    // level.
    EXPECT_EQ(files_->fullPathForFilename("card.png"), bundle_ + "/skin/hd/card.png");
    // Nothing under skin/ matches felt.png, so lookup falls back to the default root, where
    // hd/felt.png still comes before the plain felt.png.
    EXPECT_EQ(files_->fullPathForFilename("felt.png"), bundle_ + "/hd/felt.png");

    const std::string outside = put(root_ + "/elsewhere/table.png");
    // Passing true puts the new path at the front of the list. An absolute search path is used as
    // it stands rather than being placed under the bundle.
    files_->addSearchPath(root_ + "/elsewhere", true);
    EXPECT_EQ(files_->getSearchPaths().front(), root_ + "/elsewhere/");
    EXPECT_EQ(files_->fullPathForFilename("table.png"), outside);
}

TEST_F(FileUtilsTest, FullPathCacheAnswersUntilPurged) {
    const std::string path = put("card.png");
    ASSERT_EQ(files_->fullPathForFilename("card.png"), path);
    // The file is deleted behind the cache's back, so a fresh lookup would now fail and only a
    // remembered answer can still return the path.
    fs::remove(path);
    EXPECT_EQ(files_->fullPathForFilename("card.png"), path) << "the cached answer, not a new lookup";
    files_->purgeCachedEntries();
    EXPECT_EQ(files_->fullPathForFilename("card.png"), "");
    // Asking again after a miss sets up the last check: if the miss had been remembered, the file
    // put back below would stay invisible without another purge.
    EXPECT_EQ(files_->fullPathForFilename("card.png"), "") << "failures are not cached";
    put("card.png");
    EXPECT_EQ(files_->fullPathForFilename("card.png"), path);
}

TEST_F(FileUtilsTest, LookupDictionaryVersionOneIsHonouredOthersIgnored) {
    put("y.pvr");
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        // Both rounds ask for x.png, and the version 1 round leaves a mapping and a cached path
        // behind. Neither may survive into the version 2 round, or its empty answer below would
        // not be reached.
        files_->setFilenameLookupDictionary({});
        ValueMap metadata{{"version", Value(version)}};
        ValueMap filenames{{"x.png", Value("y.pvr")}};
        ValueMap dictionary{{"metadata", Value(metadata)}, {"filenames", Value(filenames)}};
        ASSERT_TRUE(files_->writeToFile(dictionary, bundle_ + "/lookup.plist"));
        files_->loadFilenameLookupDictionaryFromFile("lookup.plist");
        if (version == 1) {
            EXPECT_EQ(files_->fullPathForFilename("x.png"), bundle_ + "/y.pvr");
            // This call maps the name and puts the directory part of the second argument in front:
            // x.png becomes y.pvr, and maps/level.tmx contributes maps/. No maps/y.pvr exists
            // here, so the result is built from text and is not a proof that the file is there.
            EXPECT_EQ(files_->fullPathFromRelativeFile("x.png", "maps/level.tmx"), "maps/y.pvr");
            fs::remove(bundle_ + "/y.pvr");
            EXPECT_EQ(files_->fullPathForFilename("x.png"), bundle_ + "/y.pvr")
                << "cached under the asked name";
            // Restored so that in the next round the mapped file does exist; an empty answer there
            // then shows that the dictionary was ignored, not that its target was missing.
            put("y.pvr");
        } else {
            EXPECT_EQ(files_->fullPathForFilename("x.png"), "");
            EXPECT_EQ(files_->fullPathFromRelativeFile("x.png", "level.tmx"), "x.png");
        }
    }
    files_->loadFilenameLookupDictionaryFromFile("missing.plist");  // nothing happens
}

TEST_F(FileUtilsTest, BundleLookupsCannotEscapeTheBundle) {
    put(root_ + "/secret.txt");
    put("inside/a.txt");
    // The names climb out directly, after entering a subdirectory, and after a leading "./", so
    // checking for a "../" prefix alone would not be enough. The bare "." and ".." name
    // directories and are refused as well.
    for (const char* name : {"../secret.txt", "inside/../../secret.txt", "./../secret.txt", ".", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files_->fullPathForFilename(name), "");
        EXPECT_FALSE(files_->isFileExist(name));
    }
    // The rule applies to the joined path, not just the requested name: here the name is harmless
    // and the search path does the climbing.
    files_->setSearchPaths({"../"});
    EXPECT_EQ(files_->fullPathForFilename("secret.txt"), "");
    files_->setSearchPaths({"inside/../"});
    // The joined path inside/../inside/a.txt stays within the bundle, so it is accepted, and it is
    // returned with the dot segments resolved.
    EXPECT_EQ(files_->fullPathForFilename("inside/a.txt"), bundle_ + "/inside/a.txt")
        << "staying inside is fine";
}

TEST_F(FileUtilsTest, FileExtensionTable) {
    // The extension runs from the last dot in the whole path to its end, in lower case.
    // Directories are not split off first, so dir.old/readme yields ".old/readme"; callers
    // comparing extensions must expect that.
    const std::pair<const char*, const char*> cases[] = {{"Images/Card.PNG", ".png"},
                                                         {"dir.old/readme", ".old/readme"},
                                                         {"readme", ""},
                                                         {"a.tar.GZ", ".gz"},
                                                         {"", ""}};
    for (const auto& [path, extension] : cases) {
        EXPECT_EQ(files_->getFileExtension(path), extension) << path;
    }
}

TEST_F(FileUtilsTest, GetContentsStatusCodes) {
    put("cards/ace.txt", "spades");
    put("empty.txt", "");
    std::string text;
    ResizableBufferAdapter<std::string> buffer(&text);
    EXPECT_EQ(files_->getContents("", &buffer), FileUtils::Status::NotExists);
    EXPECT_EQ(files_->getContents("missing.txt", &buffer), FileUtils::Status::NotExists);
    // A directory passes the existence check, so it is reported as a failed read and not as a
    // missing file.
    EXPECT_EQ(files_->getContents("cards", &buffer), FileUtils::Status::ReadFailed) << "a directory";
    {
        // A socket exists but cannot be opened as a file.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = bundle_ + "/cards/socket";
        // The address structure holds the path in a small fixed array, so a long temporary folder
        // name must stop the test here before the copy, which also takes the terminating zero.
        ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        // Binding is what creates the socket's entry in the file system; the open attempt must
        // come after it.
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(files_->getContents("cards/socket", &buffer), FileUtils::Status::OpenFailed);
        close(fd);
    }
    EXPECT_EQ(files_->getContents("cards/ace.txt", &buffer), FileUtils::Status::OK);
    EXPECT_EQ(text, "spades");

    Data data = files_->getDataFromFile("cards/ace.txt");
    ASSERT_EQ(data.getSize(), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.getBytes()), 6), "spades");
    EXPECT_TRUE(files_->getDataFromFile("missing.txt").isNull());
    // An empty file and a missing one both give null data, so a caller that needs to tell them
    // apart has to use getContents or check existence.
    EXPECT_TRUE(files_->getDataFromFile("empty.txt").isNull());
    EXPECT_EQ(files_->getStringFromFile("cards/ace.txt"), "spades");

    ssize_t size = -1;
    unsigned char* block = files_->getFileData("cards/ace.txt", "rb", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 6);
    // The block belongs to the caller and is released with free, not delete.
    std::free(block);
    EXPECT_EQ(files_->getFileData("missing.txt", "rb", &size), nullptr);
    EXPECT_EQ(size, 0);

    EXPECT_EQ(files_->getFileSize("cards/ace.txt"), 6);
    // Failure has two forms: a relative name that resolves to nothing gives 0, the same as an
    // empty file would, while an absolute path that cannot be examined gives -1.
    EXPECT_EQ(files_->getFileSize("missing.txt"), 0);
    EXPECT_EQ(files_->getFileSize(bundle_ + "/missing.txt"), -1);
}

TEST_F(FileUtilsTest, WritesAreAtomicAndReportFailure) {
    const std::string documents = files_->getWritablePath();
    EXPECT_EQ(documents, data_ + "/Documents/");
    EXPECT_TRUE(fs::is_directory(documents));

    const std::string path = documents + "save.txt";
    ASSERT_TRUE(files_->writeStringToFile("first", path));
    // Narrow permissions are set on purpose: a replacement file made with usual defaults would be
    // readable by others, so the mode check below would notice if the old mode were not carried
    // over.
    chmod(path.c_str(), 0600);
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>("second"), 6);
    ASSERT_TRUE(files_->writeDataToFile(data, path));
    EXPECT_EQ(slurp(path), "second");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a replaced file keeps its permissions";

    EXPECT_FALSE(files_->writeStringToFile("x", documents + "no/such/folder/file.txt"));
    EXPECT_FALSE(files_->writeStringToFile("x", documents)) << "a directory is not overwritten";
    EXPECT_FALSE(files_->writeStringToFile("x", "/dev/full")) << "only regular files are replaced";
    {
        // A write that fails part way (here: the file size limit) is reported, and the old file stays.
        struct rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Going past the file size limit raises SIGXFSZ, whose default action ends the process.
        // With the signal ignored, the write call fails with an error that the code under test can
        // report.
        auto* previous = signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Lowering just the soft limit lets the test raise it again afterwards. The 5000-byte text
        // passes the 1000-byte limit, so the write starts and then fails.
        small.rlim_cur = 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked after the limit and signal handler are restored, because
        // both are process-wide and would also affect anything the test framework writes.
        const bool written = files_->writeStringToFile(std::string(5000, 'z'), path);
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
        EXPECT_FALSE(written);
    }
    EXPECT_EQ(slurp(path), "second");

    std::vector<std::string> left;
    // Listing the folder after the successful and the failed writes shows that both replacement
    // and failure clean up: save.txt is the sole entry.
    for (const auto& entry : fs::directory_iterator(documents)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"save.txt"}) << "no temporary files stay behind";

    files_->setWritablePath("/elsewhere/");
    EXPECT_EQ(files_->getWritablePath(), "/elsewhere/");
}

TEST_F(FileUtilsTest, DirectoriesAreCreatedWithParentsAndRemovedWithoutFollowingLinks) {
    const std::string base = files_->getWritablePath();
    ASSERT_TRUE(files_->createDirectory(base + "a/b/c"));
    EXPECT_TRUE(fs::is_directory(base + "a/b/c"));
    put(base + "a/b/c/keep.txt");
    EXPECT_TRUE(files_->createDirectory(base + "a/b")) << "existing directory";
    EXPECT_TRUE(fs::exists(base + "a/b/c/keep.txt"));

    const std::string precious = put(root_ + "/precious/card.png");
    // One link points to a directory and one to a file. A recursive delete that followed the first
    // would remove card.png outside the tree, so removal must unlink the links themselves.
    fs::create_directory_symlink(root_ + "/precious", base + "a/b/link");
    fs::create_symlink(precious, base + "a/file-link");
    EXPECT_TRUE(files_->removeDirectory(base + "a"));
    EXPECT_FALSE(fs::exists(base + "a"));
    EXPECT_TRUE(fs::exists(precious)) << "the link's target is untouched";

    EXPECT_FALSE(files_->removeDirectory(""));
    EXPECT_FALSE(files_->removeDirectory(base + "never-made"));

    const std::string file = put(base + "old.txt");
    EXPECT_TRUE(files_->renameFile(base, "old.txt", "new.txt"));
    EXPECT_TRUE(files_->removeFile(base + "new.txt"));
    // The original name disappeared with the rename, so removing it fails; removing something
    // absent is an error, not a silent success.
    EXPECT_FALSE(files_->removeFile(file));
}

TEST_F(FileUtilsTest, ReadsOneZipEntry) {
    const std::string archive = root_ + "/cards.zip";
    zipFile zf = zipOpen(archive.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    // Repeated bytes compress very well, so the size reported later must be the unpacked 5000 and
    // cannot be mistaken for the stored size.
    const std::string content(5000, 'q');
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(zf, "deck/ace.txt", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zf, content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);

    ssize_t size = -1;
    unsigned char* bytes = files_->getFileDataFromZip(archive, "deck/ace.txt", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(size)), content);
    std::free(bytes);

    EXPECT_EQ(files_->getFileDataFromZip(archive, "deck/ACE.txt", &size), nullptr)
        << "names are case-sensitive";
    // The earlier success left 5000 in size; a failed read must reset it so that callers do not
    // pair a null pointer with an old length.
    EXPECT_EQ(size, 0);
    EXPECT_EQ(files_->getFileDataFromZip(root_ + "/none.zip", "deck/ace.txt", &size), nullptr);
    EXPECT_EQ(files_->getFileDataFromZip("", "deck/ace.txt", &size), nullptr);
    // The content begins like a zip entry but has no central directory, which a reader needs to
    // find entries.
    put(root_ + "/broken.zip", "PK\x03\x04 not really");
    EXPECT_EQ(files_->getFileDataFromZip(root_ + "/broken.zip", "deck/ace.txt", &size), nullptr);
}

// Records the name of each opened element in document order and ignores closings and text, so a
// test can compare the parser's callbacks with a plain list.
class ElementNames : public SAXDelegator {
  public:
    void startElement(void*, const char* name, const char**) override { names.emplace_back(name); }
    void endElement(void*, const char*) override {}
    void textHandler(void*, const char*, std::size_t) override {}
    std::vector<std::string> names;
};

TEST_F(FileUtilsTest, SAXParserReadsFilesThroughTheFileUtilities) {
    put("maps/level.tmx", "<map><layer/></map>");
    put("maps/empty.tmx", "");
    ElementNames names;
    SAXParser parser;
    // The parser is given a pointer to the recorder, which is declared first and so outlives the
    // parser.
    parser.setDelegator(&names);
    EXPECT_TRUE(parser.parse(std::string("maps/level.tmx")));
    EXPECT_EQ(names.names, (std::vector<std::string>{"map", "layer"}));
    EXPECT_FALSE(parser.parse(std::string("maps/missing.tmx")));
    // An empty document counts as a parse failure, just like a file that cannot be found.
    EXPECT_FALSE(parser.parse(std::string("maps/empty.tmx")));
}

TEST_F(FileUtilsTest, EnvironmentChoosesBundleAndDataFoldersByDefault) {
    put("card.png");
    const char* savedBundle = std::getenv("VELMORA_BUNDLE_DIR");
    // The value is copied because the pointer from getenv may become invalid once setenv changes
    // the same variable.
    const std::string restoreBundle = savedBundle == nullptr ? "" : savedBundle;
    // Clearing both explicit paths makes the environment variables the source. The instance is
    // then destroyed so that a new one is set up from them.
    FileUtilsApple::setBundlePath("");
    FileUtilsApple::setDataPath("");
    // The trailing slash is deliberate: the resolved path below must not contain a doubled slash.
    setenv("VELMORA_BUNDLE_DIR", (bundle_ + "/").c_str(), 1);
    setenv("VELMORA_DATA_DIR", data_.c_str(), 1);
    FileUtils::destroyInstance();
    FileUtils* files = FileUtils::getInstance();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->fullPathForFilename("card.png"), bundle_ + "/card.png");
    EXPECT_EQ(files->getWritablePath(), data_ + "/Documents/");
    unsetenv("VELMORA_DATA_DIR");
    if (savedBundle == nullptr) {
        unsetenv("VELMORA_BUNDLE_DIR");
    } else {
        setenv("VELMORA_BUNDLE_DIR", restoreBundle.c_str(), 1);
    }
}

TEST(FileUtilsInstanceTest, NoPlatformMeansNoInstance) {
    FileUtils::destroyInstance();
    // Without a factory getInstance has nothing to build with and returns null; once install has
    // supplied one, the next call creates the instance and later calls return the same pointer.
    FileUtils::setPlatformFactory(nullptr);
    EXPECT_EQ(FileUtils::getInstance(), nullptr);
    FileUtilsApple::install();
    FileUtils* first = FileUtils::getInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FileUtils::getInstance(), first);
    FileUtils::destroyInstance();
}

// The texture loader thread looks names up while the GL thread does: the full-path cache must
// hold up to lookups, new entries and purges from several threads at once.
TEST_F(FileUtilsTest, PathCacheTakesLookupsFromManyThreads) {
    constexpr int kNames = 200;
    for (int i = 0; i < kNames; ++i)
        put("t/" + std::to_string(i) + ".png");
    std::atomic<int> wrong{0};
    std::vector<std::thread> loaders;
    for (int t = 0; t < 4; ++t)
        loaders.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (int i = 0; i < kNames; ++i) {
                    // Since 7 and 200 share no factor, each thread visits all 200 names once per
                    // round, in a scattered order. Thread 1 starts with names 1, 8 and 15 while
                    // thread 0 starts with 0, 7 and 14, so the threads mix hits and new entries.
                    const std::string name = "t/" + std::to_string((i * 7 + t) % kNames) + ".png";
                    if (files_->fullPathForFilename(name) != bundle_ + "/" + name)
                        ++wrong;
                }
        });
    // Purging while the loaders run empties the cache under them and forces fresh lookups; a
    // lookup must give the right path whether or not its entry has just vanished.
    for (int round = 0; round < 200; ++round)
        files_->purgeCachedEntries();
    // The threads use local variables and the fixture by reference, so they have to finish before
    // the count is read and the test returns.
    for (auto& thread : loaders)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The instance is made once however many threads ask for it first; a lookup before the start-up
// installed the platform answers no instance (and the caller goes on), and installing twice
// keeps the first installation.
TEST(FileUtilsInstanceTest, FirstUseFromManyThreadsMakesOneInstance) {
    FileUtils::destroyInstance();
    FileUtils::setPlatformFactory(nullptr);
    EXPECT_EQ(FileUtils::getInstance(), nullptr);
    SAXParser parser;
    EXPECT_FALSE(parser.parse(std::string("layout.xml"))) << "a reader before the start-up fails cleanly";

    FileUtilsApple::install();
    FileUtilsApple::install();
    // The vector gets its full size before any thread starts, so it does not reallocate, and each
    // thread writes its own element without needing a lock.
    std::vector<FileUtils*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = FileUtils::getInstance(); });
    for (auto& thread : threads)
        thread.join();
    ASSERT_NE(seen[0], nullptr);
    for (FileUtils* instance : seen)
        EXPECT_EQ(instance, seen[0]) << "one instance for every thread";
    // A further installation is refused by returning false, and the following line shows that the
    // existing instance is not disturbed.
    EXPECT_FALSE(FileUtils::installPlatformFactoryOnce(nullptr)) << "the first installation holds";
    EXPECT_EQ(FileUtils::getInstance(), seen[0]);
    FileUtils::destroyInstance();
}

TEST(RandomEngineTest, IsOneProcessWideEngine) {
    // A draw through one call's engine is seen by the next call: the state is shared.
    std::mt19937 expected = getRandomEngine();
    const auto drawn = getRandomEngine()();
    // The copy was taken before the draw, so its first output equals the drawn number. Both
    // engines have then advanced one step, and comparing them shows that the draw changed the
    // shared engine and not a temporary copy.
    EXPECT_EQ(drawn, expected());
    EXPECT_TRUE(getRandomEngine() == expected);
}

}  // namespace
}  // namespace engine
