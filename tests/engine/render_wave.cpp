// Renders one signal set given on the command line, for the tests that read
// the result back with programs we did not write (sox, Python's wave module),
// and for the benchmarks.
//   render_wave [--kernel=NAME] [--threads=N] OUT FS BITS DURATION AMP FREQ:RATIO[:m] ...
// A trailing ":m" mutes the signal; NAME is one of ComparedKernelName's names
// (the default is the program's own choice), supported here or not: the
// render itself refuses a kernel this machine cannot run. Prints the result code.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ParallelRender.h"
#include "ReferenceRender.h"
#include "SineKernels.h"
#include "SynSine.h"

int main(int argc, char** argv)
{
    ComparedKernel kernel = BestComparedKernel();
    unsigned threads = RenderThreads();
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        const std::string_view option = argv[first];
        if (option.starts_with("--kernel=")) {
            const std::string_view name = option.substr(9);
            bool known = false;
            for (ComparedKernel candidate : kAllComparedKernels) {
                if (name == ComparedKernelName(candidate)) {
                    kernel = candidate;
                    known = true;
                }
            }
            if (!known) {
                std::fprintf(stderr, "unknown kernel: %s\n", argv[first]);
                return 2;
            }
        } else if (option.starts_with("--threads=")) {
            threads = static_cast<unsigned>(std::strtoul(argv[first] + 10, nullptr, 10));
        } else {
            std::fprintf(stderr, "unknown option: %s\n", argv[first]);
            return 2;
        }
    }
    if (argc - first < 5) {
        std::fprintf(stderr, "usage: %s [--kernel=NAME] [--threads=N] OUT FS BITS DURATION AMP FREQ:RATIO[:m] ...\n",
                     argv[0]);
        return 2;
    }
    char** args = argv + first;
    SynSine set;
    const auto signals = static_cast<std::uint16_t>(argc - first - 5);
    if (set.AllocSynSine(static_cast<std::uint32_t>(std::strtoul(args[1], nullptr, 10)),
                         static_cast<std::uint16_t>(std::strtoul(args[2], nullptr, 10)), std::strtod(args[3], nullptr),
                         signals, true) != 0) {
        return 2;
    }
    set.SetAmp(std::strtod(args[4], nullptr));
    for (std::uint16_t i = 0; i < signals; ++i) {
        char* rest = nullptr;
        set.SetFrequency(i, std::strtod(args[5 + i], &rest));
        set.SetAmplitude(i, std::strtod(rest + 1, &rest));
        if (std::strcmp(rest, ":m") == 0) set.SetMute(i);
    }
    const int code = RenderWith(set, args[0], kernel, threads);
    std::printf("%d\n", code);
    return code == 0 ? 0 : 1;
}
