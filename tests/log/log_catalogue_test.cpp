// The message catalogue as the logging service sees it: the dictionary
// section in the built library, and the offset and module id each statement
// passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vemoadm/audio_delay_measurement.h"
#include "elf_file.h"
#include "log_capture.h"

namespace {

struct CatalogueEntry {
    uint32_t offset;
    const char *format;
};

// The device's catalogue, exactly as its service knows it.
const std::vector<CatalogueEntry> kExpected = {
    {0, "%s:Invalid Timestamp"},
    {21, "CheckAudioData: find latency measurement signal in %{public}s, Time=%{public}s"},
    {100, "%s: invalid parameters, abort analyze"},
    {138, "%s: SetAgent fail, abort analyze"},
    {171, "enable AudioDelayMeasurement"},
    {200, "%s:invalid input param: stage or cfg or data"},
    {245, "disable AudioDelayMeasurement"},
    {275, "disable AudioDelayMeasurement in io_handle=%d;count=%d"},
};

// The messages the library adds, in a section of their own.
const std::vector<CatalogueEntry> kExpectedDiag = {
    {0, "%s: calls inside for more than %d ms; io_handle=%d;count=%d left unfreed"},
    {73, "%s: %{public}s contained, the call returned early; failure %u of the process (logged at 1, 2, 4, ...)"},
    {175, "%s: sample conversion failed, abort analyze; failure %u of the process (logged at 1, 2, 4, ...)"},
};

// Without a library there is no object to return, so the process is aborted. The failure is
// recorded first so that the path is reported.
vemo_test::ElfFile Library()
{
    auto elf = vemo_test::ElfFile::Open(VEMO_ADM_LIBRARY_PATH);
    if (!elf) {
        ADD_FAILURE() << "cannot read " << VEMO_ADM_LIBRARY_PATH;
        std::abort();
    }
    return *elf;
}

// The entries are held by reference, so they must outlive the case; the catalogues at namespace
// scope do.
struct SectionCase {
    const char *section;
    const std::vector<CatalogueEntry> &entries;
    size_t bytes;
};

TEST(LogCatalogue, EachSectionHoldsExactlyItsFormatsAtTheirOffsets)
{
    const SectionCase cases[] = {
        {"_hilog_", kExpected, 330},
        {"_hilog_diag", kExpectedDiag, 271},
    };
    const vemo_test::ElfFile library = Library();
    for (const SectionCase &c : cases) {
        SCOPED_TRACE(c.section);
        const auto section = library.Section(c.section);
        ASSERT_TRUE(section.has_value());
        // The expected bytes are the formats laid end to end, each with its terminating NUL. The
        // size before each insertion must equal that entry's offset: "%s:Invalid Timestamp" has 20
        // characters plus the NUL, so the next format starts at 21. The last one starts at 275 and
        // takes 55 bytes, which gives the total of 330.
        std::vector<uint8_t> expected;
        for (const auto &entry : c.entries) {
            EXPECT_EQ(expected.size(), entry.offset) << entry.format;
            expected.insert(expected.end(), entry.format,
                            entry.format + std::char_traits<char>::length(entry.format) + 1);
        }
        EXPECT_EQ(expected.size(), c.bytes);
        // Comparing the whole section also catches padding, a changed order or a format missing
        // from the table.
        EXPECT_EQ(*section, expected);
    }
}

// Reads the first four bytes of the build ID as a little-endian number: 01 02 03 04 gives
// 0x04030201. Each byte is widened to 32 unsigned bits before its shift, since a byte of 0x80 or
// more shifted by 24 would not fit a signed int. Zero is returned after a recorded failure.
uint32_t BuildIdWord()
{
    const auto id = Library().BuildId();
    if (!id || id->size() < 4) {
        ADD_FAILURE() << "no build ID in " << VEMO_ADM_LIBRARY_PATH;
        return 0;
    }
    return static_cast<uint32_t>((*id)[0]) | static_cast<uint32_t>((*id)[1]) << 8 |
           static_cast<uint32_t>((*id)[2]) << 16 | static_cast<uint32_t>((*id)[3]) << 24;
}

// Each of the four logging calls must leave one record, in call order: format -1 gives the invalid
// parameters message, format 7 the SetAgent failure, the 12-character time a detection line, and
// the 40-character time the timestamp error. The SetAgent call between them succeeds and must log
// nothing.
TEST(LogCatalogue, StatementsNameTheirFormatAndThisBuild)
{
    virtual_host::LogCapture log;
    AdmAudioDelayMeasurement::AudioDelayMeasurement adm("handle=9:log");
    const int16_t samples[4] = {};
    adm.CheckMockedPcmData(ADMAudioConfig{1, 48000, -1}, samples, sizeof(samples));
    adm.CheckMockedPcmData(ADMAudioConfig{1, 48000, 7}, samples, sizeof(samples));
    ASSERT_EQ(adm.SetAgent(ADMAudioConfig{1, 48000, 1}, sizeof(samples)), 0);
    AdmAudioDelayMeasurement::DetectPeakInfo info;
    info.time = "12:00:00.000";
    adm.OutputDetectResult(info);
    info.time = std::string(40, 'x');
    adm.OutputDetectResult(info);

    const uint32_t moduleId = BuildIdWord();
    EXPECT_NE(moduleId, 0u);
    const std::vector<virtual_host::LogRecord> records = log.Records();
    // Offsets into the first catalogue, in the order of the calls above. The detection line at 21
    // is the only one expected at level 4.
    const uint32_t offsets[] = {100, 138, 21, 0};
    const int levels[] = {6, 6, 4, 6};
    // This must stop the test on a mismatch, because the loop runs over the records and more than
    // four would index past the ends of offsets and levels.
    ASSERT_EQ(records.size(), 4u);
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(records[i].message);
        EXPECT_EQ(records[i].type, 3);
        EXPECT_EQ(records[i].level, levels[i]);
        EXPECT_EQ(records[i].domain, 0xD002562u);
        EXPECT_EQ(records[i].tag, "VemoADM");
        EXPECT_EQ(records[i].moduleId, moduleId);
        EXPECT_EQ(records[i].fmtOffset, offsets[i]);
    }
}

} // namespace
