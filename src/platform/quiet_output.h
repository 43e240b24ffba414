#pragma once

// Keeps the libraries' own chatter off the terminal unless logging was asked
// for (a "--log-level" argument or VANTIRO_LOG_LEVEL): Qt's warnings, and the
// errors the sound libraries print on a machine without a sound device (the
// player then plays without sound: one log line says so). Called first thing
// in main, before any library has had a chance to print.
void quietLibraryOutput(int argc, char **argv);

// Whether logging was asked for on this command line or in the environment.
bool loggingAsked(int argc, char **argv);
