#pragma once

// Who is at the desk, for the journal's record of the operator's acts.

#include <string>

namespace korvinta {

// The login of the account the program runs as (the password database's name for the effective
// user), never an environment variable, which anyone can set; the user number when the account
// has no name. The database may be a directory service on the network: the window asks off its
// own thread.
std::string AccountLogin();

// The effective user's number as text: what stands for the login until it is known.
std::string AccountNumber();

} // namespace korvinta
