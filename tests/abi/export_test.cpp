// What the built library shows the dynamic linker: only the host interface
// and the detector class leave it, and the platform pieces stay imports.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "elf_file.h"

namespace {

// Yields an empty list when the library cannot be read. ASSERT macros need a void function, so the
// failure is recorded with ADD_FAILURE and the tests run on: with no symbols, the required exports
// and the expected imports are then reported missing as well.
std::vector<vemo_test::DynamicSymbol> Symbols()
{
    auto elf = vemo_test::ElfFile::Open(VEMO_ADM_LIBRARY_PATH);
    if (!elf) {
        ADD_FAILURE() << "cannot read " << VEMO_ADM_LIBRARY_PATH;
        return {};
    }
    return elf->DynamicSymbols();
}

bool IsInterface(const std::string &demangled)
{
    // Names in their demangled form: the C functions appear bare, while the C++ one carries its
    // namespace and parameter list.
    static const std::set<std::string> kFunctions = {
        "EnableADM",     "ADMDetect",        "ADMDetectAnyLength", "ADMIsEnabled", "ADMHoldHandle",
        "ADMReleaseHandle", "DisableADMByHandle", "AdmAudioDelayMeasurement::GetADMPoolInstance()"};
    // The closing "::" confines the match to members of this class; another class whose name
    // merely begins the same way fails it. Text such as "vtable for ..." fails too, because the
    // comparison starts at the first character.
    static const std::string kClass = "AdmAudioDelayMeasurement::AudioDelayMeasurement::";
    return kFunctions.count(demangled) != 0 || demangled.compare(0, kClass.size(), kClass) == 0;
}

// Sanitizer builds add their own runtime hooks to every object.
bool IsSanitizerHook(const std::string &name)
{
    // rfind with position 0 can match at the very start alone, so this is a prefix test that does
    // not search the rest of the name.
    return name.rfind("__asan", 0) == 0 || name.rfind("__ubsan", 0) == 0 || name.rfind("__tsan", 0) == 0 ||
           name.rfind("__odr_asan", 0) == 0 || name.rfind("__sanitizer", 0) == 0;
}

// Checks both directions: each defined symbol must belong to the interface, and each listed name
// must be among them. The second half is needed because IsInterface accepts whatever member the
// class has, so a lost one would go unnoticed.
TEST(Exports, OnlyTheInterfaceIsDefined)
{
    // A set, because one source-level constructor can give several symbols (complete and base
    // object) that demangle to the same text; they count once below.
    std::set<std::string> exported;
    for (const auto &symbol : Symbols()) {
        if (symbol.defined && !IsSanitizerHook(symbol.name)) {
            const std::string demangled = vemo_test::Demangle(symbol.name);
            EXPECT_TRUE(IsInterface(demangled)) << "unexpected export " << demangled;
            exported.insert(demangled);
        }
    }
    // These texts must match the demangler's output to the letter, so they hold for one ABI:
    // libstdc++'s __cxx11 strings and a size_t that is unsigned long. A changed signature has to
    // be changed here as well.
    const char *kRequired[] = {
        "EnableADM",
        "ADMDetect",
        "ADMDetectAnyLength",
        "ADMIsEnabled",
        "ADMHoldHandle",
        "ADMReleaseHandle",
        "DisableADMByHandle",
        "AdmAudioDelayMeasurement::GetADMPoolInstance()",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::AudioDelayMeasurement(std::__cxx11::basic_string<char, "
        "std::char_traits<char>, std::allocator<char> > const&)",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::GetTag[abi:cxx11]() const",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::SetAgentAudioConfig(ADMAudioConfig const&)",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::SetAgentBufferInfo(unsigned long, unsigned long)",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::SetAgentCache()",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::SetAgentDetector()",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::SetAgent(ADMAudioConfig const&, unsigned long)",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::NearZero(short) const",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::DetectPeakSignal(AdmAudioDelayMeasurement::Detector&, "
        "short const*, unsigned int)",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::GetCurrentTimeStamp[abi:cxx11](AdmAudioDelayMeasurement::"
        "log_time const&) const",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::OutputDetectResult(AdmAudioDelayMeasurement::"
        "DetectPeakInfo&)",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::CheckMockedPcmData(ADMAudioConfig const&, void const*, "
        "unsigned long)",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::AnalyseAnyLength(ADMAudioConfig const&, void const*, "
        "unsigned long)",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::StoreConfig(ADMAudioConfig const&)",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::StoreBufferSize(unsigned long, unsigned long)",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::SizeWorkingBuffer()",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::SetUpDetection()",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::Configure(ADMAudioConfig const&, unsigned long)",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::TimeOfDayText[abi:cxx11](AdmAudioDelayMeasurement::"
        "log_time const&)",
        "AdmAudioDelayMeasurement::AudioDelayMeasurement::AnalyseBuffer(ADMAudioConfig const&, void const*, "
        "unsigned long)",
    };
    for (const char *name : kRequired) {
        EXPECT_EQ(exported.count(name), 1u) << "missing export " << name;
    }
}

TEST(Exports, PlatformPiecesStayImports)
{
    // Raw symbol names serve here without demangling, since the names looked up below are plain C
    // ones.
    std::set<std::string> imported;
    std::set<std::string> defined;
    for (const auto &symbol : Symbols()) {
        (symbol.defined ? defined : imported).insert(symbol.name);
    }
    for (const char *name : {"HiLogPrintDictNew", "property_get", "memcpy_by_audio_format", "snprintf_s",
                             "clock_gettime"}) {
        // Both checks are needed: the first fails when the library stops using the function or
        // carries its own copy, the second tells that copy apart.
        EXPECT_EQ(imported.count(name), 1u) << name << " should be imported";
        EXPECT_EQ(defined.count(name), 0u) << name << " must not be defined here";
    }
}

} // namespace
