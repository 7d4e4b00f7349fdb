#include "base/programfolder.h"
#include "cli/commands.h"
#include "cli/options.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kUsage =
    R"(Usage: zrm-cli COMMAND [OPTIONS]

The command-line companion of ZRM, the multimeter program.

Commands:
  decode [--home DIR] [FILE]
      Decode raw meter bytes from FILE (standard input when omitted) in
      consecutive 14-byte packets, with the limits, limit units and options
      of ZRM.ini in the program folder. One line per packet: "rejected" for
      an implausible packet, otherwise tab-separated fields
      flags= dp= digits= reading= unit= value= limit_unit= full_scale= needle=
      A trailing partial packet ends the output with "incomplete N".
  sample [--scenario NAME] [--packets N]
      Write N packets (default: one cycle) of a scripted meter to standard
      output as raw bytes. --scenario list names the scenarios.
  simulate [--scenario NAME] [--rate PACKETS_PER_S] [--device PATH]
           [--packets N] [--link LINK]
      Act as a meter: open a pseudo-terminal, print the path of the device
      a program should open as the first line, and stream the packets of
      scenario NAME (default tour) at PACKETS_PER_S (default 4, the meter's
      own pace; 0.001 to 1000) until interrupted or N packets are sent.
      --device PATH writes to an existing serial device instead (2400 8N1),
      for example the end of a null-modem cable. --link LINK points the
      symbolic link LINK at the device while the simulator runs, as a USB
      adapter's /dev/serial/by-id name comes and goes with the adapter:
      stopping and starting the simulator unplugs and replugs the meter.
      --scenario list names the scenarios.
  record [--home DIR] [--port DEVICE] [--interval SECONDS]
         [--samples N | --seconds T] [--reconnect] [--discard-unsaved]
         [--format csv|jsonl] [--dialect data|spreadsheet]
         [--publish URL [--password-file FILE] [--device-name NAME]]
      Record from the meter without windows, as the program does with
      "Continue" ticked: the log files go to DIR/data, one line per
      recorded sample is printed (the list row's cells, tab-separated, or
      with --format the row export writes, times to the millisecond).
      Ends after N samples, after T seconds of run time, or on Ctrl-C or
      SIGTERM, with the log file closed and complete. The port is DEVICE,
      else the one ZRM.ini names. What the link is doing (waiting for the
      meter, no data, unreadable data) goes to standard error. A port that
      cannot be opened gives one line on standard error and exit status 1;
      so does a port that is lost, unless --reconnect is given: then the
      port is tried again every second and the recording goes on in the
      same files when the meter is back. An unsaved recording in the data
      folder is moved into data/unsaved-DATE/ beside it, never replaced,
      unless --discard-unsaved is given. A data folder another process
      records into is left alone: exit status 1.
      --publish mqtt://[USER@]HOST[:PORT]/TOPIC (mqtts:// for TLS checked
      against the system's certificates) also sends every recorded sample
      as one JSON message (QoS 1) to TOPIC, its "device" key NAME from
      --device-name NAME (default: host name and port, bench3:ttyUSB0). The
      password comes from $ZRM_MQTT_PASSWORD or --password-file FILE (a
      file only its owner can read), never from the command line.
      TOPIC/status holds a retained {"status":"online","device":NAME} while
      the recorder is connected, and "offline" when it ends or its
      connection breaks. While the broker is away samples wait in a queue
      of 100,000 (the oldest dropped when it is full, with a line when that
      starts and one with the count); the broker's state changes are lines
      on standard error. After the end the broker is tried every second for
      10 s; samples still unpublished then give exit status 1; the log
      files hold them all.
  branding --company TEXT --web TEXT FILE
      Write the branding file FILE (ZRM.inf) with a company name and a web
      address.
  show [--home DIR] FILE
      Load the log file FILE as "Open Data File" does, with the buffer size
      of ZRM.ini in the program folder. Prints the list rows (cells
      tab-separated), then the status bar panels 1 to 4, one per line,
      prefixed panel1: to panel4:. A file of the wrong format gives the
      message on standard error and exit status 1.

  home [--home DIR]
      Print the program folder the other commands and zrm use. A user data
      folder is created by the first command or window that works in it.

  export [--format csv|jsonl] [--dialect data|spreadsheet] FILE...
      Write the log files FILE..., read in order as one recording, to
      standard output: CSV (default) with the columns
      time,elapsed_s,number,value,unit,base_value,base_unit,ac,overload
      or JSON Lines with the same keys. time is ISO 8601 local time with
      the zone offset, base_value the value in V, A, ohm, F, Hz, %, °C
      or °F. The spreadsheet dialect separates with ";" and writes ","
      as decimal separator. Damaged lines are skipped and counted on
      standard error; a file that cannot be read or is no log file gives
      one line on standard error and exit status 1, with nothing of it
      written.

Options:
  --home DIR   the program folder (default: $ZRM_HOME, else the folder of
               the zrm-cli executable when it holds ZRM.inf and is
               writable, as in a build, else $XDG_DATA_HOME/zrm, by
               default ~/.local/share/zrm, which is created and given the
               shipped files it lacks)
  --help       show this text
  --version    show the version
)";

// Which folder a command of this line would use, and why.
std::string programFolderLine(const zrm::cli::Args& args) {
    std::string home;
    try {
        home = zrm::cli::optionValue(args, "--home").value_or("");
    } catch (const std::invalid_argument&) {
    }
    return zrm::describeProgramFolder(
               zrm::chooseProgramFolder(zrm::currentProgramFolderInputs(home))) +
           ".";
}

} // namespace

int main(int argc, char** argv) {
    const zrm::cli::Args all(argv + 1, argv + argc);
    if (all.empty() || all[0] == "--help" || all[0] == "-h" || all[0] == "help") {
        std::cout << kUsage << "\n" << programFolderLine(all) << "\n";
        return all.empty() ? 2 : 0;
    }
    if (all[0] == "--version") {
        std::cout << "zrm-cli " << ZRM_VERSION << "\n";
        return 0;
    }
    const zrm::cli::Args args(all.begin() + 1, all.end());
    for (const auto& arg : args)
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage << "\n" << programFolderLine(args) << "\n";
            return 0;
        }
    if (all[0] == "decode")
        return zrm::cli::runDecode(args, std::cout, std::cerr);
    if (all[0] == "sample")
        return zrm::cli::runSample(args, std::cout, std::cerr);
    if (all[0] == "branding")
        return zrm::cli::runBranding(args, std::cout, std::cerr);
    if (all[0] == "simulate")
        return zrm::cli::runSimulate(args, std::cout, std::cerr);
    if (all[0] == "record")
        return zrm::cli::runRecord(args, std::cout, std::cerr);
    if (all[0] == "show")
        return zrm::cli::runShow(args, std::cout, std::cerr);
    if (all[0] == "home")
        return zrm::cli::runHome(args, std::cout, std::cerr);
    if (all[0] == "export")
        return zrm::cli::runExport(args, std::cout, std::cerr);
    std::cerr << "zrm-cli: unknown command \"" << all[0] << "\" (see zrm-cli --help)\n";
    return 2;
}
