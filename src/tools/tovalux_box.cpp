// tovalux-box: works on the media boxes in ./data from the command line, with the same store,
// indexing engine and list document as the window. `tovalux-box help` lists the commands; each
// lives in a box_cmd_*.cpp file of its own.
//
// A command that fails prints one line on standard error, exits non-zero and leaves data/ as it
// was. Commands that change a box take the data folder's lock before they load and save the
// whole store at their end; while another process holds the lock they wait a few seconds, then
// give up. Commands that only read take no lock.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/box_command.h"

namespace {

int Dispatch(const std::vector<std::string>& args) {
    if (args.empty()) return Usage("no command given");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    const BoxCommand* found = FindBoxCommand(command);
    if (!found) return Usage("unknown command '" + command + "'");
    BoxContext context;
    return found->run(std::vector<std::string>(args.begin() + 1, args.end()), context);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const int code = Dispatch(args);
    std::fflush(stdout);
    return code;
}
