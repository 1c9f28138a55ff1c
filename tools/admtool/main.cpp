// admtool: make the test signal, simulate a pipeline, scan files and
// analyze logs into stage-to-stage delays.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/analyze_command.h"
#include "cli/exit_status.h"
#include "cli/scan_command.h"
#include "cli/signal_command.h"
#include "cli/simulate_command.h"
#include "cli/version.h"
#include "result.h"

namespace admtool {
namespace {

// CLI11 calls a word that is no subcommand an extra argument, after "a
// subcommand is required"; this names it.
void RefuseUnknownSubcommand(const CLI::App &app, int argc, char **argv)
{
    if (argc < 2 || argv[1][0] == '-') {
        return;
    }
    std::string known;
    for (const CLI::App *sub : app.get_subcommands({})) {
        if (sub->get_name() == argv[1]) {
            return;
        }
        known += (known.empty() ? "" : ", ") + sub->get_name();
    }
    throw CLI::ValidationError(std::string("unknown subcommand '") + argv[1] + "' (" + known + ")");
}

// The one place that reports an error: one line after the command's name,
// the status by the error's kind.
int Report(const std::string &command, const Error &error)
{
    const char *kind = error.kind == ErrorKind::kInternal ? "internal error: " : "";
    (void)std::fprintf(stderr, "%s: %s%s\n", command.c_str(), kind, error.message.c_str());
    if (error.kind == ErrorKind::kUsage) {
        (void)std::fprintf(stderr, "Run with --help for more information.\n");
    }
    return ExitStatusOf(error.kind);
}

// Which subcommand argv names, for the messages about its options.
std::string CommandOf(const CLI::App &app, int argc, char **argv)
{
    for (const CLI::App *sub : app.get_subcommands({})) {
        if (argc >= 2 && sub->get_name() == argv[1]) {
            return sub->get_name();
        }
    }
    return "admtool";
}

int Run(int argc, char **argv)
{
    CLI::App app("admtool: audio delay measurement with libVemoADM");
    app.footer(kExitStatusHelp);
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Print the help of every subcommand");
    app.set_version_flag("--version", VersionText());

    SimulateOptions simulate;
    CLI::App *simulate_app = AddSimulateCommand(app, simulate);
    SignalCommandOptions signal;
    CLI::App *signal_app = AddSignalCommand(app, signal);
    ScanOptions scan;
    CLI::App *scan_app = AddScanCommand(app, scan);
    AnalyzeOptions analyze;
    CLI::App *analyze_app = AddAnalyzeCommand(app, analyze);

    const std::string command = CommandOf(app, argc, argv);
    try {
        RefuseUnknownSubcommand(app, argc, argv);
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        // Its success is --help or --version, which it prints itself (a
        // full disk fails it as it fails any output); every other ending
        // of a parse is bad usage.
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            const int status = app.exit(error);
            std::cout.flush();
            if (!std::cout.good() || std::fflush(stdout) != 0) {
                return Report(command, InputError("cannot write to standard output"));
            }
            return status;
        }
        return Report(command, UsageError(error.what()));
    }
    Result<Outcome> outcome = UsageError("no subcommand");
    if (simulate_app->parsed()) {
        outcome = RunSimulate(simulate);
    } else if (signal_app->parsed()) {
        outcome = RunSignal(signal);
    } else if (scan_app->parsed()) {
        outcome = RunScan(scan);
    } else if (analyze_app->parsed()) {
        outcome = RunAnalyze(analyze);
    }
    return outcome ? ExitStatusOf(*outcome) : Report(command, outcome.error());
}

// What no piece reports as a value is a fault of the tool itself.
int Main(int argc, char **argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception &error) {
        return Report("admtool", InternalError(error.what()));
    } catch (...) {
        return Report("admtool", InternalError("unknown exception"));
    }
}

} // namespace
} // namespace admtool

int main(int argc, char **argv) { return admtool::Main(argc, argv); }
