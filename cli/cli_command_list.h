#pragma once

class CliJob;

// The commands of pelmar-cli, one file each; each returns its exit status (CliExit).
namespace CliCommand {

int detect(CliJob &job);  // command_detect.cpp
int ports(CliJob &job);   // command_ports.cpp
int read(CliJob &job);    // command_read.cpp
int write(CliJob &job);   // command_write.cpp
int flash(CliJob &job);   // command_flash.cpp
int live(CliJob &job);    // command_live.cpp
int backup(CliJob &job);  // command_backup.cpp
int diff(CliJob &job);    // command_diff.cpp

} // namespace CliCommand
