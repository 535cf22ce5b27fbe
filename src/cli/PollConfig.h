#pragma once

#include <string>
#include <vector>

namespace korvinta {

// korvinta-poll's arguments with those of `--config FILE` in front: every key of the file's
// section "Poll" as the long option of its name ("period = 5" as "--period=5", "mqtt-writes =
// yes" as "--mqtt-writes=yes"), except the keys the command line gives itself, which it
// overrides. The options themselves are checked by the one parser of the command line, so a
// key means exactly what its option means. Raises std::invalid_argument with a message for the
// user: a file that cannot be read, has no section "Poll", has lines that are no settings, or
// names --config again.
std::vector<std::string> WithConfigFile(const std::vector<std::string>& arguments);

} // namespace korvinta
