// Facts about the machine and the process that the tools put into their output.
#pragma once

#include <string>

// The machine's host name; "" when the system cannot tell.
std::string hostName();

// Whether standard error goes to a terminal (so that a progress line may be shown there).
bool standardErrorIsTerminal();
