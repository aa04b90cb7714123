// tintara-cli COMMAND ARGUMENTS...: see cli/tintara-cli.1.
#include "cli/commands.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    return cli::RunTintaraCli(std::vector<std::string>(argv + 1, argv + argc));
}
