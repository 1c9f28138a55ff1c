// The stand-ins loaded, used and unloaded again and again, as a host that
// loads the library on demand does: nothing may stay behind, neither memory
// (LeakSanitizer in the address-sanitizer build) nor a descriptor. This
// executable links none of them, so each dlclose really unmaps them.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_format_convert.h"
#include "bounded_print.h"
#include "child_process.h"
#include "hilog.h"
#include "property.h"
#include "sanitizer_build.h"

#if defined(VEMO_TEST_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using vemo_test::ChildResult;
using vemo_test::Occurrences;
using vemo_test::RunInChild;

constexpr int kCycles = 200;

int OpenDescriptors()
{
    // The count includes ".", ".." and the descriptor opendir itself uses. They are the same in
    // each call, so only the difference between two counts means something.
    int count = 0;
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    while (readdir(dir) != nullptr) {
        ++count;
    }
    closedir(dir);
    return count;
}

// Fills the FIFO, so that every line offered to it is dropped.
void FillPipe(const std::string &fifo)
{
    // Opening a FIFO for writing without blocking fails when nobody has it open for reading, so
    // the caller must open the read end first.
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    const std::string block(4096, 'x');
    // Ends with the first write that would block. The data stays in the FIFO after the close
    // because the caller still holds the read end.
    while (writer >= 0 && write(writer, block.data(), block.size()) > 0) {
    }
    close(writer);
}

// One load of the four stand-ins.
class StandIns {
public:
    StandIns()
    {
        // RTLD_NOW resolves the symbols at load, so an unresolved one fails here and not in the
        // middle of Use. A failed load keeps its null entry, so the positions still match the
        // enum.
        for (const char *path : kPaths) {
            handles_.push_back(dlopen(path, RTLD_NOW | RTLD_LOCAL));
        }
    }
    ~StandIns()
    {
        for (void *handle : handles_) {
            if (handle != nullptr) {
                dlclose(handle);
            }
        }
    }
    // A copy would close the same handles a second time.
    StandIns(const StandIns &) = delete;
    StandIns &operator=(const StandIns &) = delete;

    bool Loaded() const
    {
        for (void *handle : handles_) {
            if (handle == nullptr) {
                return false;
            }
        }
        return true;
    }
    static bool AnyMapped()
    {
        for (const char *path : kPaths) {
            // RTLD_NOLOAD gives a handle only for a library that is already mapped. That handle
            // counts as a reference, which has to be given back or the probe itself would keep the
            // library loaded.
            if (void *handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD)) {
                dlclose(handle);
                return true;
            }
        }
        return false;
    }

    // Every function once, the property file seeded and lines written.
    void Use() const
    {
        // decltype takes the type from the header without referring to the function, so the
        // executable needs no link to the library.
        auto propertyGet = Symbol<decltype(&property_get)>(kProperty, "property_get");
        auto propertySet = Symbol<decltype(&property_set)>(kProperty, "property_set");
        auto log = Symbol<decltype(&HiLogPrintDictNew)>(kHiLog, "HiLogPrintDictNew");
        auto setCapture = Symbol<decltype(&HiLogSetCapture)>(kHiLog, "HiLogSetCapture");
        auto print = Symbol<decltype(&snprintf_s)>(kBoundedPrint, "snprintf_s");
        auto convert = Symbol<decltype(&memcpy_by_audio_format)>(kAudioUtils, "memcpy_by_audio_format");

        char value[PROPERTY_VALUE_MAX];
        // The first read in a fresh load is what makes the store read its seed file.
        propertyGet("audio.latencymeas.debug", value, "0");
        propertySet("audio.latencymeas.zerothreshold", "12");
        // Keeping the sink lets the captured statement write a line too, so each load accounts for
        // two lines.
        setCapture([](const HiLogRecord *, void *) {}, nullptr, 1);
        log(3, 4, 0xD002562, "VemoADM", 0, 0, "captured and written, debug=%{public}s", value);
        // Taken out again before the second statement, which therefore goes to the sink alone.
        setCapture(nullptr, nullptr, 0);
        log(3, 4, 0xD002562, "VemoADM", 0, 0, "written");
        char text[16];
        print(text, sizeof text, sizeof text - 1, "%d", 42);
        const int16_t samples[4] = {1, 2, 3, 4};
        int16_t converted[4];
        convert(converted, sizeof converted, 1, samples, 1, 4);
    }

private:
    // The values index both kPaths and handles_, so a change of order here has to be made in
    // kPaths as well.
    enum Library { kHiLog, kProperty, kBoundedPrint, kAudioUtils };
    static constexpr const char *kPaths[] = {VEMO_HILOG_PATH, VEMO_PROPERTY_PATH, VEMO_BOUNDED_PRINT_PATH,
                                             VEMO_AUDIO_UTILS_PATH};

    template <typename F> F Symbol(Library library, const char *name) const
    {
        // The result is not checked for null here. Callers reach this through Use, which the test
        // calls only after Loaded() returned true.
        return reinterpret_cast<F>(dlsym(handles_[library], name));
    }

    std::vector<void *> handles_;
};

// What the child saw over its cycles, passed back as text.
struct CycleResult {
    // Both flags start as true because each cycle is and-ed into them: one bad cycle makes them
    // false for good.
    bool allLoaded = true;
    bool allUnmapped = true;
    int descriptorsBefore = -1;
    int descriptorsAfter = -1;
    int leaks = 0;           // LeakSanitizer's verdict, in the address-sanitizer build
    std::string stderrText;  // what the stand-ins wrote to stderr

    std::string Serialise() const
    {
        // The first line holds five numbers, such as "1 1 9 9 0". The free text comes after it, as
        // it may itself contain spaces and newlines.
        return std::to_string(allLoaded) + " " + std::to_string(allUnmapped) + " " + std::to_string(descriptorsBefore) +
               " " + std::to_string(descriptorsAfter) + " " + std::to_string(leaks) + "\n" + stderrText;
    }
    bool Parse(const std::string &text)
    {
        std::istringstream in(text);
        // Fails on empty text, which is what a child that gave up early sends back.
        if (!(in >> allLoaded >> allUnmapped >> descriptorsBefore >> descriptorsAfter >> leaks)) {
            return false;
        }
        // The header has no newline of its own, so the first one found ends it.
        const size_t body = text.find('\n');
        stderrText = body == std::string::npos ? std::string() : text.substr(body + 1);
        return true;
    }
};

// Where the lines of each load go; stderr is a pipe the test drains, so
// the notes of a target that fails are taken too.
enum class LineTarget { kFile, kStderr, kFifoNobodyReads };

struct UnloadCase {
    const char *name;
    LineTarget target;
};

void PrintTo(const UnloadCase &c, std::ostream *os) { *os << c.name; }

class StandInUnload : public ::testing::TestWithParam<UnloadCase> {};

TEST_P(StandInUnload, CyclesLeaveNoMemoryAndNoDescriptorBehind)
{
    const UnloadCase &c = GetParam();
    // A mapping in this process would be inherited by the forked child, and its dlclose calls
    // would then never unmap the library.
    ASSERT_FALSE(StandIns::AnyMapped());
    const std::string seed = vemo_test::TempPath("seed.properties");
    vemo_test::WriteFile(seed, "audio.latencymeas.debug=1\n");
    const std::string log = vemo_test::TempPath("adm.log");
    const std::string fifo = vemo_test::TempFifo("adm.fifo");
    ASSERT_FALSE(fifo.empty());
    // Non-blocking, as there is no writer yet to wait for. It stays open until the child is done,
    // so that the FIFO has a reader in name while nobody empties it.
    const int fifoReader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifoReader, 0);
    FillPipe(fifo);
    vemo_test::EnvironmentList environment{{"ADM_PROPERTY_FILE", seed}};
    if (c.target != LineTarget::kStderr) {
        environment.emplace_back("ADM_LOG_FILE", c.target == LineTarget::kFile ? log : fifo);
    }

    // In a child, so that a stand-in that waits on its target (the filled
    // FIFO) fails the test instead of hanging it.
    CycleResult cycles;
    const ChildResult r = RunInChild(environment, [&c](std::string &out) {
        // Leaving the variable out of the list does not remove one inherited from the test's own
        // environment.
        if (c.target == LineTarget::kStderr) {
            unsetenv("ADM_LOG_FILE");
        }
        int stderrPipe[2];
        // A non-blocking read end lets each drain stop once the pipe is empty. On failure the
        // output stays empty, and Parse reports that in the parent.
        if (pipe(stderrPipe) != 0 || fcntl(stderrPipe[0], F_SETFL, O_NONBLOCK) != 0) {
            return;
        }
        const int savedStderr = dup(STDERR_FILENO);
        dup2(stderrPipe[1], STDERR_FILENO);
        CycleResult result;
        // Counted after the pipe and the saved stderr exist and, at the end, before they are
        // closed, so they appear in both counts and cancel out.
        result.descriptorsBefore = OpenDescriptors();
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            {
                // The inner block unloads the libraries before the check for leftover mappings
                // below.
                const StandIns standIns;
                result.allLoaded = result.allLoaded && standIns.Loaded();
                if (standIns.Loaded()) {
                    standIns.Use();
                }
            }
            result.allUnmapped = result.allUnmapped && !StandIns::AnyMapped();
            // Drained after each unload, which takes in what is written while unloading and keeps
            // the pipe from filling up over 200 cycles.
            result.stderrText += vemo_test::ReadAvailable(stderrPipe[0]);
        }
        result.descriptorsAfter = OpenDescriptors();
        // The real stderr is back before the leak check runs, so its report reaches the parent in
        // `errors` and not in the pipe.
        dup2(savedStderr, STDERR_FILENO);
        for (const int fd : {savedStderr, stderrPipe[0], stderrPipe[1]}) {
            close(fd);
        }
#if defined(VEMO_TEST_ADDRESS_SANITIZER)
        result.leaks = __lsan_do_recoverable_leak_check();  // its report goes to the child's stderr
#endif
        out = result.Serialise();
    });
    // Closing, reading and removing come before the assertions, since a failing ASSERT leaves the
    // function at once.
    close(fifoReader);
    const std::string lines = vemo_test::ReadFile(log);
    unlink(seed.c_str());
    unlink(log.c_str());
    unlink(fifo.c_str());

    ASSERT_EQ(r.exitCode, 0) << (r.hung ? "hung" : "failed") << "\n" << r.errors.substr(0, 2000);
    ASSERT_TRUE(cycles.Parse(r.output)) << "no result from the child\n" << r.errors.substr(0, 2000);
    ASSERT_TRUE(cycles.allLoaded) << r.errors.substr(0, 2000);
    // Fatal, because equal descriptor counts say nothing about unloading if the library never
    // left.
    ASSERT_TRUE(cycles.allUnmapped) << "a stand-in stayed mapped, so the cycles prove nothing";
    EXPECT_EQ(cycles.descriptorsAfter, cycles.descriptorsBefore);
    EXPECT_EQ(cycles.leaks, 0) << "LeakSanitizer found leaks:\n" << r.errors.substr(0, 4000);
    // Each load wrote its two lines where it should, or counted them dropped.
    if (c.target == LineTarget::kFifoNobodyReads) {
        // Both lines of a load find the FIFO full, so each load leaves one note that counts two,
        // 200 notes in all.
        EXPECT_EQ(Occurrences(cycles.stderrText, "hilog: 2 lines dropped"), size_t{kCycles})
            << cycles.stderrText.substr(0, 500);
    } else {
        const std::string &written = c.target == LineTarget::kFile ? lines : cycles.stderrText;
        // 200 loads with two lines each give 400 newlines, and an additional note would break the
        // count.
        EXPECT_EQ(Occurrences(written, "\n"), size_t{2 * kCycles}) << written.substr(0, 500);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, StandInUnload,
                         ::testing::Values(UnloadCase{"LinesToFile", LineTarget::kFile},
                                           UnloadCase{"LinesToStderrPipe", LineTarget::kStderr},
                                           UnloadCase{"LinesToStalledFifo", LineTarget::kFifoNobodyReads}),
                         [](const auto &caseInfo) { return std::string(caseInfo.param.name); });

} // namespace
