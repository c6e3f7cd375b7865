// A temporary folder for one test, removed with everything inside at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// mkdtemp fills in the X's and creates the folder in one step, so no two tests share one. Copying
// is deleted, because each copy would remove the same folder.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) {
            path_ = made;
        }
    }
    ~TempDir() {
        std::error_code ec;
        // Gives the owner full rights again, as remove_all cannot empty a folder that a test made
        // unreadable. Errors go to ec, so the destructor does not throw.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};
