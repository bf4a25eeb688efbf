/*
 * The object owns the directory it makes under the system's temporary path, so path() and the
 * files from write() last only as long as it does.
 */
#pragma once
// A fresh folder for one test, removed with its contents afterwards.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brellan::host::test_support {

class HostTempFolder {
 public:
  HostTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brellan-host-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~HostTempFolder() {
    // With an error code, remove_all reports failure without throwing a filesystem error out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the folder while the other object still uses it.
  HostTempFolder(const HostTempFolder&) = delete;
  HostTempFolder& operator=(const HostTempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  std::filesystem::path write(std::string_view name, std::string_view text) const {
    const auto file = path_ / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace brellan::host::test_support
