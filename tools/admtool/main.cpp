// admtool: make the test signal, simulate a pipeline, scan files and
// analyze logs into stage-to-stage delays.
#include <cstdio>
#include <exception>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/analyze_command.h"
#include "cli/command_error.h"
#include "cli/exit_status.h"
#include "cli/scan_command.h"
#include "cli/signal_command.h"
#include "cli/simulate_command.h"
#include "cli/version.h"

namespace admtool {
namespace {

// CLI11's own exit codes onto admtool's rule: its success (after --help or
// --version) is success, every parse error is bad usage.
int ExitStatusOf(const CLI::ParseError &error)
{
    return error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success) ? kExitSuccess : kExitBadUsage;
}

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

int Run(int argc, char **argv, std::string &command)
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

    try {
        RefuseUnknownSubcommand(app, argc, argv);
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        app.exit(error);
        return ExitStatusOf(error);
    }
    command = app.get_subcommands().front()->get_name();
    if (simulate_app->parsed()) {
        return RunSimulate(simulate);
    }
    if (signal_app->parsed()) {
        return RunSignal(signal);
    }
    if (scan_app->parsed()) {
        return RunScan(scan);
    }
    if (analyze_app->parsed()) {
        return RunAnalyze(analyze);
    }
    return kExitBadUsage;
}

} // namespace
} // namespace admtool

int main(int argc, char **argv)
{
    std::string command = "admtool";
    try {
        return admtool::Run(argc, argv, command);
    } catch (const admtool::CommandError &error) {
        (void)std::fprintf(stderr, "%s: %s\n", command.c_str(), error.what());
        return error.ExitStatus();
    } catch (const std::exception &error) {
        (void)std::fprintf(stderr, "%s: internal error: %s\n", command.c_str(), error.what());
    } catch (...) {
        (void)std::fprintf(stderr, "%s: internal error\n", command.c_str());
    }
    return admtool::kExitFailed;
}
