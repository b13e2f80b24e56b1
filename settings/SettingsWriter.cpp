// Writing a settings file: a TOML text with a comment for every key, its
// unit and its range, so that a person can change it with any editor; the
// file replaces an old one only once it is completely written.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "KalvoSettings.h"
#include "ReplacingFile.h"

namespace {

// The shortest decimal that reads back to the identical double, and always a
// TOML float (440 would read back as an integer, and look like one).
std::string Number(double value)
{
    // The shortest form of a double is at most 24 characters, as in -1.7976931348623157e+308, so
    // to_chars cannot run out of room and its error code is not looked at.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    std::string number(text, end);
    // A point or an exponent already makes a TOML float (100000 comes out as 1e+05); the n catches
    // nan and inf, which must not become "inf.0". Only bare digits are left: 440 becomes 440.0.
    if (number.find_first_of(".en") == std::string::npos) number += ".0";
    return number;
}

// A TOML basic string.
std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The names carry their TOML quotes, because Line puts a value into the text as it gets it.
const char* Name(FrequencyUnit unit) { return unit == FrequencyUnit::kHz ? "\"kHz\"" : "\"Hz\""; }
const char* Name(DurationUnit unit) { return unit == DurationUnit::Milliseconds ? "\"ms\"" : "\"s\""; }
const char* Name(LevelUnit unit)
{
    switch (unit) {
    case LevelUnit::Percent:
        return "\"%\"";
    case LevelUnit::Decibel:
        return "\"dB\"";
    case LevelUnit::Ratio:
        break;
    }
    return "\"ratio\"";
}

// "key = value", its comment in a column of its own when it has one.
std::string Line(const std::string& key, const std::string& value, const char* comment = nullptr)
{
    std::string line = key + " = " + value;
    if (comment != nullptr) {
        constexpr std::size_t kCommentColumn = 26;
        // The max keeps resize from cutting a long value and leaves at least one space before the
        // #. "bits = 16" (9 characters) is padded to 26, while "amplitude = 0.30000000000000004"
        // (31) grows to 32.
        line.resize(std::max(line.size() + 1, kCommentColumn), ' ');
        line += "# ";
        line += comment;
    }
    return line + "\n";
}

constexpr char kHeader[] =
    "# 正弦波の合成 (kalvo) の設定ファイル。kalvo で開くか、次で WAVE ファイルに書き出せます:\n"
    "# Settings of Kalvo (Synthesize Sine): open them in kalvo, or render them with\n"
    "#   kalvo-render --settings FILE.kalvo -o FILE.wav\n"
    "# 書式は TOML (https://toml.io/ja/)、# から行末までは注釈です。\n"
    "\n"
    "# 出力の設定\n";

constexpr char kSignalHeader[] =
    "\n"
    "# 信号 1〜20: [[signal]] ごとに一つ。書かれていない信号は、周波数も振幅も空です。\n"
    "#   row             信号の番号 1〜20\n"
    "#   frequency       周波数 (0 より大きい)、単位は frequency_unit\n"
    "#   frequency_unit  \"Hz\" か \"kHz\"\n"
    "#   note            周波数の代わりに音階の音名: \"A4\"、\"C#5\"、\"Bb3\" など (オクターブ 0〜8)\n"
    "#   temperament     音名の音律: \"equal\" (平均律) か \"just\" (純正律)\n"
    "#   amplitude       振幅 (相対値)、単位は amplitude_unit\n"
    "#   amplitude_unit  \"ratio\" (なし、0〜1)、\"%\" (0〜100)、\"dB\" (0 以下)\n"
    "#   mute            消音: true か false\n"
    "#   phase           開始位相 [度] (0 以上 360 未満)、書かれていなければ 0\n";

}  // namespace

std::string SettingsText(const KalvoSettings& settings)
{
    std::string text = kHeader;
    // Whole-number keys go through to_string, since Number would turn 11025 into the float
    // 11025.0.
    text += Line("rate", std::to_string(settings.rate), "サンプリング周波数 [Hz]: 8000、11025、16000、22050、32000、44100、48000 など");
    text += Line("bits", std::to_string(settings.bits), "量子化ビット数: 8 か 16");
    text += Line("amplitude", Number(settings.amplitude), "振幅、単位は amplitude_unit");
    text += Line("amplitude_unit", Name(settings.amplitudeUnit), "\"ratio\" (なし、0〜1)、\"%\" (0〜100)、\"dB\" (0 以下)");
    text += Line("duration", Number(settings.duration), "継続時間 (0 より大きい)、単位は duration_unit");
    text += Line("duration_unit", Name(settings.durationUnit), "\"s\" (秒) か \"ms\" (ミリ秒)");
    text += Line("reference_a4", std::to_string(settings.referenceA4), "音名の基準: A4 の周波数 [Hz]、415〜466");
    // Every top-level key has to be written before this point: in TOML a key after a [[signal]]
    // header belongs to that table, and amplitude and amplitude_unit exist in both places.
    text += kSignalHeader;
    for (std::size_t index = 0; index < settings.rows.size(); ++index) {
        const SignalRowSettings& row = settings.rows[index];
        // The comparison covers every field, so a row that differs only in its unit or its mute is
        // still written.
        if (row == SignalRowSettings{}) continue;
        text += "\n[[signal]]\n";
        // The number is written out because skipped rows leave gaps: if only rows[4] is set, the
        // single table says row = 5.
        text += Line("row", std::to_string(index + 1));
        // An empty optional writes no key, whereas a frequency that is set to 0 is written as 0.0.
        // A row is expected to hold a frequency or a note, not both, as nothing here chooses
        // between them.
        if (row.frequency) text += Line("frequency", Number(*row.frequency));
        if (row.note) {
            text += Line("note", Quoted(*row.note));
            text += Line("temperament", row.justIntonation ? "\"just\"" : "\"equal\"");
        }
        text += Line("frequency_unit", Name(row.frequencyUnit));
        if (row.amplitude) text += Line("amplitude", Number(*row.amplitude));
        text += Line("amplitude_unit", Name(row.amplitudeUnit));
        text += Line("mute", row.mute ? "true" : "false");
        if (row.phase != 0.0) text += Line("phase", Number(row.phase));
    }
    return text;
}

bool WriteSettingsFile(const std::string& path, const KalvoSettings& settings, std::string& failure)
{
    // The whole text is built before the file is opened, so that Open can be told its exact size.
    const std::string text = SettingsText(settings);
    // An error number of 0 adds nothing to the message, instead of strerror's text for no error.
    const auto reason = [](int error) { return error != 0 ? std::string("（") + std::strerror(error) + "）" : std::string(); };
    ReplacingFile file;
    switch (file.Open(path.c_str(), text.size())) {
    case ReplacingFile::OpenResult::Opened:
        break;
    case ReplacingFile::OpenResult::NoSpace:
        failure = "ディスクの空きが足りません" + reason(file.Error());
        return false;
    case ReplacingFile::OpenResult::CannotOpen:
        failure = "ファイルを開けませんでした" + reason(file.Error());
        return false;
    }
    if (std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size()) {
        // errno is copied first, because the calls made while abandoning the file may overwrite
        // it.
        const int error = errno;
        file.Abandon();
        failure = "ファイルに書き込めませんでした" + reason(error);
        return false;
    }
    // fwrite may have done no more than fill the stream's buffer, so a write error can still first
    // appear here; success is reported only after Commit. On that path failure is left untouched.
    if (!file.Commit()) {
        failure = "ファイルに書き込めませんでした" + reason(file.Error());
        return false;
    }
    return true;
}
