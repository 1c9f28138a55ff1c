// Reads what the tests check in a built shared object straight from its file:
// a section's bytes, the GNU build ID and the dynamic symbols. Works for any
// little-endian ELF64 object, whatever the machine running the test.
#ifndef VEMO_TESTS_ELF_FILE_H
#define VEMO_TESTS_ELF_FILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vemo_test {

struct DynamicSymbol {
    std::string name;  // as stored (mangled)
    bool defined;      // false: resolved from another object at load time
};

class ElfFile {
public:
    // Empty when the file cannot be read or is not a little-endian ELF64 object.
    static std::optional<ElfFile> Open(const std::string &path);

    std::optional<std::vector<uint8_t>> Section(const std::string &name) const;
    std::optional<std::vector<uint8_t>> BuildId() const;
    std::vector<DynamicSymbol> DynamicSymbols() const;  // global and weak ones

private:
    explicit ElfFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::vector<uint8_t> bytes_;
};

std::string Demangle(const std::string &name);

} // namespace vemo_test

#endif
