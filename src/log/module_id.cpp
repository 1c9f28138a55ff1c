// The module identifier is the first word of this library's GNU build ID, so
// the logging service can tell which build's dictionary a statement refers to.
#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>

#include "log/adm_log.h"

namespace AdmAudioDelayMeasurement::adm_log {
namespace {

constexpr char kGnuNoteName[] = "GNU";

struct Search {
    uintptr_t address;  // any address inside this library
    uint32_t id;
    bool found;
};

size_t Align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

bool ContainsAddress(const dl_phdr_info *info, uintptr_t address)
{
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (ph.p_type == PT_LOAD && address >= start && address - start < ph.p_memsz) {
            return true;
        }
    }
    return false;
}

// Walks one PT_NOTE segment; true with `id` set when it holds the build ID.
bool BuildIdWord(const unsigned char *notes, size_t size, uint32_t &id)
{
    size_t at = 0;
    while (size - at >= sizeof(ElfW(Nhdr))) {
        ElfW(Nhdr) header;
        std::memcpy(&header, notes + at, sizeof(header));
        const size_t nameAt = at + sizeof(header);
        const size_t descAt = nameAt + Align4(header.n_namesz);
        const size_t next = descAt + Align4(header.n_descsz);
        if (next > size || next <= at) {
            return false;
        }
        if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == sizeof(kGnuNoteName) &&
            std::memcmp(notes + nameAt, kGnuNoteName, sizeof(kGnuNoteName)) == 0 && header.n_descsz >= 4) {
            const unsigned char *desc = notes + descAt;
            id = static_cast<uint32_t>(desc[0]) | static_cast<uint32_t>(desc[1]) << 8 |
                 static_cast<uint32_t>(desc[2]) << 16 | static_cast<uint32_t>(desc[3]) << 24;
            return true;
        }
        at = next;
    }
    return false;
}

int VisitObject(dl_phdr_info *info, size_t, void *data)
{
    auto *search = static_cast<Search *>(data);
    if (!ContainsAddress(info, search->address)) {
        return 0;
    }
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && !search->found; ++i) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_NOTE) {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the loader reports where segments lie as integers
            const auto *notes = reinterpret_cast<const unsigned char *>(info->dlpi_addr + ph.p_vaddr);
            search->found = BuildIdWord(notes, ph.p_memsz, search->id);
        }
    }
    return 1;
}

uint32_t ReadModuleId()
{
    Search search{reinterpret_cast<uintptr_t>(&ReadModuleId), 0, false};
    dl_iterate_phdr(VisitObject, &search);
    return search.found ? search.id : 0;
}

} // namespace

uint32_t ModuleId()
{
    static const uint32_t id = ReadModuleId();
    return id;
}

} // namespace AdmAudioDelayMeasurement::adm_log
