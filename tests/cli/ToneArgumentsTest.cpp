// The request kalvo-render reads from the signals beyond the window's:
// kinds of tone, sweeps and where their two frequencies part, placements,
// channels, depths, dither, and the longer durations, as values worked out
// by hand.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ToneArguments.h"

namespace {

using Args = std::vector<std::string>;

// Takes the list by value, so the output name is appended to a copy and args.back() in a caller's
// message is still the case's own last argument. A UsageError passes through to the caller, which
// the EXPECT_THROW checks rely on.
RenderRequest Parsed(Args args)
{
    args.insert(args.end(), {"-o", "x.wav"});
    return ParseArguments(args);
}

TEST(ParseArguments, EachKindOfToneWithItsFrequenciesLevelAndPlace)
{
    // A tone that is not a sweep expects toFrequency 0. The pan is expected even where a side was
    // named: -1 for Left, 1 for Right, and 0 for Everywhere.
    struct Case {
        Args args;
        ToneKind kind;
        double frequency, toFrequency, ratio;
        Placement placement;
        double pan;
    };
    // A unit belongs only to the number it follows: 20-20kHz runs from 20 Hz to 20000 Hz, and
    // 1e-3-2e-3kHz parts at its second dash into 0.001 Hz and 0.002 kHz, which is 2 Hz. Note names
    // count octaves from A4 at 440, so A2 is 440 / 4 = 110 and A6 is 440 * 4 = 1760.
    const Case cases[] = {
        {{"440"}, ToneKind::Sine, 440.0, 0.0, 1.0, Placement::Everywhere, 0.0},
        {{"saw:110"}, ToneKind::Sawtooth, 110.0, 0.0, 1.0, Placement::Everywhere, 0.0},
        {{"SQUARE:A4:0.5"}, ToneKind::Square, 440.0, 0.0, 0.5, Placement::Everywhere, 0.0},
        {{"-c", "2", "triangle:0.22kHz:50%@R"}, ToneKind::Triangle, 220.0, 0.0, 0.5, Placement::Right, 1.0},
        {{"sweep:20-20kHz", "-r", "48000"}, ToneKind::Sweep, 20.0, 20000.0, 1.0, Placement::Everywhere, 0.0},
        {{"sweep:A2-A6"}, ToneKind::Sweep, 110.0, 1760.0, 1.0, Placement::Everywhere, 0.0},
        // The '-' of an exponent belongs to its number, in either frequency.
        {{"sweep:1e-3-2e-3kHz:0.25"}, ToneKind::Sweep, 0.001, 2.0, 0.25, Placement::Everywhere, 0.0},
        {{"sweep:1E+3-1e-2"}, ToneKind::Sweep, 1000.0, 0.01, 1.0, Placement::Everywhere, 0.0},
        {{"-c", "3", "440@l"}, ToneKind::Sine, 440.0, 0.0, 1.0, Placement::Left, -1.0},
        {{"-c", "2", "440:0.5@-0.25"}, ToneKind::Sine, 440.0, 0.0, 0.5, Placement::Pan, -0.25},
        {{"-c", "2", "440@0"}, ToneKind::Sine, 440.0, 0.0, 1.0, Placement::Pan, 0.0},
        {{"-c", "2", "440@-1"}, ToneKind::Sine, 440.0, 0.0, 1.0, Placement::Left, -1.0},     // the same as @L
        {{"-c", "2", "440@1.0"}, ToneKind::Sine, 440.0, 0.0, 1.0, Placement::Right, 1.0},    // and as @R
        // Full width, as an input method types it.
        {{"-c", "２", "ｓａｗ：５５＠Ｌ"}, ToneKind::Sawtooth, 55.0, 0.0, 1.0, Placement::Left, -1.0},
    };
    for (const Case& c : cases) {
        const RenderRequest request = Parsed(c.args);
        // Fatal, because tones[0] is read next; a wrong count ends the whole test, and the cases
        // after it do not run.
        ASSERT_EQ(request.tones.size(), 1u) << c.args.back();
        const Tone& tone = request.tones[0];
        EXPECT_EQ(tone.kind, c.kind) << c.args.back();
        EXPECT_DOUBLE_EQ(tone.frequency, c.frequency) << c.args.back();
        EXPECT_DOUBLE_EQ(tone.toFrequency, c.toFrequency) << c.args.back();
        EXPECT_DOUBLE_EQ(tone.ratio, c.ratio) << c.args.back();
        EXPECT_EQ(tone.placement, c.placement) << c.args.back();
        // Compared exactly: the pans in the table, such as -0.25, have exact binary values.
        EXPECT_EQ(tone.pan, c.pan) << c.args.back();
    }
}

TEST(ParseArguments, DurationsInEveryForm)
{
    struct Case {
        std::string text;
        double seconds;
    };
    // With one colon the fields are minutes and seconds, and the minutes may pass 59: 90:00 is 90
    // * 60 = 5400 s. With two, hours come first: 1:02:03.4567 is 3600 + 120 + 3.4567, which rounds
    // to 3723.457.
    const Case cases[] = {
        {"2", 2.0},           {"2s", 2.0},        {"500ms", 0.5},      {"2min", 120.0},  {"1.5MIN", 90.0},
        {"1h", 3600.0},       {"0.25h", 900.0},   {"1:30", 90.0},      {"0:00.5", 0.5},  {"90:00", 5400.0},
        {"1:02:03.5", 3723.5}, {"0:00:01.0004", 1.0},   // taken to 0.001 s, as the window's field
        {"1:02:03.4567", 3723.457},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Parsed({"440", "-d", c.text}).duration, c.seconds) << c.text;
}

TEST(ParseArguments, ChannelsDepthsDitherSweepsAndSampleCounts)
{
    const RenderRequest plain = Parsed({"440"});
    EXPECT_EQ(plain.channels, 1);
    EXPECT_EQ(plain.Encoding(), PcmEncoding::Signed16);
    EXPECT_FALSE(plain.dither);
    EXPECT_EQ(plain.sweepLaw, MixSweep::Law::Linear);
    // An empty optional, so a request without a sample count differs from one that gives a number.
    EXPECT_FALSE(plain.samples);
    EXPECT_FALSE(plain.NeedsMix()) << "the window's sound";
    // Neither 8 bits, an hour's length nor a high rate calls for the mix, even all together.
    EXPECT_FALSE(Parsed({"440", "-b", "8", "-d", "1h", "-r", "384000"}).NeedsMix()) << "still the window's engine";

    struct Depth {
        std::string text;
        std::uint16_t bits;
        PcmEncoding encoding;
    };
    const Depth depths[] = {{"8", 8, PcmEncoding::Unsigned8},
                            {"16", 16, PcmEncoding::Signed16},
                            {"24", 24, PcmEncoding::Signed24},
                            {"32", 32, PcmEncoding::Signed32},
                            {"f32", 32, PcmEncoding::Float32},
                            {"F32", 32, PcmEncoding::Float32}};
    for (const Depth& d : depths) {
        // Starting from f32 makes the later option undo the float format as well as the width: 32
        // after f32 has the same 32 bits and differs only in its encoding.
        const RenderRequest request = Parsed({"440", "-b", "f32", "-b", d.text});  // the last -b counts
        EXPECT_EQ(request.bits, d.bits) << d.text;
        EXPECT_EQ(request.Encoding(), d.encoding) << d.text;
        EXPECT_EQ(request.NeedsMix(), d.bits > 16) << d.text;
    }

    // Covers both ways to give an option its value, after an equals sign and as the next argument.
    // The option --sweep sets the law, while sweep:20-200 is the tone itself.
    const RenderRequest mix = Parsed({"--channels=8", "--dither", "--sweep", "log", "--samples", "48000",
                                      "sweep:20-200", "-r", "96000"});
    EXPECT_EQ(mix.channels, 8);
    EXPECT_TRUE(mix.dither);
    EXPECT_EQ(mix.sweepLaw, MixSweep::Law::Logarithmic);
    EXPECT_EQ(mix.samples, std::optional<std::uint64_t>(48000));
    EXPECT_EQ(mix.rate, 96000u);

    // Each of these alone asks for more than the window's engine makes.
    const Args needs[] = {{"saw:110"}, {"sweep:20-200"}, {"-c", "2", "440"}, {"-c", "2", "440@L"},
                          {"-b", "24", "440"}, {"--dither", "440"}, {"--samples", "100", "440"}};
    for (const Args& args : needs) EXPECT_TRUE(Parsed(args).NeedsMix()) << args.front();
}

TEST(ParseArguments, HarmonicsKeepTheFundamentalsPlaceAndCountOnlySines)
{
    // The harmonics option stands between the tones and still leaves the saw and the sweep after
    // it single.
    const RenderRequest request = Parsed({"-c", "2", "100:0.5@0.5", "--harmonics", "3", "saw:50", "sweep:20-40"});
    // Three sines from the one at 100, then the saw and the sweep; multiplying every tone by three
    // would give nine.
    ASSERT_EQ(request.tones.size(), 5u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(request.tones[k].kind, ToneKind::Sine);
        // The harmonics are 100, 200 and 300 Hz, in the place of the tone they came from, each at
        // the full 0.5 with no fall in level.
        EXPECT_DOUBLE_EQ(request.tones[k].frequency, 100.0 * (k + 1));
        EXPECT_DOUBLE_EQ(request.tones[k].ratio, 0.5);
        EXPECT_EQ(request.tones[k].placement, Placement::Pan);
        EXPECT_EQ(request.tones[k].pan, 0.5);
    }
    EXPECT_EQ(request.tones[3].kind, ToneKind::Sawtooth);
    EXPECT_EQ(request.tones[4].kind, ToneKind::Sweep);
}

}  // namespace

namespace {

TEST(ParseArguments, StartPhasesByTheToneOrByARule)
{
    struct Case {
        Args args;
        double degrees;
        double level;
    };
    // A phase comes after the frequency and any level, and before the place. A level of -6dB is
    // 10^(-6 / 20), about 0.5012.
    const Case cases[] = {
        {{"440~90"}, 90.0, 1.0},
        {{"440:0.5~-45deg"}, -45.0, 0.5},  // after the level; the unit may be written
        {{"-c", "2", "saw:110:-6dB~180@L"}, 180.0, 0.5011872336272722},
        {{"sweep:20-200~0.5"}, 0.5, 1.0},
        {{"４４０～９０"}, 90.0, 1.0},  // full width
    };
    for (const Case& c : cases) {
        const RenderRequest request = Parsed(c.args);
        ASSERT_EQ(request.tones.size(), 1u) << c.args.back();
        // Checked before the value is read, since the phase is optional: a tone without one must
        // stay distinguishable from a tone given 0, so that a rule can fill it in.
        ASSERT_TRUE(request.tones[0].phase.has_value()) << c.args.back();
        EXPECT_DOUBLE_EQ(*request.tones[0].phase, c.degrees) << c.args.back();
        EXPECT_NEAR(request.tones[0].ratio, c.level, 1e-12) << c.args.back();
    }
    // A tone's own phase stands; the rule gives the other sines theirs; 0 without either.
    const RenderRequest plain = Parsed({"100", "200", "300"});
    EXPECT_FALSE(plain.NeedsMix()) << "sines at any phases are the window's";
    // StartPhases answers in turns, not degrees: one entry for each tone, in the order of the
    // request.
    EXPECT_EQ(StartPhases(plain), (std::vector<double>{0.0, 0.0, 0.0}));
    // Only the sines at 100 and 300 are left to the rule, so it counts two tones, not three or
    // four, and 300 is its second.
    const RenderRequest ruled = Parsed({"100", "200~-90", "300", "saw:50", "--phases", "newman"});
    EXPECT_EQ(ruled.phases, PhaseRule::Newman);
    const std::vector<double> phases = StartPhases(ruled);
    ASSERT_EQ(phases.size(), 4u);
    // Newman's for two tones: cosines at 0 and pi / 2, sines a quarter on.
    EXPECT_NEAR(phases[0], 0.25, 1e-15);
    // -90 / 360 is -0.25 of a turn, brought into the range from 0 to 1 as 0.75.
    EXPECT_NEAR(phases[1], 0.75, 1e-15) << "-90 degrees";
    // The second of two cosines starts at pi / 2, a quarter turn, and the sine's own quarter makes
    // 0.5. Had the tone at 200 been counted too, this value would differ.
    EXPECT_NEAR(phases[2], 0.5, 1e-15);
    EXPECT_EQ(phases[3], 0.0) << "a waveform is not one of the rule's sines";

    // In turn: a phase left empty, one that is no number, a second phase after the place, and a
    // rule with an unknown name.
    for (const Args& bad : {Args{"440~"}, Args{"440~ninety"}, Args{"440~90@L~3"}, Args{"440", "--phases", "random"}}) {
        EXPECT_THROW(Parsed(bad), UsageError) << bad.back();
    }
}

}  // namespace

namespace {

TEST(ParseArguments, NoisesTakeALevelAndAPlaceButNoFrequency)
{
    struct Case {
        Args args;
        ToneKind kind;
        double ratio;
        Placement placement;
        // The defaults let a row without a band leave both edges out; the test then expects 0 for
        // each.
        double low = 0.0, high = 0.0;
    };
    // A dash alone does not make a band. In brown:1e-3 it belongs to the exponent, so the number
    // is a level of 0.001; in white:A4-1kHz:-6dB the first dash parts the band's edges and the
    // second is the level's sign.
    const Case cases[] = {
        {{"white"}, ToneKind::WhiteNoise, 1.0, Placement::Everywhere},
        {{"PINK:50%"}, ToneKind::PinkNoise, 0.5, Placement::Everywhere},
        {{"-c", "2", "brown@R"}, ToneKind::BrownNoise, 1.0, Placement::Right},
        {{"-c", "2", "pink:0.25@-0.5"}, ToneKind::PinkNoise, 0.25, Placement::Pan},
        // A band before the level: two frequencies and a dash, which a level never has.
        {{"-r", "48000", "pink:20-20kHz"}, ToneKind::PinkNoise, 1.0, Placement::Everywhere, 20.0, 20000.0},
        {{"-r", "48000", "-c", "2", "white:A4-1kHz:-6dB@L"}, ToneKind::WhiteNoise, 0.5011872336272722,
         Placement::Left, 440.0, 1000.0},
        {{"brown:1e-3"}, ToneKind::BrownNoise, 1e-3, Placement::Everywhere},
    };
    for (const Case& c : cases) {
        const RenderRequest request = Parsed(c.args);
        ASSERT_EQ(request.tones.size(), 1u) << c.args.back();
        EXPECT_EQ(request.tones[0].kind, c.kind) << c.args.back();
        // A tolerance, because a level in decibels goes through a power of ten.
        EXPECT_NEAR(request.tones[0].ratio, c.ratio, 1e-12) << c.args.back();
        EXPECT_EQ(request.tones[0].placement, c.placement) << c.args.back();
        EXPECT_DOUBLE_EQ(request.tones[0].bandLow, c.low) << c.args.back();
        EXPECT_DOUBLE_EQ(request.tones[0].bandHigh, c.high) << c.args.back();
        // Holds for a noise even with one channel and no other option.
        EXPECT_TRUE(request.NeedsMix());
    }
    EXPECT_EQ(Parsed({"white", "--seed", "42"}).seed, 42u);
    EXPECT_EQ(Parsed({"white"}).seed, 0u);
    // Twenty sines and noises besides: noises are not rows.
    Args many;
    // Sines from 100 to 2000 Hz in steps of 100; with the two noises the request must hold 22
    // tones.
    for (int k = 1; k <= 20; ++k) many.push_back(std::to_string(100 * k));
    many.insert(many.end(), {"white", "pink"});
    EXPECT_EQ(Parsed(many).tones.size(), 22u);

    // The first pink band is the one accepted above at 48000, so only the missing rate makes it
    // fail. The others have edges in falling order, a low edge of 1, a missing upper edge, or a
    // bad level after a good band. A noise also refuses a phase, and a seed must be a number that
    // is not negative.
    for (const Args& bad : {Args{"white~90"}, Args{"white:x"}, Args{"whitex"}, Args{"pink:20-20kHz"},
                            Args{"-r", "48000", "pink:2kHz-1kHz"}, Args{"-r", "48000", "pink:1-2kHz"},
                            Args{"-r", "48000", "pink:20-"}, Args{"-r", "48000", "pink:20-20kHz:x"},
                            Args{"white", "--seed", "-1"}, Args{"white", "--seed", "x"}}) {
        EXPECT_THROW(Parsed(bad), UsageError) << bad.back();
    }
}

}  // namespace
