// Renders one signal set given on the command line, for the tests that read
// the result back with programs we did not write (sox, Python's wave module).
//   render_wave OUT FS BITS DURATION AMP FREQ:RATIO[:m] ...
// A trailing ":m" mutes the signal. Prints the result code.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SynSine.h"

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s OUT FS BITS DURATION AMP FREQ:RATIO[:m] ...\n", argv[0]);
        return 2;
    }
    SynSine set;
    const auto signals = static_cast<std::uint16_t>(argc - 6);
    if (set.AllocSynSine(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)),
                         static_cast<std::uint16_t>(std::strtoul(argv[3], nullptr, 10)), std::strtod(argv[4], nullptr),
                         signals, true) != 0) {
        return 2;
    }
    set.SetAmp(std::strtod(argv[5], nullptr));
    for (std::uint16_t i = 0; i < signals; ++i) {
        char* rest = nullptr;
        set.SetFrequency(i, std::strtod(argv[6 + i], &rest));
        set.SetAmplitude(i, std::strtod(rest + 1, &rest));
        if (std::strcmp(rest, ":m") == 0) set.SetMute(i);
    }
    const int code = set.WritetoWAVEFile(argv[1]);
    std::printf("%d\n", code);
    return code == 0 ? 0 : 1;
}
