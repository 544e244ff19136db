// A file's bytes mapped read-only into memory: pages are read from the page cache when first
// touched, so a large file of which little is used (a font) costs what is used, and nothing is
// copied. Where a file cannot be mapped, its bytes are read instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class MappedFile {
public:
    // nullptr, with `error` set, when the file cannot be opened or is empty. `path` is absolute.
    static std::shared_ptr<const MappedFile> open(const std::string& path, std::string& error);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    MappedFile() = default;
    const uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;         // data_ is a mapping of size_ bytes
    std::vector<uint8_t> read_;   // the bytes, where mapping was not possible
};

}  // namespace engine
