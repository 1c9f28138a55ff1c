/*
 * Reads a whole ELF file into memory and answers queries about its sections, build ID and dynamic
 * symbols from those bytes. Opening accepts just 64-bit little-endian files, so headers are copied
 * straight into the Elf64 structs. Each query parses the section table afresh and keeps no state
 * between calls. Headers and slices are bounds-checked, so a truncated file gives empty or missing
 * results.
 */
#include "elf_file.h"

#include <cxxabi.h>
#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace vemo_test {
namespace {

template <typename T>
bool ReadAt(const std::vector<uint8_t> &bytes, uint64_t offset, T &out)
{
    // The order matters: once offset is known to be within the size, the unsigned subtraction
    // cannot wrap. The memcpy below then copes with offsets that are not aligned for T.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
        return false;
    }
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

// Parallel vectors: names[i] belongs to headers[i].
struct Sections {
    std::vector<Elf64_Shdr> headers;
    std::vector<std::string> names;
};

// All or nothing: one unreadable header, or a name table index out of range, yields no sections,
// so callers simply find nothing.
Sections ReadSections(const std::vector<uint8_t> &bytes)
{
    Sections out;
    Elf64_Ehdr eh;
    if (!ReadAt(bytes, 0, eh)) {
        return out;
    }
    for (uint16_t i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        if (!ReadAt(bytes, eh.e_shoff + static_cast<uint64_t>(i) * eh.e_shentsize, sh)) {
            return Sections{};
        }
        out.headers.push_back(sh);
    }
    if (eh.e_shstrndx >= out.headers.size()) {
        return Sections{};
    }
    const Elf64_Shdr &strtab = out.headers[eh.e_shstrndx];
    for (const auto &sh : out.headers) {
        const uint64_t at = strtab.sh_offset + sh.sh_name;
        out.names.emplace_back(at < bytes.size() ? reinterpret_cast<const char *>(bytes.data() + at) : "");
    }
    return out;
}

// An out-of-range request and a zero size both give an empty vector, so Section can return a value
// that holds no bytes.
std::vector<uint8_t> Slice(const std::vector<uint8_t> &bytes, uint64_t offset, uint64_t size)
{
    if (offset > bytes.size() || bytes.size() - offset < size) {
        return {};
    }
    return std::vector<uint8_t>(bytes.begin() + static_cast<long>(offset),
                                bytes.begin() + static_cast<long>(offset + size));
}

} // namespace

std::optional<ElfFile> ElfFile::Open(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be read leaves bytes empty and is refused here by the size test,
    // before any header byte is looked at.
    if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0 ||
        bytes[EI_CLASS] != ELFCLASS64 || bytes[EI_DATA] != ELFDATA2LSB) {
        return std::nullopt;
    }
    return ElfFile(std::move(bytes));
}

std::optional<std::vector<uint8_t>> ElfFile::Section(const std::string &name) const
{
    const Sections sections = ReadSections(bytes_);
    for (size_t i = 0; i < sections.headers.size(); ++i) {
        if (sections.names[i] == name) {
            return Slice(bytes_, sections.headers[i].sh_offset, sections.headers[i].sh_size);
        }
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> ElfFile::BuildId() const
{
    const auto note = Section(".note.gnu.build-id");
    Elf64_Nhdr nh;
    if (!note || !ReadAt(*note, 0, nh) || nh.n_type != NT_GNU_BUILD_ID) {
        return std::nullopt;
    }
    // The descriptor follows the name padded to 4 bytes: a 4-byte name puts it at 12 + 4 = 16, a
    // 5-byte one at 12 + 8 = 20.
    const uint64_t descAt = sizeof(nh) + ((nh.n_namesz + 3u) & ~3u);
    return Slice(*note, descAt, nh.n_descsz);
}

std::vector<DynamicSymbol> ElfFile::DynamicSymbols() const
{
    std::vector<DynamicSymbol> out;
    const Sections sections = ReadSections(bytes_);
    for (const auto &sh : sections.headers) {
        if (sh.sh_type != SHT_DYNSYM || sh.sh_link >= sections.headers.size()) {
            continue;
        }
        const Elf64_Shdr &strtab = sections.headers[sh.sh_link];
        // Starts at the second entry, since ELF reserves symbol 0 as a null entry.
        for (uint64_t at = sh.sh_offset + sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= sh.sh_offset + sh.sh_size;
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            if (!ReadAt(bytes_, at, sym)) {
                break;
            }
            const unsigned bind = ELF64_ST_BIND(sym.st_info);
            if (bind != STB_GLOBAL && bind != STB_WEAK) {
                continue;
            }
            const uint64_t nameAt = strtab.sh_offset + sym.st_name;
            if (nameAt >= bytes_.size()) {
                continue;
            }
            // An undefined section index marks a symbol the file imports rather than defines.
            out.push_back({reinterpret_cast<const char *>(bytes_.data() + nameAt), sym.st_shndx != SHN_UNDEF});
        }
    }
    return out;
}

std::string Demangle(const std::string &name)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence free as the deleter. When it fails,
    // the name is returned unchanged.
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                      &std::free);
    return status == 0 && text ? std::string(text.get()) : name;
}

} // namespace vemo_test
