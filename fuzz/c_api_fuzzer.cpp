// The host's C interface driven by a call sequence decoded from the input.
//
// Each call starts with an opcode byte (taken modulo 5):
//   0  set the debug parameter      text
//   1  set the threshold parameter  text
//   2  EnableADM
//   3  ADMDetect                    handle, nulls, stage, channels, rate,
//                                   format, size, misalignment, fill, repeats
//   4  DisableADMByHandle           handle
// text: a length byte (255 unsets the parameter) and that many bytes.
// handle: a byte; below 0x80 one of handles 0..3, else a raw 32-bit value.
// The data handed over is a heap block of exactly `size` bytes (0 up to
// 1 KiB past the largest buffer accepted), so any read past it is caught.
//
// Beyond the sanitizers it checks every statement logged: a catalogue
// message at its level, the function-name texts exactly, the detector's tag
// as plain text in the detection line, and which calls log how much.
// Each input ends by removing every detector it opened.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "pool/adm_pool.h"
#include "byte_reader.h"
#include "detector/accepted_formats.h"
#include "exact_block.h"
#include "report_conventions.h"
#include "fuzz_check.h"
#include "hilog.h"
#include "property.h"
#include "vemoadm/vemo_adm.h"

namespace {

using AdmAudioDelayMeasurement::kFormatCodes;
using vemo_fuzz::ByteReader;

constexpr const char *kDebugKey = "audio.latencymeas.debug";
constexpr const char *kThresholdKey = "audio.latencymeas.zerothreshold";
// Past the largest buffer the library accepts, so the refusal is reached too.
constexpr auto kMaxSizeBytes = static_cast<uint32_t>(AdmAudioDelayMeasurement::kMaxBufferBytes + 1024);
constexpr size_t kLongStageBytes = 64 * 1024;

constexpr uint64_t kRates[] = {0, 1, 999, 1000, 8000, 44100, 48000};
const char *const kStages[] = {"render", "capture", "", "%n%s%s%n"};

struct Record {
    int type;
    int level;
    unsigned int domain;
    std::string tag;
    unsigned int offset;
    std::string message;
};

std::vector<Record> g_records;

void Capture(const HiLogRecord *r, void *)
{
    g_records.push_back(Record{r->type, r->level, r->domain, r->tag, r->fmtOffset, r->message});
}

constexpr int kInfo = 4;
constexpr int kError = 6;
constexpr size_t kMessageLimit = 4095;

struct CatalogueEntry {
    unsigned int offset;
    int level;
    const char *text;  // null: the text depends on the call, checked there
};

constexpr CatalogueEntry kCatalogue[] = {
    {0, kError, "OutputDetectResult:Invalid Timestamp"},
    {21, kInfo, nullptr},
    {100, kError, "CheckMockedPcmData: invalid parameters, abort analyze"},
    {138, kError, "CheckMockedPcmData: SetAgent fail, abort analyze"},
    {171, kInfo, "enable AudioDelayMeasurement"},
    {200, kError, "ADMDetect:invalid input param: stage or cfg or data"},
    {245, kInfo, "disable AudioDelayMeasurement"},
    {275, kInfo, nullptr},
};

void CheckCatalogueRecord(const Record &r)
{
    VEMO_FUZZ_CHECK(r.type == 3 && r.domain == 0xD002562 && r.tag == "VemoADM");
    VEMO_FUZZ_CHECK(r.message.size() <= kMessageLimit);
    for (const CatalogueEntry &entry : kCatalogue) {
        if (entry.offset == r.offset) {
            VEMO_FUZZ_CHECK(r.level == entry.level);
            VEMO_FUZZ_CHECK(entry.text == nullptr || r.message == entry.text);
            return;
        }
    }
    VEMO_FUZZ_FAIL("a statement outside the catalogue");
}

// The records one call produced.
std::vector<Record> TakeRecords()
{
    std::vector<Record> taken;
    taken.swap(g_records);
    for (const auto &r : taken) {
        CheckCatalogueRecord(r);
    }
    return taken;
}

// The line starts with the tag exactly as built, whatever the stage holds.
bool StartsWithTag(const std::string &message, const std::string &tag)
{
    const std::string expected = AdmAudioDelayMeasurement::DetectionLineHead(tag);
    const size_t compared = expected.size() < kMessageLimit ? expected.size() : kMessageLimit;
    return message.size() >= compared && message.compare(0, compared, expected, 0, compared) == 0;
}

class Session {
public:
    explicit Session(ByteReader &in) : in_(in) {}

    void Run()
    {
        while (!in_.Empty()) {
            switch (in_.U8() % 5) {
            case 0: SetParameter(kDebugKey); break;
            case 1: SetParameter(kThresholdKey); break;
            case 2: Enable(); break;
            case 3: Detect(); break;
            default: Disable(); break;
            }
        }
        RemoveEverything();
    }

private:
    void SetParameter(const char *key)
    {
        const uint8_t length = in_.U8();
        if (length == 255) {
            property_set(key, nullptr);
            return;
        }
        // Cut at the first NUL, as a C string.
        property_set(key, in_.Bytes(length).c_str());
    }

    void Enable()
    {
        char value[PROPERTY_VALUE_MAX] = {};
        property_get(kDebugKey, value, "0");
        const bool switchesOn = std::strcmp(value, "1") == 0;
        EnableADM();
        const auto records = TakeRecords();
        VEMO_FUZZ_CHECK(records.size() == (switchesOn ? 1u : 0u));
        if (switchesOn) {
            VEMO_FUZZ_CHECK(records[0].offset == 171);
            enabled_ = true;
        }
    }

    int32_t Handle()
    {
        const uint8_t choice = in_.U8();
        const int32_t handle = choice < 0x80 ? choice % 4 : static_cast<int32_t>(in_.U32());
        used_.insert(handle);
        return handle;
    }

    std::string Stage()
    {
        const uint8_t choice = in_.U8() % 6;
        if (choice < 4) {
            return kStages[choice];
        }
        if (choice == 4) {
            return in_.Bytes(in_.U8()).c_str();
        }
        const uint8_t fill = in_.U8();
        return std::string(kLongStageBytes, fill == 0 ? 'a' : static_cast<char>(fill));
    }

    ADMAudioConfig Config()
    {
        ADMAudioConfig cfg{};
        const uint8_t channels = in_.U8();
        cfg.channels = channels < 0xF0 ? channels % 9 : in_.U64();
        const uint8_t rate = in_.U8() % 8;
        cfg.sampleRate = rate < 7 ? kRates[rate] : in_.U64();
        const uint8_t format = in_.U8();
        cfg.format = format < 0xF0 ? kFormatCodes[format % std::size(kFormatCodes)] : static_cast<int32_t>(in_.U32());
        return cfg;
    }

    void Detect()
    {
        const int32_t handle = Handle();
        const uint8_t nullsChoice = in_.U8();
        const uint8_t nulls = nullsChoice >= 0xF8 ? nullsChoice & 7 : 0;
        const std::string stage = Stage();
        const ADMAudioConfig cfg = Config();
        const uint32_t size = in_.U16() % (kMaxSizeBytes + 1);
        const uint32_t misalignment = in_.U8() % 8;

        vemo_fuzz::ExactBlock block(size, misalignment);
        uint8_t *data = block.data();
        std::memset(data, in_.U8(), size);
        const uint8_t pokes = in_.U8() % 8;
        for (uint8_t i = 0; i < pokes; ++i) {
            const uint16_t at = in_.U16();
            const uint8_t value = in_.U8();
            if (size != 0) {
                data[at % size] = value;
            }
        }
        const int repeats = in_.U8() % 16 + 1;

        const char *stagePointer = (nulls & 1) != 0 ? nullptr : stage.c_str();
        const ADMAudioConfig *cfgPointer = (nulls & 2) != 0 ? nullptr : &cfg;
        const void *dataPointer = (nulls & 4) != 0 ? nullptr : data;
        const std::string tag = AdmAudioDelayMeasurement::TagText(handle, stage);
        for (int i = 0; i < repeats; ++i) {
            ADMDetect(handle, stagePointer, cfgPointer, dataPointer, size);
            const auto records = TakeRecords();
            if (nulls != 0) {
                VEMO_FUZZ_CHECK(records.size() == 1 && records[0].offset == 200);
                continue;
            }
            if (!enabled_) {
                VEMO_FUZZ_CHECK(records.empty());
                continue;
            }
            // At most one statement per buffer: a rejection or a report.
            VEMO_FUZZ_CHECK(records.size() <= 1);
            if (!records.empty()) {
                const Record &r = records[0];
                VEMO_FUZZ_CHECK(r.offset == 0 || r.offset == 21 || r.offset == 100 || r.offset == 138);
                VEMO_FUZZ_CHECK(r.offset != 21 || StartsWithTag(r.message, tag));
            }
        }
    }

    void Disable()
    {
        const int32_t handle = Handle();
        DisableADMByHandle(handle);
        const auto records = TakeRecords();
        if (!enabled_) {
            VEMO_FUZZ_CHECK(records.empty());
            return;
        }
        VEMO_FUZZ_CHECK(records.size() == 1);
        const Record &r = records[0];
        VEMO_FUZZ_CHECK(r.offset == 245 || r.offset == 275);
        const std::string handleText = "disable AudioDelayMeasurement in io_handle=" + std::to_string(handle) + ";count=";
        VEMO_FUZZ_CHECK(r.offset != 275 || r.message.rfind(handleText, 0) == 0);
        enabled_ = r.offset == 275;
    }

    // Leaves the process as the input found it: no detectors, switch off,
    // parameters unset.
    void RemoveEverything()
    {
        property_set(kDebugKey, "1");
        EnableADM();
        for (const int32_t handle : used_) {
            DisableADMByHandle(handle);
        }
        const auto pool = AdmAudioDelayMeasurement::GetADMPoolInstance();
        VEMO_FUZZ_CHECK(pool != nullptr && pool->Count() == 0);
        DisableADMByHandle(0);  // switches off, if the last removal did not
        property_set(kDebugKey, nullptr);
        property_set(kThresholdKey, nullptr);
        TakeRecords();
    }

    ByteReader &in_;
    bool enabled_ = false;
    std::set<int32_t> used_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool captured = (HiLogSetCapture(Capture, nullptr, 0), true);
    (void)captured;
    ByteReader in(data, size);
    Session(in).Run();
    return 0;
}
