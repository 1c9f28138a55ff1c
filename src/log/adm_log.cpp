// The message catalogues, stored as the logging service's dictionary expects:
// each catalogue's formats NUL-terminated and back to back in a section of
// its own, each named by its byte offset there.
//
// The device's catalogue, and what its arguments print, is byte for byte
// what the device's own library logs: the service looks its formats up by
// offset in its dictionary, and existing readers of device logs (tools,
// dashboards, logs already collected) parse these lines and compare them
// across devices. So the texts, their order and levels, and how a detection
// line's numbers are made (the time of day at UTC+8, the offset computed in
// single precision, the report delay counted in whole kilohertz) stay as
// they are, even where another choice would read better.
#include "log/adm_log.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "report_conventions.h"

namespace AdmAudioDelayMeasurement::adm_log {
namespace {

constexpr int kLevelInfo = 4;
constexpr int kLevelError = 6;

template <typename Id>
struct CatalogueEntry {
    Id id;
    int level;
    std::string_view format;
};

// A catalogue's section bytes and offsets, both derived from its one list,
// whose entries follow their ids' order.
template <typename Id, size_t kCount>
constexpr bool InIdOrder(const CatalogueEntry<Id> (&catalogue)[kCount])
{
    for (size_t i = 0; i < kCount; ++i) {
        if (static_cast<size_t>(catalogue[i].id) != i) {
            return false;
        }
    }
    return true;
}

template <typename Id, size_t kCount>
constexpr size_t SectionSize(const CatalogueEntry<Id> (&catalogue)[kCount])
{
    size_t size = 0;
    for (const auto &entry : catalogue) {
        size += entry.format.size() + 1;
    }
    return size;
}

template <typename Id, size_t kCount>
constexpr std::array<uint32_t, kCount> Offsets(const CatalogueEntry<Id> (&catalogue)[kCount])
{
    std::array<uint32_t, kCount> offsets{};
    uint32_t at = 0;
    for (size_t i = 0; i < kCount; ++i) {
        offsets[i] = at;
        at += static_cast<uint32_t>(catalogue[i].format.size() + 1);
    }
    return offsets;
}

template <size_t kBytes, typename Id, size_t kCount>
constexpr std::array<char, kBytes> SectionBytes(const CatalogueEntry<Id> (&catalogue)[kCount])
{
    std::array<char, kBytes> bytes{};
    size_t at = 0;
    for (const auto &entry : catalogue) {
        for (char c : entry.format) {
            bytes[at++] = c;
        }
        bytes[at++] = '\0';
    }
    return bytes;
}

// The device's catalogue.
constexpr CatalogueEntry<AdmMessage> kCatalogue[] = {
    {AdmMessage::InvalidTimestamp, kLevelError, "%s:Invalid Timestamp"},
    {AdmMessage::Detection, kLevelInfo,
     VEMO_ADM_DETECTION_PREFIX VEMO_ADM_DETECTION_MARKER "%{public}s" VEMO_ADM_DETECTION_TIME "%{public}s"},
    {AdmMessage::InvalidParameters, kLevelError, "%s: invalid parameters, abort analyze"},
    {AdmMessage::SetAgentFail, kLevelError, "%s: SetAgent fail, abort analyze"},
    {AdmMessage::Enable, kLevelInfo, VEMO_ADM_ENABLE_MESSAGE},
    {AdmMessage::InvalidInput, kLevelError, "%s:invalid input param: stage or cfg or data"},
    {AdmMessage::Disable, kLevelInfo, "disable AudioDelayMeasurement"},
    {AdmMessage::DisableHandle, kLevelInfo, "disable AudioDelayMeasurement in io_handle=%d;count=%d"},
};
static_assert(InIdOrder(kCatalogue), "catalogue entries must follow AdmMessage order");
constexpr size_t kSectionSize = SectionSize(kCatalogue);
static_assert(kSectionSize == 330, "the dictionary section holds 330 bytes");
constexpr auto kOffsets = Offsets(kCatalogue);

// The messages this library adds. A failure that is counted rather than
// logged each time says which of the process's it is, and when it is logged.
#define VEMO_ADM_COUNTED_FAILURE "failure %u of the process (logged at 1, 2, 4, ...)"
constexpr CatalogueEntry<AdmDiagMessage> kDiagCatalogue[] = {
    {AdmDiagMessage::ReadersStayed, kLevelError,
     "%s: calls inside for more than %d ms; io_handle=%d;count=%d left unfreed"},
    {AdmDiagMessage::Contained, kLevelError,
     "%s: %{public}s contained, the call returned early; " VEMO_ADM_COUNTED_FAILURE},
    {AdmDiagMessage::ConversionFailed, kLevelError,
     "%s: sample conversion failed, abort analyze; " VEMO_ADM_COUNTED_FAILURE},
};
#undef VEMO_ADM_COUNTED_FAILURE
static_assert(InIdOrder(kDiagCatalogue), "catalogue entries must follow AdmDiagMessage order");
constexpr size_t kDiagSectionSize = SectionSize(kDiagCatalogue);
constexpr auto kDiagOffsets = Offsets(kDiagCatalogue);

// The service looks formats up by offset in these sections, so each must
// hold its catalogue's bytes and nothing else.
[[gnu::section("_hilog_"), gnu::used]] constexpr std::array<char, kSectionSize> kHilogSection =
    SectionBytes<kSectionSize>(kCatalogue);
[[gnu::section("_hilog_diag"), gnu::used]] constexpr std::array<char, kDiagSectionSize> kDiagSection =
    SectionBytes<kDiagSectionSize>(kDiagCatalogue);

} // namespace

int Level(AdmMessage id) { return kCatalogue[static_cast<size_t>(id)].level; }
uint32_t Offset(AdmMessage id) { return kOffsets[static_cast<size_t>(id)]; }
const char *Format(AdmMessage id) { return kHilogSection.data() + Offset(id); }

int Level(AdmDiagMessage id) { return kDiagCatalogue[static_cast<size_t>(id)].level; }
uint32_t Offset(AdmDiagMessage id) { return kDiagOffsets[static_cast<size_t>(id)]; }
const char *Format(AdmDiagMessage id) { return kDiagSection.data() + Offset(id); }

} // namespace AdmAudioDelayMeasurement::adm_log
