// admtool: make the test signal, simulate a pipeline, scan files and
// analyze logs into stage-to-stage delays.
#include <CLI/CLI.hpp>

#include "cli/analyze_command.h"
#include "cli/exit_status.h"
#include "cli/scan_command.h"
#include "cli/signal_command.h"
#include "cli/simulate_command.h"

int main(int argc, char **argv)
{
    using namespace admtool;
    CLI::App app("admtool: audio delay measurement with libVemoADM");
    app.footer(kExitStatusHelp);
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Print the help of every subcommand");

    SimulateOptions simulate;
    CLI::App *simulate_app = AddSimulateCommand(app, simulate);
    SignalCommandOptions signal;
    CLI::App *signal_app = AddSignalCommand(app, signal);
    ScanOptions scan;
    CLI::App *scan_app = AddScanCommand(app, scan);
    AnalyzeOptions analyze;
    CLI::App *analyze_app = AddAnalyzeCommand(app, analyze);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        return app.exit(error) == 0 ? kExitSuccess : kExitBadUsage;
    }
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
