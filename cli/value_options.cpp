// The value flags of write and diff, and the profile under them.
#include "cli/value_options.h"

#include "cli/files.h"
#include "text/result_words.h"

namespace velkorin::cli {
namespace {

// What a port's name looks like here, for the refusal of an empty one.
#ifdef _WIN32
constexpr std::string_view kPortExample = "COM3";
#else
constexpr std::string_view kPortExample = "/dev/ttyUSB0";
#endif

// The first refusal of a value flag, worded whole; CLI11 only learns that there was one.
std::string& FlagRefusal() {
  static std::string refusal;
  return refusal;
}

// A value flag: the text is checked by the same rules as a profile's, so a refusal reads the
// same from either ("invalid value for --server-port: expected 1-65535").
CLI::Validator FieldValidator(Field field) {
  return CLI::Validator(
      [field](std::string& text) -> std::string {
        WriteValues values;
        std::optional<std::string> refusal;
        GatewaySettings probe;
        if (!values.SetText(field, text)) {
          refusal = Say(TextId::InvalidValue, {NameOf(field, Naming::Flag, TextLanguage()),
                                               T(TextId::ExpectWholeDecimal)});
        } else {
          refusal = ApplyWriteValues(values, probe, Naming::Flag, TextLanguage());
        }
        if (!refusal)
          return {};
        if (FlagRefusal().empty())
          FlagRefusal() = *refusal;
        return *refusal;
      },
      "", "");
}

}  // namespace

CLI::Validator PortNameCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // An empty name is a mistake in the command line, not a port that failed to open.
        std::string refusal = text.empty() ? Say(TextId::PortOptionEmpty, {kPortExample})
                                           : DescribePortNameFault(text, TextLanguage());
        if (!refusal.empty() && FlagRefusal().empty())
          FlagRefusal() = refusal;
        return refusal;
      },
      "", "");
}

void AddValueFlags(CLI::App& command, WriteValues& values) {
  for (const FieldInfo& f : Fields()) {
    command
        .add_option_function<std::string>(
            std::string("--") + f.flag,
            [&values, field = f.field](const std::string& text) { values.SetText(field, text); },
            T(f.help))
        ->check(FieldValidator(f.field));
  }
}

// Reads the profile, if one is given; its MAC into `profileMac`.
std::optional<int> LoadValues(const ValueOptions& options, bool json, WriteValues& values,
                              std::optional<std::string>& profileMac) {
  if (options.from->count() > 0) {
    std::string text, error;
    if (!ReadInputFile(options.fromPath, text, error, TextLanguage()))
      return UsageError(options.fromPath.empty() ? Say(TextId::EmptyPath, {"--from"}) : error,
                        json);
    auto profile = ProfileFromJson(text, error, TextLanguage());
    if (!profile)
      return UsageError(Say(TextId::NothingSent, {options.fromPath, error}), json);
    values = profile->values;
    profileMac = profile->mac;
  }
  values.Overlay(options.flagValues);
  return std::nullopt;
}

// The value flags' refusal, if one was the reason the command line was refused.
const std::string& ValueFlagRefusal() {
  return FlagRefusal();
}

}  // namespace velkorin::cli
