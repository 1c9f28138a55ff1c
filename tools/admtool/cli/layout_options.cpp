/*
 * Declares options on a CLI11 app, each tied by reference to a variable of the caller that must
 * outlive the parse, and returns them so that a caller can add to them, as scan does with a help
 * group.
 */
#include "cli/layout_options.h"

#include "channel_limit.h"
#include "cli/name_choice.h"
#include "rate_limit.h"

namespace admtool {

CLI::Option *AddContainerOption(CLI::App &app, std::optional<Container> &container)
{
    // The callback runs when the option is given; otherwise `container` stays empty and the
    // command goes by the extension.
    return app
        .add_option_function<Container>(
            "--type", [&container](Container chosen) { container = chosen; },
            "Container, overriding the extension (default: from the extension)")
        ->transform(NameChoice(ContainerNames()));
}

// `format` must point at an entry beforehand, since its name becomes the default shown in the
// help.
CLI::Option *AddSampleFormatOption(CLI::App &app, const std::string &name, const vemo_signal::SampleFormat *&format,
                                   const std::string &description)
{
    return app
        .add_option_function<std::string>(
            name,
            [&format, name](const std::string &text) {
                format = vemo_signal::FindSampleFormat(text);
                // `format` is already null here, so the throw is what keeps a command from running
                // with it.
                if (format == nullptr) {
                    throw CLI::ValidationError(name, "unknown sample format '" + text + "'");
                }
            },
            description + " (" + vemo_signal::SampleFormatList() + ")")
        ->type_name("FORMAT")
        ->default_str(format->name);
}

CLI::Option *AddRateOption(CLI::App &app, int &rate_hz, const std::string &description)
{
    return app.add_option("--rate", rate_hz, description)
        ->type_name("HZ")
        ->check(CLI::Range(kMinRateHz, kMaxRateHz))
        ->capture_default_str();
}

CLI::Option *AddChannelsOption(CLI::App &app, int &channels, const std::string &description)
{
    return app.add_option("--channels", channels, description)
        ->check(CLI::Range(1, kMaxChannels))
        ->capture_default_str();
}

} // namespace admtool
