/*
 * Builds the help texts of zrm-cli from one constant table, kCommands, so that the full listing
 * and the help of a single command share their wording. usageText walks the whole table, while
 * commandHelpText and commandUsesProgramFolder look one entry up through findCommand. Both texts
 * pass the synopsis through synopsisLines and the description through indented, which do the
 * layout. The table only describes commands: main picks the function to run by its own
 * comparisons, so a new command needs an entry here and a branch there.
 */
#include "cli/help.h"

#include <array>

namespace zrm::cli {

namespace {

// One entry of the help table. Its views point at string literals, which live as long as the
// program, so they never dangle.
struct CommandHelp {
    std::string_view name;
    // The options, one line each: a long synopsis wraps where the line breaks.
    std::array<std::string_view, 4> synopsis;
    // Written without a margin or a final line break: indented adds both, with 6 spaces in the
    // full listing and 2 in a command's own help.
    std::string_view description;
    // Decides two things together: whether the command's help shows the --home paragraph, and
    // whether main prints the folder in use below it. It has to agree with the synopsis;
    // runExport, for one, rejects --home as an unknown option.
    bool usesProgramFolder;
};

// The order here is the order of the listing, and the array's size is deduced from the entries. A
// synopsis has room for four lines, which record fills. Slots left out are empty views, and
// synopsisLines takes the first empty one as the end, so an empty line between two others would
// hide those after it.
constexpr std::array kCommands = {
    CommandHelp{"decode",
                {"[--home DIR] [--family NAME] [FILE]"},
                R"(Decode raw meter bytes from FILE (standard input when omitted) in
consecutive 14-byte packets, with the limits, limit units and options
of ZRM.ini in the program folder. One line per packet: "rejected" for
an implausible packet, otherwise tab-separated fields
flags= dp= digits= reading= unit= value= limit_unit= full_scale= needle=
A trailing partial packet ends the output with "incomplete N".
--family NAME decodes the frames of another meter family (lcd14, the
14-byte packets, is the default): one line per frame, "rejected" or
reading= (0L for an overload) unit= overload= ac= flags= with the
annunciators' names separated by commas.)",
                true},
    CommandHelp{"sample",
                {"[--scenario NAME] [--packets N]"},
                R"(Write N packets (default: one cycle) of a scripted meter to standard
output as raw bytes. --scenario list names the scenarios.)",
                false},
    CommandHelp{
        "simulate",
        {"[--scenario NAME] [--rate PACKETS_PER_S] [--device PATH]", "[--packets N] [--link LINK]"},
        R"(Act as a meter: open a pseudo-terminal, print the path of the device
a program should open as the first line, and stream the packets of
scenario NAME (default tour) at PACKETS_PER_S (default 4, the meter's
own pace; 0.001 to 1000) until interrupted or N packets are sent.
--device PATH writes to an existing serial device instead (2400 8N1),
for example the end of a null-modem cable. --link LINK points the
symbolic link LINK at the device while the simulator runs, as a USB
adapter's /dev/serial/by-id name comes and goes with the adapter:
stopping and starting the simulator unplugs and replugs the meter.
--scenario list names the scenarios.)",
        false},
    CommandHelp{"record",
                {"[--home DIR] [--port DEVICE] [--interval SECONDS]",
                 "[--samples N | --seconds T] [--reconnect] [--discard-unsaved]",
                 "[--format csv|jsonl] [--dialect data|spreadsheet]",
                 "[--publish URL [--password-file FILE] [--device-name NAME]]"},
                R"(Record from the meter without windows, as the program does with
"Continue" ticked: the log files go to DIR/data, one line per
recorded sample is printed (the list row's cells, tab-separated, or
with --format the row export writes, times to the millisecond).
SECONDS is 0 (every packet, the default) to 32767, N 1 or more, T
0 (no limit, the default) or more.
Ends after N samples, after T seconds of run time, or on Ctrl-C or
SIGTERM, with the log file closed and complete. The port is DEVICE,
else the one ZRM.ini names. What the link is doing (waiting for the
meter, no data, unreadable data) goes to standard error. A port that
cannot be opened gives one line on standard error and exit status 1;
so does a port that is lost, unless --reconnect is given: then the
port is tried again every second and the recording goes on in the
same files when the meter is back. With --reconnect a port that is
missing at the start is waited for too, until it appears, Ctrl-C, or
T seconds without it (exit status 1). An unsaved recording in the
data folder is moved into data/unsaved-DATE/ beside it, never
replaced, unless --discard-unsaved is given. A data folder another
process records into is left alone: exit status 1.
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
files hold them all.)",
                true},
    CommandHelp{"branding",
                {"--company TEXT --web TEXT FILE"},
                R"(Write the branding file FILE (ZRM.inf) with a company name and a web
address.)",
                false},
    CommandHelp{"show",
                {"[--home DIR] FILE"},
                R"(Load the log file FILE as "Open Data File" does, with the buffer size
of ZRM.ini in the program folder. Prints the list rows (cells
tab-separated), then the status bar panels 1 to 4, one per line,
prefixed panel1: to panel4:. A file of the wrong format gives the
message, naming the file, on standard error and exit status 1.)",
                true},
    CommandHelp{"home",
                {"[--home DIR]"},
                R"(Print the program folder the other commands and zrm use. A user data
folder is created by the first command or window that works in it.
A folder given by --home or $ZRM_HOME that does not exist, or no
home folder for the user data folder, gives one line on standard
error and exit status 1.)",
                true},
    CommandHelp{"export",
                {"[--format csv|jsonl] [--dialect data|spreadsheet] FILE..."},
                R"(Write the log files FILE..., read in order as one recording, to
standard output: CSV (default) with the columns
time,elapsed_s,number,value,unit,base_value,base_unit,ac,overload
or JSON Lines with the same keys. time is ISO 8601 local time with
the zone offset, base_value the value in V, A, ohm, F, Hz, %, °C
or °F. The spreadsheet dialect separates with ";" and writes ","
as decimal separator. Damaged lines are skipped and counted on
standard error. Every file's header is checked before anything is
written: a file that cannot be read or is no log file gives one line
on standard error and exit status 1, with nothing written. Rows are
written as they are read; a read error in the middle of a file stops
the export with a line naming the file and line, and exit status 1.)",
                false},
};

// Carries its own two-space margin and closing line break, so both help texts append it as it
// stands and the --help line can follow directly.
constexpr std::string_view kHomeOption =
    R"(  --home DIR   the program folder, which must exist (default: $ZRM_HOME,
               else the folder of the zrm-cli executable when it holds
               ZRM.inf and is writable, as in a build, else
               $XDG_DATA_HOME/zrm, by default ~/.local/share/zrm, which is
               created and given the shipped files it lacks)
)";

// The lines of text, each after `indent`.
std::string indented(std::string_view text, std::string_view indent) {
    std::string result;
    // Each pass takes one line off the front. A text that ends in a line break gives no extra
    // blank line, because nothing is left after it, and an empty text gives an empty result.
    while (!text.empty()) {
        const auto end = text.find('\n');
        result.append(indent).append(text.substr(0, end)).append("\n");
        // The npos case has to be split off: npos + 1 wraps to 0, so substr would return the same
        // text again and the loop would never end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return result;
}

// "NAME first options line", the further lines under the first option.
std::string synopsisLines(const CommandHelp& command, std::size_t column) {
    std::string result(command.name);
    for (std::size_t i = 0; i < command.synopsis.size() && !command.synopsis[i].empty(); ++i) {
        // column is one less than the position where the name starts, because the append below
        // adds a space of its own. The full listing puts record at position 2 and passes 1: its
        // first option starts at 2 + 6 + 1 = 9, and a further line gets 1 + 6 + 1 = 8 spaces plus
        // that one, also 9.
        if (i > 0)
            result.append("\n").append(column + command.name.size() + 1, ' ');
        result.append(" ").append(command.synopsis[i]);
    }
    return result + "\n";
}

// Looks for an exact, case-sensitive match. The pointer leads into the constant table, so it stays
// valid and must not be freed; null tells the callers that the name is unknown.
const CommandHelp* findCommand(std::string_view name) {
    for (const CommandHelp& command : kCommands)
        if (command.name == name)
            return &command;
    return nullptr;
}

} // namespace

std::string usageText() {
    std::string text = "Usage: zrm-cli COMMAND [OPTIONS]\n\n"
                       "The command-line companion of ZRM, the multimeter program.\n"
                       "zrm-cli COMMAND --help describes one command.\n\n"
                       "Commands:\n";
    // Both helpers end their text with a line break, so the pieces join without separators.
    for (const CommandHelp& command : kCommands)
        text += "  " + synopsisLines(command, 1) + indented(command.description, "      ");
    text += "\nOptions:\n";
    text += kHomeOption;
    text += "  --help       show this text\n"
            "  --version    show the version\n";
    return text;
}

std::optional<std::string> commandHelpText(std::string_view name) {
    const CommandHelp* command = findCommand(name);
    if (!command)
        return std::nullopt;
    // The 14 belongs to the 15 characters of "Usage: zrm-cli " before the name; if that prefix
    // changes length, the number must follow or wrapped options no longer line up.
    std::string text = "Usage: zrm-cli " + synopsisLines(*command, 14) + "\n" +
                       indented(command->description, "  ") + "\nOptions:\n";
    if (command->usesProgramFolder)
        text += kHomeOption;
    text += "  --help       show this text\n";
    return text;
}

bool commandUsesProgramFolder(std::string_view name) {
    const CommandHelp* command = findCommand(name);
    // An unknown name counts as no, so the pointer is tested before it is followed.
    return command && command->usesProgramFolder;
}

} // namespace zrm::cli
