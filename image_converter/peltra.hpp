// The converter's run, in fixed stages: read the input, open its format,
// read the options, check them against the mode, make the picture, tell
// what it holds, write what is made from the picture alone, make the
// mode's result and tell it, write the rest. Each mode is a row of the
// table in modes.hpp; the stages are the same for all.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

/// The whole run: arguments (program name first) in, exit status out: 0
/// when everything asked for was done, 1 after any error message.
int run_peltra(const std::vector<std::string>& arguments, std::FILE* messages);
