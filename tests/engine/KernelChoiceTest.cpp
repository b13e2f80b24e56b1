// Which kernels a render accepts. A kernel this machine cannot run is refused
// with -1 before any file is touched, instead of crashing on an instruction the
// processor lacks or on a SLEEF sine that was never loaded.
//
// The processor cannot be made to lack an instruction set, but glibc can be
// told to hide one (GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F), and the engine
// asks glibc. SLEEF is made unloadable by a file of its name, which is no
// library, found first on LD_LIBRARY_PATH. Both need a fresh process:
// render_wave runs each render there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "SignalSets.h"
#include "ReferenceRender.h"
#include "SineKernels.h"
#include "SynSine.h"
#include "TestFiles.h"

namespace {

// A short sound with more than one kernel block and a muted row.
void FillSound(SynSine& set, double seconds = 0.3)
{
    Fill(set, 16000, 16, seconds, 0.8, {{440.0, 1.0}, {1234.5, 0.5}, {3000.0, 0.2, true}, {7000.3, 0.1}});
}
const char* const kSoundArguments[] = {"16000", "16", "0.3", "0.8", "440:1", "1234.5:0.5", "3000:0.2:m", "7000.3:0.1"};

struct Condition {
    const char* what;
    const char* tunables;  ///< GLIBC_TUNABLES of the child, or nullptr
    bool withoutSleef;
    /// Whether the condition takes the kernel away (on a machine that runs it).
    bool (*takesAway)(ComparedKernel kernel);
};

bool Avx512(ComparedKernel k) { return k == ComparedKernel::Avx512 || k == ComparedKernel::SleefAvx512; }
bool Avx2(ComparedKernel k) { return k == ComparedKernel::Avx2 || k == ComparedKernel::SleefAvx2; }

const Condition kConditions[] = {
    {"this machine as it is", nullptr, false, [](ComparedKernel) { return false; }},
    {"without AVX-512", "glibc.cpu.hwcaps=-AVX512F", false, Avx512},
    // The AVX2 kernels need fused multiply-add as well.
    {"without fused multiply-add", "glibc.cpu.hwcaps=-FMA", false, Avx2},
    // SSE2 is on every x86-64 processor, and newer dynamic loaders insist on it.
    {"with SSE2 alone", "glibc.cpu.hwcaps=-AVX2,-AVX512F", false, [](ComparedKernel k) { return Avx2(k) || Avx512(k); }},
    {"without SLEEF", nullptr, true, IsDirect},
};

struct ChildResult {
    int exitCode = -1;  ///< -1 when it did not exit
    std::string out, err;
};

// render_wave with the kernel and the condition's environment, writing to output.
ChildResult RenderInChild(const Condition& condition, ComparedKernel kernel, const std::filesystem::path& output,
                          const ScratchDir& logs, const std::filesystem::path& unloadableSleef)
{
    std::vector<std::string> arguments = {KALVO_RENDER_WAVE, std::string("--kernel=") + ComparedKernelName(kernel),
                                          "--threads=2", output.string()};
    arguments.insert(arguments.end(), std::begin(kSoundArguments), std::end(kSoundArguments));
    // This process's environment, with the condition's variables in front of any it has.
    std::string tunables = condition.tunables != nullptr ? condition.tunables : "";
    std::string libraryPath = condition.withoutSleef ? unloadableSleef.string() : "";
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        if (entry.starts_with("GLIBC_TUNABLES=") && !tunables.empty()) {
            tunables += ":" + entry.substr(std::strlen("GLIBC_TUNABLES="));
        } else if (entry.starts_with("LD_LIBRARY_PATH=") && !libraryPath.empty()) {
            libraryPath += ":" + entry.substr(std::strlen("LD_LIBRARY_PATH="));
        } else {
            environment.push_back(entry);
        }
    }
    if (!tunables.empty()) environment.push_back("GLIBC_TUNABLES=" + tunables);
    if (!libraryPath.empty()) environment.push_back("LD_LIBRARY_PATH=" + libraryPath);
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (std::string& text : strings) result.push_back(text.data());
        result.push_back(nullptr);
        return result;
    };
    std::vector<char*> argv = pointers(arguments), envp = pointers(environment);

    const auto outPath = logs.Path("child.out"), errPath = logs.Path("child.err");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ChildResult result;
    if (spawned != 0) {
        result.err = std::string("cannot start render_wave: ") + std::strerror(spawned);
        return result;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    const auto out = ReadBytes(outPath), err = ReadBytes(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    return result;
}

TEST(KernelChoice, EveryKernelRendersWhereTheMachineRunsItAndIsRefusedUntouchedElsewhere)
{
    ScratchDir dir;
    // A "libsleef.so.3" that the dynamic loader finds first and cannot load.
    const auto unloadableSleef = dir.Path("no-sleef");
    std::filesystem::create_directory(unloadableSleef);
    WriteBytes(unloadableSleef / "libsleef.so.3", "not a shared object\n");
    ScratchDir logs;
    const std::string oldContents = "an older file, to be left as it was\n";

    SynSine set;
    FillSound(set);
    std::size_t refused = 0;
    for (ComparedKernel kernel : kAllComparedKernels) {
        const bool runsHere = ComparedKernelSupported(kernel);
        std::vector<std::uint8_t> expected;
        if (runsHere) {
            // What this process renders with the kernel (the other tests hold it against the reference).
            const auto path = dir.Path("here.wav");
            ASSERT_EQ(RenderWith(set, path.c_str(), kernel, 1), 0) << ComparedKernelName(kernel);
            expected = ReadBytes(path);
            std::filesystem::remove(path);
            ASSERT_EQ(expected.size(), 44u + 2u * set.SampleCount());
        }
        for (const Condition& condition : kConditions) {
            const bool runsThere = runsHere && !condition.takesAway(kernel);
            // A refused render must also leave an older file as it was (rendering
            // over one is the save tests' concern).
            for (bool existing : {false, true}) {
                if (existing && runsThere) continue;
                SCOPED_TRACE(testing::Message() << condition.what << ", " << ComparedKernelName(kernel)
                                                << (existing ? ", over an existing file" : ", new file"));
                ScratchDir out;
                const auto path = out.Path("out.wav");
                if (existing) WriteBytes(path, oldContents);
                const ChildResult child = RenderInChild(condition, kernel, path, logs, unloadableSleef);
                if (runsThere) {
                    EXPECT_EQ(child.exitCode, 0) << child.err;
                    EXPECT_EQ(child.out, "0\n");
                    EXPECT_EQ(child.err, "");
                    EXPECT_EQ(ReadBytes(path), expected);
                } else {
                    ++refused;
                    EXPECT_EQ(child.exitCode, 1) << child.err;  // exited, no signal
                    EXPECT_EQ(child.out, "-1\n");
                    // One diagnostic line, as every refused render writes.
                    EXPECT_TRUE(child.err.starts_with("SynSine::WritetoWAVE:")) << child.err;
                    EXPECT_EQ(std::count(child.err.begin(), child.err.end(), '\n'), 1) << child.err;
                    if (existing) {
                        const auto left = ReadBytes(path);
                        EXPECT_EQ(std::string(left.begin(), left.end()), oldContents);
                        EXPECT_EQ(out.Entries(), std::vector<std::string>{"out.wav"});
                    } else {
                        EXPECT_TRUE(out.Entries().empty()) << out.Entries().front();
                    }
                }
            }
        }
    }
    RecordProperty("refused", static_cast<int>(refused));
}

TEST(KernelChoice, AKernelNumberWithoutAKernelIsRefused)
{
    const auto none = static_cast<ComparedKernel>(100);
    EXPECT_FALSE(ComparedKernelSupported(none));
    EXPECT_FALSE(ComparedKernelFor(none).has_value());
    SynSine set;
    FillSound(set);
    ScratchDir dir;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RenderWith(set, dir.Path("out.wav").c_str(), none, 1), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.starts_with("SynSine::WritetoWAVE:")) << err;
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(KernelChoice, RendersAtOnceWithSleefGiveTheBytesOfOneAlone)
{
    // Each direct kernel looks its SLEEF sine up once: renders on other
    // threads at the same time read it and write nothing the others read.
    SynSine set;
    FillSound(set, 2.0);
    ScratchDir dir;
    std::vector<ComparedKernel> direct;
    for (ComparedKernel kernel : kAllComparedKernels) {
        if (IsDirect(kernel) && ComparedKernelSupported(kernel)) direct.push_back(kernel);
    }
    ASSERT_FALSE(direct.empty()) << "SLEEF (libsleef3, among the test packages) cannot be loaded";
    for (ComparedKernel kernel : direct) {
        SCOPED_TRACE(ComparedKernelName(kernel));
        const auto alonePath = dir.Path("alone.wav");
        ASSERT_EQ(RenderWith(set, alonePath.c_str(), kernel, 1), 0);
        const auto alone = ReadBytes(alonePath);
        // Two renders of this kernel and one of every other direct kernel, started together.
        std::vector<ComparedKernel> together = direct;
        together.push_back(kernel);
        std::vector<int> codes(together.size(), 1);
        std::latch start(static_cast<std::ptrdiff_t>(together.size()));
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < together.size(); ++i) {
            threads.emplace_back([&, i] {
                const auto path = dir.Path("at-once-" + std::to_string(i) + ".wav");
                start.arrive_and_wait();
                codes[i] = RenderWith(set, path.c_str(), together[i], 2);
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (std::size_t i = 0; i < together.size(); ++i) {
            ASSERT_EQ(codes[i], 0) << ComparedKernelName(together[i]);
            if (together[i] != kernel) continue;
            EXPECT_EQ(ReadBytes(dir.Path("at-once-" + std::to_string(i) + ".wav")), alone) << "render " << i;
        }
    }
}

}  // namespace
