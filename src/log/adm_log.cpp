// The message catalogue, stored as the logging service's dictionary expects:
// the formats NUL-terminated and back to back in a section of their own, each
// named by its byte offset there.
#include "log/adm_log.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace AdmAudioDelayMeasurement::adm_log {
namespace {

constexpr int kLevelInfo = 4;
constexpr int kLevelError = 6;

struct CatalogueEntry {
    AdmMessage id;
    int level;
    std::string_view format;
};

// The one list: section bytes and offsets are both derived from it.
constexpr CatalogueEntry kCatalogue[] = {
    {AdmMessage::InvalidTimestamp, kLevelError, "%s:Invalid Timestamp"},
    {AdmMessage::Detection, kLevelInfo,
     "CheckAudioData: find latency measurement signal in %{public}s, Time=%{public}s"},
    {AdmMessage::InvalidParameters, kLevelError, "%s: invalid parameters, abort analyze"},
    {AdmMessage::SetAgentFail, kLevelError, "%s: SetAgent fail, abort analyze"},
    {AdmMessage::Enable, kLevelInfo, "enable AudioDelayMeasurement"},
    {AdmMessage::InvalidInput, kLevelError, "%s:invalid input param: stage or cfg or data"},
    {AdmMessage::Disable, kLevelInfo, "disable AudioDelayMeasurement"},
    {AdmMessage::DisableHandle, kLevelInfo, "disable AudioDelayMeasurement in io_handle=%d;count=%d"},
};
constexpr size_t kMessageCount = std::size(kCatalogue);

constexpr bool CatalogueInEnumOrder()
{
    for (size_t i = 0; i < kMessageCount; ++i) {
        if (static_cast<size_t>(kCatalogue[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(CatalogueInEnumOrder(), "catalogue entries must follow AdmMessage order");

constexpr size_t SectionSize()
{
    size_t size = 0;
    for (const auto &entry : kCatalogue) {
        size += entry.format.size() + 1;
    }
    return size;
}
constexpr size_t kSectionSize = SectionSize();
static_assert(kSectionSize == 330, "the dictionary section is 330 bytes on the device");

constexpr std::array<uint32_t, kMessageCount> Offsets()
{
    std::array<uint32_t, kMessageCount> offsets{};
    uint32_t at = 0;
    for (size_t i = 0; i < kMessageCount; ++i) {
        offsets[i] = at;
        at += static_cast<uint32_t>(kCatalogue[i].format.size() + 1);
    }
    return offsets;
}
constexpr std::array<uint32_t, kMessageCount> kOffsets = Offsets();

constexpr std::array<char, kSectionSize> SectionBytes()
{
    std::array<char, kSectionSize> bytes{};
    size_t at = 0;
    for (const auto &entry : kCatalogue) {
        for (char c : entry.format) {
            bytes[at++] = c;
        }
        bytes[at++] = '\0';
    }
    return bytes;
}

// The service looks formats up by offset in this section, so it must hold
// these bytes and nothing else.
[[gnu::section("_hilog_"), gnu::used]] constexpr std::array<char, kSectionSize> kHilogSection = SectionBytes();

} // namespace

int Level(AdmMessage id) { return kCatalogue[static_cast<size_t>(id)].level; }

uint32_t Offset(AdmMessage id) { return kOffsets[static_cast<size_t>(id)]; }

const char *Format(AdmMessage id) { return kHilogSection.data() + Offset(id); }

} // namespace AdmAudioDelayMeasurement::adm_log
