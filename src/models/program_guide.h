#pragma once

#include "models/program_model.h"

// The guide of one channel.
struct ProgramGuide {
    // False when the provider has no guide for the channel or the request
    // failed; then `programs` is empty and there is no current programme.
    bool found = false;
    ProgramList programs;        // in the provider's order
    ProgramPtr currentProgram;   // the entry running now (started today), or null
};
