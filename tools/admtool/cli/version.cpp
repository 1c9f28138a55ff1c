/*
 * Finds the build ID of the loaded libVemoADM and puts it in the version text. LibraryBuildId
 * walks the objects loaded in the process until a path contains the library's name, then BuildIdOf
 * searches that object's notes in memory, without opening the file.
 */
#include "cli/version.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "vemoadm/vemo_adm.h"

namespace admtool {
namespace {

constexpr std::string_view kLibraryName = "libVemoADM.so";

// Rounds up to a multiple of 4, the padding of names and descriptors in a note: 5 becomes 8, and
// 20 stays 20.
size_t Aligned4(size_t bytes) { return (bytes + 3) & ~size_t{3}; }

// The GNU build ID note among the object's PT_NOTE segments, in hex.
std::string BuildIdOf(const dl_phdr_info &object)
{
    for (ElfW(Half) i = 0; i < object.dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = object.dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) {
            continue;
        }
        // The loader gives the object's base as an integer.
        const auto *at = reinterpret_cast<const unsigned char *>(object.dlpi_addr + segment.p_vaddr);  // NOLINT(performance-no-int-to-ptr)
        const unsigned char *end = at + segment.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            const unsigned char *name = at + sizeof note;
            const unsigned char *desc = name + Aligned4(note.n_namesz);
            // The length 4 counts the terminating zero of "GNU", which memcmp compares too.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
                desc + note.n_descsz <= end) {
                std::string hex;
                for (ElfW(Word) b = 0; b < note.n_descsz; ++b) {
                    hex += fmt::format("{:02x}", desc[b]);
                }
                return hex;
            }
            // A note with a 4-byte name and a 20-byte descriptor takes 12 + 4 + 20 = 36 bytes.
            at = desc + Aligned4(note.n_descsz);
        }
    }
    return {};
}

} // namespace

std::string LibraryBuildId()
{
    // Referenced so that the library is loaded whatever the linker keeps.
    static volatile auto keep = &EnableADM;
    (void)keep;
    std::string id;
    dl_iterate_phdr(
        [](dl_phdr_info *object, size_t, void *out) {
            const std::string_view path = object->dlpi_name != nullptr ? object->dlpi_name : "";
            // Returning 0 goes on to the next object and 1 ends the walk, so the first match
            // decides, even when it has no build ID.
            if (path.find(kLibraryName) == std::string_view::npos) {
                return 0;
            }
            *static_cast<std::string *>(out) = BuildIdOf(*object);
            return 1;
        },
        &id);
    return id;
}

std::string VersionText()
{
    const std::string id = LibraryBuildId();
    return fmt::format("admtool {} (libVemoADM build ID {})", VEMO_ADM_VERSION_STRING, id.empty() ? "unknown" : id);
}

} // namespace admtool
