// Live playback driven line by line from standard input, for the tests and the
// benchmark that listen to it on a real sound server:
//
//   start RATE BITS AMP DURATION F:R ...   opens the device and sounds the rows
//   change RATE BITS AMP DURATION F:R ...  hands over a new tone
//   stop                                   fades out and closes
//   lost                                   waits up to 5 s for the player to
//                                          notice that its server went away
//   lead                                   prints "lead SECONDS MOVES": the lead
//                                          kept at the server, how often it moved
//
// Rows are given in order from row 1; a ratio of 0 is a muted row. After each
// tone it prints "applied SERIAL FRAME SETTLED HANDED": the device frames at
// which the audio thread first took the tone over and at which it took it at
// its peak's level, and the CLOCK_MONOTONIC time in seconds just before it
// was handed over; after stop, "stopped".
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "LivePlayer.h"

namespace {

double Monotonic()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

bool ReadTone(std::istringstream& in, LiveTone& tone)
{
    if (!(in >> tone.rate >> tone.bits >> tone.amp >> tone.duration)) return false;
    std::string row;
    for (std::size_t k = 0; k < kLiveRows && in >> row; ++k) {
        const auto colon = row.find(':');
        tone.rows[k].frequency = std::stod(row.substr(0, colon));
        tone.rows[k].ratio = colon == std::string::npos ? 1.0 : std::stod(row.substr(colon + 1));
    }
    return true;
}

}  // namespace

int main()
{
    LivePlayer player;
    std::uint64_t serial = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "lost") {
            // Waits, with a deadline, for the player to be told by its server's thread.
            player.WaitUntilLost(std::chrono::seconds(5));
            AudioOutput::Failure failure;
            const bool lost = player.Lost(failure);
            std::printf(lost ? "lost %.6f %s\n" : "not lost %.6f %s\n", Monotonic(), failure.what.c_str());
            std::fflush(stdout);
            continue;
        }
        if (command == "lead") {
            std::printf("lead %.3f %llu\n", player.LeadSeconds(), static_cast<unsigned long long>(player.LeadMoves()));
            std::fflush(stdout);
            continue;
        }
        if (command == "stop") {
            player.Stop();
            std::printf("stopped\n");
            std::fflush(stdout);
            continue;
        }
        LiveTone tone;
        if ((command != "start" && command != "change") || !ReadTone(in, tone)) {
            std::fprintf(stderr, "live_edits: cannot read \"%s\"\n", line.c_str());
            return 2;
        }
        tone.serial = ++serial;
        const double handed = Monotonic();
        if (command == "start") {
            AudioOutput::Failure failure;
            if (!player.Start(tone, failure)) {
                std::fprintf(stderr, "live_edits: %s %s\n", failure.what.c_str(), failure.detail.c_str());
                return 1;
            }
        } else {
            player.Change(tone);
        }
        // Waits, with a deadline, for the audio thread to take the tone.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (player.SettledSerial() != serial && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (player.SettledSerial() != serial) {
            std::fprintf(stderr, "live_edits: tone %llu was not taken within 10 s\n",
                         static_cast<unsigned long long>(serial));
            return 1;
        }
        std::printf("applied %llu %llu %llu %.6f\n", static_cast<unsigned long long>(serial),
                    static_cast<unsigned long long>(player.AppliedAtFrame()),
                    static_cast<unsigned long long>(player.SettledAtFrame()), handed);
        std::fflush(stdout);
    }
    player.Stop();
    return 0;
}
